#pragma once
// A CSV file written so that a crash loses nothing already handed over, and a power
// cut at most the last second. Four ways to open one:
//
// - create(folder, baseName, header) makes a new file and never replaces one:
//   <folder>/<baseName>.csv, or <baseName>-2.csv, -3, ... when the name is taken
//   (O_CREAT | O_EXCL). The folder is made, with its parents, when missing.
// - createFile(path, header) makes exactly `path`, and fails with alreadyExists() when
//   a file of that name is there: nothing is ever replaced.
// - append(path, header) adds lines after those of an existing file whose first line
//   is `header` and whose last line is whole; lastLine() is its last line then. A file
//   that is missing is created as by createFile().
// - openStandardOutput(header) writes to standard output (a pipe, a terminal or a file
//   the shell opened); a reader that closes the pipe is readerGone(), not a failure.
//
// In every mode the header is the first line, written at open (not again by append).
//
// - appendLine() hands whole lines to the kernel, nothing is kept in the program: once
//   it returns, the line survives the program being killed (kill -9). A write that the
//   kernel takes only in part (disk full, file-size limit) is cut back to the last whole
//   line, so the file only ever holds whole lines.
// - The data reach the disk (fdatasync) on a thread of their own, at most half a second
//   after the last append, whatever the number of writers; the caller never waits for
//   the disk, only for write(). The folder is synced once too, so the new file's name
//   survives a power cut. Pipes and terminals are not synced.
// - close() returns at once: the last sync and the close happen on that thread.
//   finish() closes and waits for that last sync, reporting a failed one.
//   waitForDisk() waits for everything handed over so far (a clean exit, tests).
// - No exceptions: failures come back as false with errorString(). After a failure
//   the file is closed; what it holds is whole lines.
// - Not thread-safe: one writer is used by one thread at a time. QtCore only.

#include <QByteArray>
#include <QString>

#include <memory>

class DurableCsvWriter
{
public:
    DurableCsvWriter();
    ~DurableCsvWriter(); // close()
    DurableCsvWriter(const DurableCsvWriter &) = delete;
    DurableCsvWriter &operator=(const DurableCsvWriter &) = delete;

    // Each closes a file still open first; `header` is one whole line, '\n' included.
    bool create(const QString &folder, const QString &baseName, const QByteArray &header);
    bool createFile(const QString &path, const QByteArray &header);
    bool append(const QString &path, const QByteArray &header);
    bool openStandardOutput(const QByteArray &header);

    // One or more whole lines, each ending with '\n', handed over together. A line of more
    // than 64 KiB ('\n' included) is refused, nothing of `lines` written: append() would
    // not find it as the last line of the file.
    bool appendLine(const QByteArray &lines);

    // Hands the file to the sync thread for its last sync and close; returns at once.
    void close();
    // Closes and waits until the file is on the disk. False (errorString()) when a sync
    // failed or an earlier call did.
    bool finish();

    bool isOpen() const;
    // The file being written, or last written; empty before the first open and for
    // standard output.
    QString filePath() const;
    // Why the last call failed.
    QString errorString() const;
    // The last failure was a createFile() (or a new file of append()) whose name exists.
    bool alreadyExists() const;
    // The errno of the last failure; 0 when it had none (a file that is not ours).
    int errorNumber() const { return errnum; }
    // The last write failed because standard output's reader closed the pipe.
    bool readerGone() const { return gone; }
    // After append(): the file's last line without its '\n' (the header when it holds
    // no rows yet; empty for a file it created).
    QByteArray lastLine() const { return last; }

    // Blocks until every file closed or written so far, by any writer, is on the disk.
    static void waitForDisk();

    struct State; // shared with the sync thread

private:
    // Closes what is open and clears the state of the last file, before any way of opening.
    void reopen(const QString &filePath);
    bool fail(const QString &why, int errorNumber = 0);
    bool start(int fd, bool owned, const QString &name, const QByteArray &header);

    std::shared_ptr<State> state;
    QString path;
    QString error;
    QByteArray last;
    int errnum = 0;
    bool gone = false;
};
