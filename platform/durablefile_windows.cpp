#include "platform/durablefile.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace durablefile {

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// errno for the system error of a failed call.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EACCES;
    }
}

bool flush(int fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    if (!FlushFileBuffers(handle)) {
        errno = errnoOf(GetLastError());
        return false;
    }
    return true;
}

} // namespace

int open(const QString &path, int flags, int mode, Wait)
{
    // Windows opens nothing that blocks the open the way a FIFO does: Wait is moot.
    const int permissions = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    return ::_wopen(nativePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, permissions);
}

long readAt(int fd, char *buffer, std::size_t size, qint64 offset)
{
    if (::_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return ::_read(fd, buffer, unsigned(size));
}

bool syncData(int fd)
{
    return flush(fd);
}

bool syncAll(int fd)
{
    return flush(fd);
}

bool syncPath(const QString &path)
{
    // FlushFileBuffers needs a handle that may write.
    const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return false;
    }
    const bool ok = FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok)
        errno = errnoOf(error);
    return ok;
}

void copyPermissions(int, const QString &)
{
    // A new file takes the access rules of its folder, as the one it replaces did.
}

bool makeOrdinary(int)
{
    // A new file takes the access rules of its folder.
    return true;
}

bool writable(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return false;
    }
    return true;
}

void syncFolder(const QString &)
{
    // NTFS journals the names of a folder: a file created or renamed is in it once
    // the file's own data are flushed. Windows offers no flush of a folder handle to
    // programs without backup rights.
}

bool replace(const QString &from, const QString &to)
{
    if (MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errnoOf(GetLastError());
    return false;
}

bool linkNew(const QString &existing, const QString &newName)
{
    if (CreateHardLinkW(nativePath(newName).c_str(), nativePath(existing).c_str(), nullptr))
        return true;
    errno = errnoOf(GetLastError());
    return false;
}

void ignoreFileSizeSignal()
{
}

} // namespace durablefile
