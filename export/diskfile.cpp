/*
 * Wraps the system calls the file writers share; the folder sync opens the directory read-only
 * because fsync() needs a descriptor, even for a directory.
 */
#include "export/diskfile.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace diskfile {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void syncFolder(const QByteArray &encodedFolder)
{
    const int fd = ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace diskfile
