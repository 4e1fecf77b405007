#pragma once
// One writer at a time for a results file. Every program that appends to one (the
// inspection window, `capture`, `capture --plan`) holds this lock from reading the
// file's chain head to the end of its write, so two writers never continue the same
// last row: the second waits briefly, then refuses, and never writes a row that breaks
// the chain.
//
// The lock is an open file description lock (fcntl F_OFD_SETLK, a write lock on the
// whole file), which Linux keeps per opened file, not per process: it is not dropped by
// another descriptor of the same file closing. On a local file system every program of
// the machine sees it; on NFS it is forwarded to the server (lockd, or NFSv4's own
// locks), so benches sharing an NFS folder exclude each other; on SMB/CIFS mounts it is
// forwarded as a byte-range lock unless the share is mounted with `nolock`, and
// `nobrl` / `locallocks` make it local to one machine. Advisory: a program that does not
// take it (an editor) is not held off; the chain check still finds what it did.
// QtCore and POSIX only (resultslock_linux.cpp).
//
// On Windows (resultslock_windows.cpp) the lock is LockFileEx on one byte far beyond
// the end of any results file, on a handle of its own: Windows's byte-range locks are
// mandatory, and a lock on the data would stop the writer's own appends.

#include <QString>

namespace results {

class ResultsFileLock
{
public:
    // How long a second writer waits before it refuses, in milliseconds.
    static constexpr int DefaultPatienceMs = 5000;

    ResultsFileLock() = default;
    ~ResultsFileLock() { release(); }
    ResultsFileLock(const ResultsFileLock &) = delete;
    ResultsFileLock &operator=(const ResultsFileLock &) = delete;

    // Locks the existing file `path`, waiting up to `patienceMs` for another writer to
    // finish. False when the file cannot be opened or another writer still holds it;
    // errorString() says which (heldElsewhere() tells the second).
    bool acquire(const QString &path, int patienceMs = DefaultPatienceMs);
    void release();
    bool isHeld() const { return fd >= 0; }
    bool heldElsewhere() const { return busy; }
    QString errorString() const { return error; }

private:
    int fd = -1;
    bool busy = false;
    QString error;
};

} // namespace results
