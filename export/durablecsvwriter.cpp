#include "export/durablecsvwriter.h"

#include "export/diskfile.h"
#include "platform/durablefile.h"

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
#include <sys/stat.h>
#include <unistd.h>

// What the writer and the sync thread share about one open file. The sync thread
// closes the descriptor, once the writer has handed it over; until then both use it
// (write() and fdatasync() on one descriptor from two threads is fine).
struct DurableCsvWriter::State {
    int fd = -1;
    bool owned = true;                 // closed by the sync thread (not standard output)
    bool synced = true;                // a regular file: fdatasync'd (not a pipe or terminal)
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

using diskfile::systemError;

// Longest last line append() looks for at the end of a file.
constexpr qint64 MaxLastLine = 64 * 1024;

// The one thread of the process that waits for the disk.
class DiskSyncer
{
public:
    // The thread starts on first use; a function-local static is constructed once even when
    // several threads arrive together.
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
        // run() returns only when the queue is empty, so this join also waits for syncs and closes
        // still pending.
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
            if (close)
                ++closing;
        }
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A counter rather than a flag, since several threads may wait at once; while it is above
        // zero, run() skips its pause between batches.
        ++hurry;
        wake.notify_all();
        // An empty queue is not enough: run() empties it before it starts syncing, and `busy`
        // covers that time.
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
            closing = 0;
            busy = true;
            lock.unlock();
            for (Job &job : batch)
                syncJob(job);
            batch.clear();
            lock.lock();
            busy = false;
            if (pending.empty())
                idle.notify_all();
            // Lets rows gather before the next sync, unless someone waits or a file is
            // closed: a closed file's descriptor goes at once, not a period later (on
            // Windows an open file cannot be deleted or renamed).
            wake.wait_for(lock, SyncPeriod, [this] { return stopping || hurry > 0 || closing > 0; });
        }
    }

    static void syncJob(const Job &job)
    {
        State &state = *job.state;
        if (state.synced && !durablefile::syncData(state.fd))
            state.syncErrno = errno;
        if (!state.folderSynced) {
            diskfile::syncFolder(state.folder);
            state.folderSynced = true;
        }
        if (job.close && state.owned) {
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
    int closing = 0; // close jobs among `pending`
    std::thread thread; // last: starts once the members above exist
};

} // namespace

DurableCsvWriter::DurableCsvWriter() = default;

DurableCsvWriter::~DurableCsvWriter()
{
    close();
}

void DurableCsvWriter::reopen(const QString &filePath)
{
    close();
    error.clear();
    path = filePath;
    last.clear();
    errnum = 0;
    gone = false;
}

bool DurableCsvWriter::create(const QString &folder, const QString &baseName, const QByteArray &header)
{
    reopen(QString());

    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() && !QDir().mkpath(folder))
        return fail(QStringLiteral("could not create the folder %1").arg(QDir::toNativeSeparators(folder)));

    const QDir dir(folder);
    int fd = -1;
    QString candidate;
    for (int n = 1; n <= MaxNameTries && fd < 0; ++n) {
        candidate = dir.filePath(baseName + (n > 1 ? QStringLiteral("-%1").arg(n) : QString())
                                 + QStringLiteral(".csv"));
        fd = durablefile::open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0644);
        const int openError = errno;
        if (fd < 0 && openError != EEXIST)
            return fail(QStringLiteral("could not create %1: %2")
                                .arg(QDir::toNativeSeparators(candidate), systemError(openError)), openError);
    }
    if (fd < 0)
        return fail(QStringLiteral("could not create %1: every name up to -%2 is taken")
                            .arg(QDir::toNativeSeparators(dir.filePath(baseName + QStringLiteral(".csv"))))
                            .arg(MaxNameTries));

    return start(fd, true, candidate, header);
}

bool DurableCsvWriter::createFile(const QString &filePath, const QByteArray &header)
{
    reopen(filePath);
    const int fd = durablefile::open(filePath, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        const int openError = errno;
        return fail(openError == EEXIST ? QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(filePath))
                           : QStringLiteral("could not create %1: %2")
                                     .arg(QDir::toNativeSeparators(filePath), systemError(openError)),
                    openError);
    }
    return start(fd, true, filePath, header);
}

bool DurableCsvWriter::append(const QString &filePath, const QByteArray &header)
{
    reopen(filePath);
    const QString shown = QDir::toNativeSeparators(filePath);
    const int fd = durablefile::open(filePath, O_RDWR | O_APPEND);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return createFile(filePath, header);
        return fail(QStringLiteral("could not open %1: %2").arg(shown, systemError(openError)), openError);
    }
    // A file with our header and whole lines only; its last line for the caller.
    const auto refuse = [&](const QString &why) {
        ::close(fd);
        return fail(why);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(QStringLiteral("could not open %1: %2").arg(shown, systemError(errno)));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("%1 is not a regular file").arg(shown));
    const qint64 size = st.st_size;
    if (size == 0) {
        state = std::make_shared<State>();
        state->fd = fd;
        state->folderSynced = true;
        return appendLine(header);
    }
    QByteArray first(int(qMin<qint64>(size, header.size())), '\0');
    if (durablefile::readAt(fd, first.data(), size_t(first.size()), 0) != first.size() || first != header)
        return refuse(QStringLiteral("%1 does not start with the header %2")
                              .arg(shown, QString::fromUtf8(header.trimmed())));
    const qint64 tailSize = qMin(size, MaxLastLine + 1);
    QByteArray tail(int(tailSize), '\0');
    if (durablefile::readAt(fd, tail.data(), size_t(tail.size()), size - tailSize) != tail.size())
        return refuse(QStringLiteral("could not read %1: %2").arg(shown, systemError(errno)));
    if (!tail.endsWith('\n'))
        return refuse(QStringLiteral("%1 does not end with a whole line").arg(shown));
    const int lineStart = tail.lastIndexOf('\n', tail.size() - 2) + 1;
    if (lineStart == 0 && tailSize < size)
        return refuse(QStringLiteral("the last line of %1 is too long").arg(shown));
    last = tail.mid(lineStart, tail.size() - 1 - lineStart);
    state = std::make_shared<State>();
    state->fd = fd;
    state->folderSynced = true; // its name is old
    return true;
}

bool DurableCsvWriter::openStandardOutput(const QByteArray &header)
{
    reopen(QString());
    return start(STDOUT_FILENO, false, QString(), header);
}

bool DurableCsvWriter::start(int fd, bool owned, const QString &name, const QByteArray &header)
{
    state = std::make_shared<State>();
    state->fd = fd;
    state->owned = owned;
    struct stat st {};
    state->synced = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    state->folderSynced = name.isEmpty();
    if (!name.isEmpty())
        state->folder = QFile::encodeName(QFileInfo(name).absolutePath());
    path = name;
    // The failed appendLine() has already closed the writer's side. Removing the name works even
    // while the sync thread still has the descriptor open.
    if (!appendLine(header)) {
        // No file without its header is left behind.
        if (owned)
            (void)::unlink(QFile::encodeName(name).constData());
        return false;
    }
    return true;
}

bool DurableCsvWriter::appendLine(const QByteArray &lines)
{
    if (!state)
        return fail(QStringLiteral("no file open"));
    if (const int syncError = state->syncErrno.load())
        return fail(QStringLiteral("could not write %1: %2").arg(QDir::toNativeSeparators(path), systemError(syncError)),
                    syncError);

    // append() looks for a file's last line within MaxLastLine bytes: a longer line would
    // leave a file that no later run could continue (a part id of 70,000 characters did).
    for (int start = 0; start < lines.size();) {
        const int newline = lines.indexOf('\n', start);
        const int end = newline < 0 ? lines.size() : newline + 1;
        if (end - start > MaxLastLine)
            return fail(QStringLiteral("a line of %1 bytes is longer than the %2 bytes a line may have: not written")
                                .arg(end - start)
                                .arg(MaxLastLine));
        start = end;
    }
    const char *data = lines.constData();
    const size_t whole = size_t(lines.size());
    size_t done = 0;
    int writeError = 0;
    while (done < whole) {
        const ssize_t n = ::write(state->fd, data + done, whole - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writeError = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n); // a short write: the rest is tried, to learn why it stopped
    }
    if (writeError == 0) {
        if (state->synced || !state->folderSynced)
            DiskSyncer::instance().hand(state, false);
        return true;
    }
    if (writeError == EPIPE) {
        gone = true;
        return fail(QStringLiteral("the reader of standard output has gone"), EPIPE);
    }
    if (done > 0 && state->synced) {
        // Back to the last whole line: the file ends where this write began.
        const off_t end = ::lseek(state->fd, 0, SEEK_CUR);
        if (end >= off_t(done))
            (void)::ftruncate(state->fd, end - off_t(done));
    }
    const QString name = path.isEmpty() ? QStringLiteral("standard output") : QDir::toNativeSeparators(path);
    return fail(QStringLiteral("could not write %1: %2").arg(name, systemError(writeError)), writeError);
}

void DurableCsvWriter::close()
{
    if (!state)
        return;
    // The queued job holds its own reference, so State outlives the reset below.
    DiskSyncer::instance().hand(state, true);
    state.reset();
}

bool DurableCsvWriter::finish()
{
    // After a failure the file is already closed, and the recorded error decides the result.
    if (!state)
        return error.isEmpty();
    // close() resets `state`; this copy keeps syncErrno readable after the last sync.
    const std::shared_ptr<State> closing = state;
    close();
    waitForDisk();
    if (const int syncError = closing->syncErrno.load()) {
        const QString name = path.isEmpty() ? QStringLiteral("standard output") : QDir::toNativeSeparators(path);
        error = QStringLiteral("could not write %1: %2").arg(name, systemError(syncError));
        errnum = syncError;
        return false;
    }
    return true;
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

bool DurableCsvWriter::alreadyExists() const
{
    return errnum == EEXIST;
}

bool DurableCsvWriter::fail(const QString &why, int errorNumber)
{
    error = why;
    errnum = errorNumber;
    close();
    return false;
}
