#pragma once
// A CSV file written so that a crash loses nothing already handed over, and a power
// cut at most the last second.
//
// - create() makes a new file and never replaces one: <folder>/<baseName>.csv, or
//   <baseName>-2.csv, -3, ... when the name is taken (O_CREAT | O_EXCL). The folder is
//   made, with its parents, when missing. The header is the file's first line.
// - appendLine() hands whole lines to the kernel with one write() call, nothing is kept
//   in the program: once it returns, the line survives the program being killed
//   (kill -9), and no reader ever sees part of a line. A write that the kernel takes
//   only in part (disk full) is cut back to the last whole line.
// - The data reach the disk (fdatasync) on a thread of their own, at most half a second
//   after the last append; the caller never waits for the disk, only for write(). The
//   folder is synced once too, so the new file's name survives a power cut.
// - close() returns at once: the last sync and the close happen on that thread.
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

    // Closes a file still open, then creates the new one with `header` (one whole
    // line, '\n' included) as its first line.
    bool create(const QString &folder, const QString &baseName, const QByteArray &header);

    // One or more whole lines, each ending with '\n', in one write() call.
    bool appendLine(const QByteArray &lines);

    // Hands the file to the sync thread for its last sync and close; returns at once.
    void close();

    bool isOpen() const;
    // The file being written, or last written; empty before the first create().
    QString filePath() const;
    // Why the last create() or appendLine() failed.
    QString errorString() const;

    // Blocks until every file closed or written so far, by any writer, is on the disk.
    static void waitForDisk();

    struct State; // shared with the sync thread

private:
    bool fail(const QString &why);

    std::shared_ptr<State> state;
    QString path;
    QString error;
    qint64 size = 0; // bytes of whole lines in the file
};
