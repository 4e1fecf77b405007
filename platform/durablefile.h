#pragma once
// The file calls whose form differs between the systems, for the writers that must
// not lose a row (the CSV logs, the results file, the workbook, the report, the
// publisher's journal). Descriptors are the C library's (read, write, lseek, fstat,
// close work on them on both systems).
//
// durablefile_linux.cpp: open with O_CLOEXEC, fdatasync, fsync of the folder, rename,
// link. durablefile_windows.cpp: _wopen in binary mode, not inherited by child
// processes, FlushFileBuffers, MoveFileExW, CreateHardLinkW.

#include <QString>

#include <cstddef>

namespace durablefile {

// What a file is opened for, beyond the flags of <fcntl.h> that both systems have
// (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_TRUNC, O_APPEND).
enum class Wait {
    Block,
    DoNotBlock, // a FIFO or device does not hold up the open (POSIX O_NONBLOCK); reads
                // on the descriptor then wait as usual
};

// ::open of `path` with `flags`; the descriptor is not handed to programs this one
// starts, and bytes go in and out unchanged. -1 with errno set when it fails.
int open(const QString &path, int flags, int mode = 0644, Wait wait = Wait::Block);

// pread(): up to `size` bytes at `offset`, -1 with errno set when it fails. On Windows
// it moves the descriptor's position (writes through O_APPEND go to the end anyway).
long readAt(int fd, char *buffer, std::size_t size, qint64 offset);

// Makes the file's data (and what is needed to read it back) durable. False with errno
// set when the system reports a failure.
bool syncData(int fd);
// The same for data and every attribute.
bool syncAll(int fd);
// Opens, syncs (syncAll) and closes the file at `path`. False with errno set.
bool syncPath(const QString &path);
// Gives the new file `fd` the permissions of the file at `path` that it is to replace
// (nothing when there is none; on Windows a new file takes its folder's).
void copyPermissions(int fd, const QString &path);
// Makes a new entry of `folder` (a file just created or renamed into it) durable, as
// far as the system allows.
void syncFolder(const QString &folder);

// Gives a file made for its owner alone (a temporary file, open as `fd`) the permissions of any
// other new file: 0666 less the umask on Linux; on Windows it has them already.
// False with errno set.
bool makeOrdinary(int fd);

// Whether this process may write the existing file at `path` (errno set when not).
bool writable(const QString &path);

// Puts `from` in place of `to` (which may exist) in one step. False with errno set.
bool replace(const QString &from, const QString &to);
// Gives the file `existing` the second name `newName`, which must not exist (EEXIST).
// False with errno set.
bool linkNew(const QString &existing, const QString &newName);

// Writing past the process's file size limit fails with EFBIG instead of ending the
// process (SIGXFSZ on Linux; nothing to do on Windows).
void ignoreFileSizeSignal();

} // namespace durablefile
