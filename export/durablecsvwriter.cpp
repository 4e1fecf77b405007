#include "export/durablecsvwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// What the writer and the sync thread share about one open file. The sync thread
// closes the descriptor, once the writer has handed it over; until then both use it
// (write() and fdatasync() on one descriptor from two threads is fine).
struct DurableCsvWriter::State {
    int fd = -1;
    QByteArray folder;                 // synced once, for the file's name
    bool folderSynced = false;         // sync thread only
    std::atomic<int> syncErrno{0};     // a failed fdatasync, for the writer to report
};

namespace {

using State = DurableCsvWriter::State;

// Longest time between a write and its sync: rows arriving meanwhile share one sync.
constexpr std::chrono::milliseconds SyncPeriod{500};
// Names tried before create() gives up: base, base-2 ... base-9999.
constexpr int MaxNameTries = 9999;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The one thread of the process that waits for the disk.
class DiskSyncer
{
public:
    static DiskSyncer &instance()
    {
        static DiskSyncer syncer;
        return syncer;
    }

    ~DiskSyncer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // `state` has data to sync; with `close`, the writer is done with it as well.
    void hand(const std::shared_ptr<State> &state, bool close)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bool found = false;
            for (Job &job : pending) {
                if (job.state == state) {
                    job.close = job.close || close;
                    found = true;
                }
            }
            if (!found)
                pending.push_back({state, close});
        }
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++hurry;
        wake.notify_all();
        idle.wait(lock, [this] { return pending.empty() && !busy; });
        --hurry;
    }

private:
    struct Job {
        std::shared_ptr<State> state;
        bool close = false;
    };

    DiskSyncer() : thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            if (pending.empty())
                return; // stopping, nothing left
            std::vector<Job> batch;
            batch.swap(pending);
            busy = true;
            lock.unlock();
            for (Job &job : batch)
                syncJob(job);
            batch.clear();
            lock.lock();
            busy = false;
            if (pending.empty())
                idle.notify_all();
            // Lets rows gather before the next sync, unless someone waits.
            wake.wait_for(lock, SyncPeriod, [this] { return stopping || hurry > 0; });
        }
    }

    static void syncJob(const Job &job)
    {
        State &state = *job.state;
        if (::fdatasync(state.fd) != 0)
            state.syncErrno = errno;
        if (!state.folderSynced) {
            const int folder = ::open(state.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                (void)::fsync(folder);
                ::close(folder);
            }
            state.folderSynced = true;
        }
        if (job.close) {
            ::close(state.fd);
            state.fd = -1;
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Job> pending;
    bool busy = false;
    bool stopping = false;
    int hurry = 0;
    std::thread thread; // last: starts once the members above exist
};

} // namespace

DurableCsvWriter::DurableCsvWriter() = default;

DurableCsvWriter::~DurableCsvWriter()
{
    close();
}

bool DurableCsvWriter::create(const QString &folder, const QString &baseName, const QByteArray &header)
{
    close();
    error.clear();
    path.clear();
    size = 0;

    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() && !QDir().mkpath(folder))
        return fail(QStringLiteral("could not create the folder %1").arg(QDir::toNativeSeparators(folder)));

    const QDir dir(folder);
    int fd = -1;
    QString candidate;
    for (int n = 1; n <= MaxNameTries && fd < 0; ++n) {
        candidate = dir.filePath(baseName + (n > 1 ? QStringLiteral("-%1").arg(n) : QString())
                                 + QStringLiteral(".csv"));
        fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return fail(QStringLiteral("could not create %1: %2")
                                .arg(QDir::toNativeSeparators(candidate), systemError(errno)));
    }
    if (fd < 0)
        return fail(QStringLiteral("could not create %1: every name up to -%2 is taken")
                            .arg(QDir::toNativeSeparators(dir.filePath(baseName + QStringLiteral(".csv"))))
                            .arg(MaxNameTries));

    state = std::make_shared<State>();
    state->fd = fd;
    state->folder = QFile::encodeName(dir.absolutePath());
    path = candidate;
    if (!appendLine(header)) {
        // No file without its header is left behind.
        (void)::unlink(QFile::encodeName(candidate).constData());
        return false;
    }
    return true;
}

bool DurableCsvWriter::appendLine(const QByteArray &lines)
{
    if (!state)
        return fail(QStringLiteral("no file open"));
    if (const int syncError = state->syncErrno.load())
        return fail(QStringLiteral("could not write %1: %2").arg(QDir::toNativeSeparators(path), systemError(syncError)));

    ssize_t written;
    do {
        written = ::write(state->fd, lines.constData(), size_t(lines.size()));
    } while (written < 0 && errno == EINTR);
    if (written == qint64(lines.size())) {
        size += written;
        DiskSyncer::instance().hand(state, false);
        return true;
    }

    const int writeError = written < 0 ? errno : ENOSPC; // a short write: the disk is full
    if (written > 0)
        (void)::ftruncate(state->fd, off_t(size)); // back to the last whole line
    return fail(QStringLiteral("could not write %1: %2").arg(QDir::toNativeSeparators(path), systemError(writeError)));
}

void DurableCsvWriter::close()
{
    if (!state)
        return;
    DiskSyncer::instance().hand(state, true);
    state.reset();
}

bool DurableCsvWriter::isOpen() const
{
    return bool(state);
}

QString DurableCsvWriter::filePath() const
{
    return path;
}

QString DurableCsvWriter::errorString() const
{
    return error;
}

void DurableCsvWriter::waitForDisk()
{
    DiskSyncer::instance().waitUntilIdle();
}

bool DurableCsvWriter::fail(const QString &why)
{
    error = why;
    close();
    return false;
}
