#pragma once
// One running copy of the program per user: a second copy would open the same
// instrument and take the first one's replies. The running copy holds the lock of its
// name (see device/programlock.h: a flock on a lock file in the user's runtime folder,
// or in the temporary folder when the runtime folder cannot hold it). The lock ends
// with the process however that ends: a lock file left behind by a crashed run does
// not block the next start.

#include "device/programlock.h"

#include <QString>

class SingleInstance
{
public:
    // Tries to take the lock of `name` ("micro-ohm-meter"). When no lock file can be
    // made at all the start is let through (logged): the lock is a guard, not a
    // condition of running.
    explicit SingleInstance(const QString &name);
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another running process holds the lock.
    bool isFirst() const { return !lock.isBusy(); }
    QString lockPath() const { return lock.path(); }

private:
    ProgramLock lock; // given up (the file closed, not removed) when this goes
};

// For main(), once the application object exists: true when `instance` is the only
// running copy. Otherwise shows a message box saying that the program is already
// running (in English, as the program starts) and returns false; main then exits with a
// non-zero status.
bool startOnlyOnce(const SingleInstance &instance);
