#pragma once
// The state of an MqttPublisher, shared by its public functions (the callers' threads)
// and its own thread, which alone talks to the broker: the rows in memory and in their
// files, the journals they come from, and the connection's bookkeeping.

#include "publish/mqttpublisher.h"
#include "publish/publishmessage.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <cerrno>
#include "platform/sockets.h"

struct mosquitto;

namespace mqttpublishing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds FirstRetry{250};
constexpr milliseconds LastRetry{2000};
// Rows read back from a file at a time.
constexpr int JournalBatch = 512;
// Files remembered by name; those no queued row refers to are forgotten beyond this.
constexpr std::size_t MaxJournals = 64;
// How long the thread sleeps at most when neither the socket nor a new row wakes it:
// the pace of the keep-alive and connect-timeout checks.
constexpr int LoopWaitMs = 100;
// How long mosquitto_loop waits for the socket while the last packets leave.
constexpr int CloseWaitMs = 10;
// The delivered marker is written at most this often while rows are acknowledged (and
// always at the end): a marker behind by a moment only means rows sent twice.
constexpr milliseconds MarkerPause{250};
// The longest libmosquitto log line kept as a reason.
constexpr int MaxReasonLength = 300;

// `text`, cut to MaxReasonLength.
inline QString clipped(const QString &text)
{
    return text.size() > MaxReasonLength ? text.left(MaxReasonLength) + QStringLiteral("...") : text;
}

// One CSV file whose rows are published.
struct Journal {
    QString path;
    QByteArray topic; // TOPIC/subtopic
    QStringList columns;
    QList<QPair<QString, QString>> extras; // the file's, then the publisher's
    qint64 end = 0; // bytes of the file known to hold whole rows
    // Keeping FILE.published (Settings::rememberDelivered): the last row acknowledged in
    // order, and where it ends in the file; `dirty` until the marker says so.
    bool remember = false;
    QByteArray ackedLine;
    qint64 ackedEnd = -1;
    bool dirty = false;
};

// A row held in memory.
struct Entry {
    std::shared_ptr<Journal> journal;
    QByteArray line;
    qint64 end = -1;   // where the line ends in its file; -1 when it has none
    int mid = 0;       // the message id of its last publish on this connection
    bool sent = false; // published on this connection
    bool acked = false;
};

// Rows of one file not held in memory: `rows` records from byte `offset` on.
struct Segment {
    std::shared_ptr<Journal> journal;
    qint64 offset = 0;
    qint64 end = 0;
    qint64 rows = 0;
};

} // namespace mqttpublishing

struct MqttPublisher::Shared {
    using Clock = mqttpublishing::Clock;
    using Journal = mqttpublishing::Journal;
    using Entry = mqttpublishing::Entry;
    using Segment = mqttpublishing::Segment;

    Settings settings;
    QByteArray statusTopic;

    // --- Shared with the callers, under `mutex` ---
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> queue;      // rows in memory, oldest first
    std::size_t nextUnsent = 0;   // index of the first row not sent on this connection
    qint64 ackedInQueue = 0;      // rows acknowledged but not yet at the front
    std::deque<Segment> spill;    // rows after `queue`, in their files only
    qint64 spilledRows = 0;
    std::map<QString, std::shared_ptr<Journal>> journals;
    Status status;
    bool finishing = false;
    bool stopped = false;
    Clock::time_point deadline;
    std::function<void(const Status &)> listener;
    bool drainEnded = false;
    QByteArray statusState = "online"; // what TOPIC/status says while connected
    bool statusDirty = false;          // changed since it was last published
    // Written when a row is appended or the drain changes: wakes the thread from its
    // wait on the socket, so that a row leaves at once.
    mutable sockets::Wakeup wakeup;

    // --- The publisher's thread only ---
    struct mosquitto *mosq = nullptr;
    bool connected = false;
    Clock::time_point attemptStart;
    Clock::time_point nextAttempt;
    std::chrono::milliseconds retry = mqttpublishing::FirstRetry;
    int inFlight = 0;
    std::unordered_map<int, Entry *> sentByMid;
    int offlineMid = -1;
    bool offlineAcked = false;
    int refusedCode = 0;   // the CONNACK code of a refused connect
    QString lastLogError;  // libmosquitto's last error line (TLS details)
    State reportedState = State::Connecting;
    QString reportedFailure;
    Clock::time_point nextMarker;
    std::thread thread;

    // Any thread.
    void wake() const
    {
        if (wakeup.fd() >= 0)
            wakeup.notify();
    }

    qint64 undeliveredLocked() const
    {
        return qint64(queue.size()) - ackedInQueue + spilledRows;
    }

    Status snapshotLocked() const
    {
        Status s = status;
        s.queued = undeliveredLocked();
        return s;
    }

    void setState(State state, const QString &failure)
    {
        std::function<void(const Status &)> call;
        Status s;
        {
            std::lock_guard<std::mutex> lock(mutex);
            status.state = state;
            status.failure = failure;
            if (state == reportedState && failure == reportedFailure)
                return;
            reportedState = state;
            reportedFailure = failure;
            call = listener;
            s = snapshotLocked();
        }
        if (call)
            call(s);
    }

    // A journal as its rows are published: to TOPIC/`subtopic`, with the file's own
    // extras before the publisher's (at most MaxJournalColumns of each kind).
    std::shared_ptr<Journal> newJournal(const QString &path, const QString &subtopic, const QStringList &columns,
                                        const QList<QPair<QString, QString>> &fileExtras) const
    {
        auto file = std::make_shared<Journal>();
        file->path = path;
        file->topic = (settings.url.topic + QLatin1Char('/') + subtopic).toUtf8();
        file->columns = columns.mid(0, MaxJournalColumns);
        file->extras = fileExtras.mid(0, MaxJournalColumns) + settings.rowExtras;
        return file;
    }

    void run();
    int waitAndLoop();
    void writeMarkers(bool now);
    void publishStatus();
    void connect();
    void drop(const QString &reason);
    void resetSent();
    void refill();
    void sendWindow();
    void onConnect(int rc);
    void onPublish(int mid);
    void closeConnection();
    QString reason(int rc, int savedErrno) const;
};
