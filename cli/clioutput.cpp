#include "cli/clioutput.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

CsvOutput::~CsvOutput()
{
    finish();
}

void CsvOutput::fail(int errnum)
{
    if (error_.isEmpty())
        error_ = QString::fromLocal8Bit(std::strerror(errnum));
}

bool CsvOutput::open(const QString &path)
{
    path_ = path;
    if (path.isEmpty()) {
        fd = STDOUT_FILENO;
    } else {
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            fail(errno);
            return false;
        }
        ownsFd = true;
    }
    // Standard output redirected to a file is synced as well; pipes and terminals are not.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        syncer = std::thread(&CsvOutput::syncLoop, this);
    return true;
}

bool CsvOutput::write(const QByteArray &line)
{
    if (fd < 0 || readerGone_ || !error_.isEmpty())
        return false;
    const char *data = line.constData();
    std::size_t left = std::size_t(line.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                readerGone_ = true;
            else
                fail(errno);
            return false;
        }
        data += n;
        left -= std::size_t(n);
    }
    if (syncer.joinable()) {
        std::lock_guard<std::mutex> lock(mutex);
        if (syncErrno != 0) {
            fail(syncErrno); // the disk refused an earlier sync: stop here
            return false;
        }
        if (!dirty) {
            dirty = true;
            changed.notify_one();
        }
    }
    return true;
}

// Waits for a write, lets more rows arrive for a quarter of a second, then syncs them
// all at once: at most four syncs a second, and none while nothing is written.
void CsvOutput::syncLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return dirty || stopping; });
        if (stopping)
            return;
        changed.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping; });
        dirty = false;
        lock.unlock();
        const int result = ::fdatasync(fd);
        const int errnum = result == 0 ? 0 : errno;
        lock.lock();
        if (errnum != 0 && syncErrno == 0)
            syncErrno = errnum;
    }
}

bool CsvOutput::finish()
{
    if (syncer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_one();
        syncer.join();
        if (syncErrno != 0)
            fail(syncErrno);
        if (::fdatasync(fd) != 0)
            fail(errno);
    }
    if (ownsFd) {
        if (::close(fd) != 0)
            fail(errno);
        ownsFd = false;
    }
    fd = -1;
    return error_.isEmpty();
}

} // namespace cli
