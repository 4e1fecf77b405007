#pragma once
// A lock that one process of ours at a time can hold: an exclusive flock on a lock
// file. The window takes one for itself (one running copy per user), and every program
// of ours takes one for an instrument node before its first exchange with it and holds
// it while the node is open, so that two programs never take each other's replies.
//
// The lock file lives in the user's runtime folder ($XDG_RUNTIME_DIR, made when it is
// missing), as NAME.lock. When that folder is not set or cannot hold the file
// (read-only, missing and not creatable, a file system without locks) it lives in the
// temporary folder as NAME-<uid>.lock. The lock belongs to the open file, so it ends
// with the process however that ends: a file left behind by a crashed holder blocks
// nothing. The file itself stays.
//
// Scope guard: the lock is held from construction until the object is destroyed (or
// moved from); a lock that could not be taken holds nothing.

#include <QString>
#include <QtGlobal>

#include <string>

class ProgramLock
{
public:
    enum class State {
        None,      // default-constructed or moved from: no lock asked for
        Held,      // this process holds the lock
        Busy,      // another process holds it
        Unguarded, // no folder could hold the lock file: nothing guards (logged)
    };

    ProgramLock() = default;
    // Takes the lock of `name` without waiting.
    explicit ProgramLock(const QString &name);
    ~ProgramLock();
    ProgramLock(ProgramLock &&other) noexcept;
    ProgramLock &operator=(ProgramLock &&other) noexcept;
    ProgramLock(const ProgramLock &) = delete;
    ProgramLock &operator=(const ProgramLock &) = delete;

    State state() const { return current; }
    bool isBusy() const { return current == State::Busy; }
    // The lock file used; empty when none could be made.
    QString path() const { return file; }

    // The lock of an instrument node, named after the node: "/dev/hidraw3" locks
    // micro-ohm-meter-hidraw3.
    static ProgramLock forNode(const std::string &node);
    static QString nodeLockName(const std::string &node);

private:
    void release();

    State current = State::None;
    QString file;
    qintptr fd = -1; // the open lock file: a descriptor, or a handle on Windows
};
