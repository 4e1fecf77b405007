/*
 * Thin wrappers over POSIX calls that keep no state between calls; those returning a bool,
 * descriptor or count leave the reason for a failure in errno. To replace a file durably, a caller
 * sets the new file's permissions, syncs its descriptor, calls replace and then syncFolder, since
 * the rename itself lives in the folder.
 */
#include "platform/durablefile.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace durablefile {

int open(const QString &path, int flags, int mode, Wait wait)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_CLOEXEC | (wait == Wait::DoNotBlock ? O_NONBLOCK : 0), mode);
    // O_NONBLOCK served only the open; left set, a read on an empty FIFO would fail with EAGAIN
    // instead of waiting.
    if (fd >= 0 && wait == Wait::DoNotBlock)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long readAt(int fd, char *buffer, std::size_t size, qint64 offset)
{
    return long(::pread(fd, buffer, size, off_t(offset)));
}

bool syncData(int fd)
{
    return ::fdatasync(fd) == 0;
}

bool syncAll(int fd)
{
    return ::fsync(fd) == 0;
}

bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // close may overwrite errno, so the fsync result's value is kept across it.
    const int syncErrno = errno;
    ::close(fd);
    errno = syncErrno;
    return ok;
}

void copyPermissions(int fd, const QString &path)
{
    struct stat old;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777);
}

namespace {

// The process's umask, read without changing it (Linux 4.7 and later); set and set back
// on older kernels.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is octal: "Umask:\t0022" gives 022, and makeOrdinary then sets 0666 &
                // ~022 = 0644.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
    }
    // umask can only be read by setting it; a file another thread creates between the two calls
    // gets 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

bool makeOrdinary(int fd)
{
    // fchmod does not apply the umask itself, so it is taken off here.
    return ::fchmod(fd, 0666 & ~currentUmask()) == 0;
}

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool replace(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool linkNew(const QString &existing, const QString &newName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace durablefile
