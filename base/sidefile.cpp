/*
 * Works on a raw descriptor and carries the errno of the failed step past the clean-up to the
 * caller.
 */
#include "base/sidefile.h"

#include "platform/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sidefile {

bool replaceWhole(const QString &path, const QByteArray &data)
{
    const QString temporary = path + QStringLiteral(".new");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const auto create = [&temporary] { return durablefile::open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0644); };
    int fd = create();
    if (fd < 0 && errno == EEXIST && ::unlink(temporaryName.constData()) == 0)
        fd = create();
    if (fd < 0)
        return false;
    qint64 written = 0;
    // A write may take only part: after 4 of 10 bytes, 6 remain from offset 4.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, std::size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == data.size() && durablefile::syncAll(fd);
    // Taken before close() can change errno; EIO keeps a failure from reporting 0.
    const int failure = ok ? 0 : (errno ? errno : EIO);
    ::close(fd);
    if (!ok || !durablefile::replace(temporary, path)) {
        // The unlink() below may overwrite errno.
        const int why = ok ? errno : failure;
        ::unlink(temporaryName.constData());
        errno = why;
        return false;
    }
    // The file is already replaced, so this sync cannot turn the result false.
    durablefile::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace sidefile
