#pragma once
// The platform's part of ProgramLock (device/programlock.h): taking and giving up the
// lock on one lock file. programlock_linux.cpp: flock on a descriptor;
// programlock_windows.cpp: the file opened without sharing.

#include <QString>
#include <QtGlobal>

namespace lockfile {

// What became of one attempt in one folder.
enum class Attempt { Held, Busy, NoRoom };

// Opens (creating it) the lock file at `path` and locks it without waiting. NoRoom when
// the file cannot be made or locked, with the system's reason in `error`. A symbolic
// link at `path` is not followed (the temporary folder may be shared with everyone).
Attempt lock(const QString &path, qintptr &handle, QString &error);
void unlock(qintptr handle);

// What tells users apart in the temporary folder: "-<uid>" on Linux, where everyone
// shares /tmp; empty on Windows, where the temporary folder is the user's own.
QString userSuffix();

} // namespace lockfile
