#pragma once
// Where the CSV goes: a file or standard output. Every line is handed to the kernel
// as soon as it is written (no buffering in the program), and when the target is a
// regular file a helper thread syncs it to disk (fdatasync) within a quarter of a
// second of a write, so a power cut loses at most the last second of rows.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace cli {

class CsvOutput
{
public:
    CsvOutput() = default;
    ~CsvOutput(); // finish()
    CsvOutput(const CsvOutput &) = delete;
    CsvOutput &operator=(const CsvOutput &) = delete;

    // An empty path means standard output. False (with error()) when the file cannot be
    // created.
    bool open(const QString &path);
    // Writes the whole line. False on an error; a reader that closed the pipe is
    // readerGone() rather than an error of the file.
    bool write(const QByteArray &line);
    // Stops the sync thread, syncs a last time and closes a file. False when a sync or
    // the close failed.
    bool finish();

    bool toFile() const { return !path_.isEmpty(); }
    bool readerGone() const { return readerGone_; }
    // strerror text of the failure.
    QString error() const { return error_; }

private:
    void syncLoop();
    void fail(int errnum);

    QString path_;
    int fd = -1;
    bool ownsFd = false;
    bool readerGone_ = false;
    QString error_;

    std::thread syncer;
    std::mutex mutex;
    std::condition_variable changed;
    bool dirty = false;
    bool stopping = false;
    int syncErrno = 0;
};

} // namespace cli
