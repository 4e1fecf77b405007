#include "results/resultslock.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace results {

bool ResultsFileLock::acquire(const QString &path, int patienceMs)
{
    release();
    busy = false;
    error.clear();
    // Opened for writing (a write lock needs it), never created, never a FIFO waited on.
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET; // l_start 0, l_len 0: the whole file, however it grows
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
            return true;
        const int why = errno;
        if ((why != EAGAIN && why != EACCES) || std::chrono::steady_clock::now() >= until) {
            busy = why == EAGAIN || why == EACCES;
            error = busy ? QCoreApplication::translate("ResultsFileLock", "另一个程序正在写这个结果文件")
                         : qt_error_string(why);
            release();
            return false;
        }
        // The other writer holds it for one row: a short wait is enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ResultsFileLock::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace results
