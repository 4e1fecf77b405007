/*
 * Takes the lock with flock on a descriptor that stays open while the lock is held; closing that
 * descriptor is what gives the lock up, and the file stays on disk.
 */
#include "device/lockfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lockfile {

Attempt lock(const QString &path, qintptr &handle, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, and with it
    // the lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    handle = fd;
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return Attempt::NoRoom;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // For whoever looks at the file: the process that holds it.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.constData(), std::size_t(pid.size())) < 0)
            qWarning("lock: cannot write to %s", name.constData());
        return Attempt::Held;
    }
    // Saved first because close() may change errno, which tells Busy from NoRoom below.
    const int lockErrno = errno;
    ::close(fd);
    handle = -1;
    if (lockErrno == EWOULDBLOCK)
        return Attempt::Busy;
    error = QString::fromLocal8Bit(std::strerror(lockErrno));
    return Attempt::NoRoom;
}

void unlock(qintptr handle)
{
    ::close(int(handle));
}

QString userSuffix()
{
    return QLatin1Char('-') + QString::number(::getuid());
}

} // namespace lockfile
