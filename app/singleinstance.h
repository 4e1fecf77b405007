#pragma once
// One running copy of the program per user: a second copy would open the same
// instrument and take the first one's replies. The running copy holds an exclusive
// lock (flock) on a lock file in the user's runtime folder. The lock belongs to the
// open file, so it ends with the process however that ends: a lock file left behind by
// a crashed run does not block the next start.

#include <QString>

class SingleInstance
{
public:
    // Tries to take the lock of `name` ("micro-ohm-meter"): the file name.lock in
    // $XDG_RUNTIME_DIR, or, when that is not set, name-<uid>.lock in the temporary
    // folder. When the file cannot be created at all the start is let through (with a
    // qWarning): the lock is a guard, not a condition of running.
    explicit SingleInstance(const QString &name);
    // Gives the lock up (closes the file); the file itself stays.
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another running process holds the lock.
    bool isFirst() const { return first; }
    QString lockPath() const { return path; }

private:
    QString path;
    int fd = -1;
    bool first = true;
};

// For main(), once the application object exists: true when `instance` is the only
// running copy. Otherwise shows a message box saying that the program is already
// running (in English, as the program starts) and returns false; main then exits with a
// non-zero status.
bool startOnlyOnce(const SingleInstance &instance);
