#include "publish/mqttpublisher.h"

#include "base/programinfo.h"
#include "publish/publishmessage.h"

#include <QFile>
#include <QFileInfo>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds FirstRetry{250};
constexpr milliseconds LastRetry{2000};
// Rows read back from a file at a time.
constexpr int JournalBatch = 512;
// Files remembered by name; those no queued row refers to are forgotten beyond this.
constexpr std::size_t MaxJournals = 64;
// How long mosquitto_loop waits for the socket: also how soon a new row is sent.
constexpr int LoopWaitMs = 10;
// The longest libmosquitto log line kept as a reason.
constexpr int MaxReasonLength = 300;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// One CSV file whose rows are published.
struct Journal {
    QString path;
    QByteArray topic; // TOPIC/subtopic
    QStringList columns;
    QList<QPair<QString, QString>> extras; // the file's, then the publisher's
    qint64 end = 0; // bytes of the file known to hold whole rows
};

// A row held in memory.
struct Entry {
    std::shared_ptr<Journal> journal;
    QByteArray line;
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

// Reads up to `wanted` whole CSV records of `path` from `offset`; false when the file
// is gone, shorter than expected or holds a record longer than we ever write.
bool readRecords(const QString &path, qint64 offset, qint64 end, int wanted, QList<QByteArray> &records,
                 qint64 &consumed, QString &error)
{
    records.clear();
    consumed = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
        return false;
    }
    if (!file.seek(offset)) {
        error = QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 limit = std::min<qint64>(end - offset, qint64(wanted) * MaxJournalRecordBytes);
    const QByteArray data = file.read(limit);
    if (data.size() < std::min<qint64>(limit, 1)) {
        error = QStringLiteral("%1 is shorter than the rows written to it").arg(path);
        return false;
    }
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < data.size() && records.size() < wanted; ++i) {
        const char c = data.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted) {
            records << data.mid(start, i + 1 - start);
            start = i + 1;
        }
        if (i + 1 - start > MaxJournalRecordBytes) {
            error = QStringLiteral("%1 holds a row longer than %2 bytes").arg(path).arg(MaxJournalRecordBytes);
            return false;
        }
    }
    if (records.isEmpty()) {
        error = QStringLiteral("%1 does not hold the rows written to it").arg(path);
        return false;
    }
    consumed = start;
    return true;
}

using program::hostName;

QString clipped(const QString &text)
{
    return text.size() > MaxReasonLength ? text.left(MaxReasonLength) + QStringLiteral("...") : text;
}

} // namespace

struct MqttPublisher::Shared {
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

    // --- The publisher's thread only ---
    struct mosquitto *mosq = nullptr;
    bool connected = false;
    Clock::time_point attemptStart;
    Clock::time_point nextAttempt;
    milliseconds retry = FirstRetry;
    int inFlight = 0;
    std::unordered_map<int, Entry *> sentByMid;
    int offlineMid = -1;
    bool offlineAcked = false;
    int refusedCode = 0;   // the CONNACK code of a refused connect
    QString lastLogError;  // libmosquitto's last error line (TLS details)
    State reportedState = State::Connecting;
    QString reportedFailure;
    std::thread thread;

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

    void run();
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

namespace {

MqttPublisher::Shared *self(void *userdata)
{
    return static_cast<MqttPublisher::Shared *>(userdata);
}

QString mosquittoReason(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

QString refusedReason(int code)
{
    switch (code) {
    case 1: return QStringLiteral("the broker refused the protocol version");
    case 2: return QStringLiteral("the broker refused the client id");
    case 3: return QStringLiteral("the broker is unavailable");
    case 4: return QStringLiteral("the broker refused the user name or password (bad user name or password)");
    case 5: return QStringLiteral("the broker refused the user name or password (not authorised)");
    default: return QStringLiteral("the broker refused the connection (code %1)").arg(code);
    }
}

} // namespace

// Why a connect or a connection failed, the same way whichever call saw it.
QString MqttPublisher::Shared::reason(int rc, int savedErrno) const
{
    if (refusedCode != 0)
        return refusedReason(refusedCode);
    QString why;
    if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
        why = QStringLiteral("TLS: %1").arg(lastLogError.isEmpty() ? QStringLiteral("handshake failed") : lastLogError);
    else if (rc == MOSQ_ERR_KEEPALIVE)
        why = QStringLiteral("the broker stopped answering");
    else if (!lastLogError.isEmpty())
        why = lastLogError;
    else
        why = mosquittoReason(rc, savedErrno);
    if (connected)
        return QStringLiteral("connection lost: %1").arg(why);
    return QStringLiteral("cannot connect to %1:%2: %3").arg(settings.url.host).arg(settings.url.port).arg(why);
}

void MqttPublisher::Shared::resetSent()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry &entry : queue) {
        entry.sent = false;
        entry.mid = 0;
    }
    nextUnsent = 0;
    inFlight = 0;
    sentByMid.clear();
}

void MqttPublisher::Shared::drop(const QString &reason)
{
    if (mosq) {
        mosquitto_destroy(mosq);
        mosq = nullptr;
    }
    connected = false;
    resetSent();
    offlineMid = -1;
    nextAttempt = Clock::now() + retry;
    retry = std::min(retry * 2, LastRetry);
    setState(State::Failed, reason);
}

void MqttPublisher::Shared::connect()
{
    const PublishUrl &url = settings.url;
    QString clientId = settings.clientId;
    if (clientId.isEmpty())
        clientId = QStringLiteral("micro-ohm-meter-%1-%2").arg(hostName()).arg(::getpid());
    mosq = mosquitto_new(clientId.left(64).toUtf8().constData(), true, this);
    if (!mosq) {
        drop(QStringLiteral("libmosquitto could not make a client"));
        return;
    }
    mosquitto_connect_callback_set(mosq, [](struct mosquitto *, void *p, int rc) { self(p)->onConnect(rc); });
    mosquitto_publish_callback_set(mosq, [](struct mosquitto *, void *p, int mid) { self(p)->onPublish(mid); });
    mosquitto_log_callback_set(mosq, [](struct mosquitto *, void *p, int level, const char *text) {
        if (level & MOSQ_LOG_ERR)
            self(p)->lastLogError = clipped(QString::fromUtf8(text));
    });
    mosquitto_max_inflight_messages_set(mosq, 0); // the window below is the limit
    const QByteArray offline = offlineMessage();
    mosquitto_will_set(mosq, statusTopic.constData(), offline.size(), offline.constData(), 1, true);
    if (!url.user.isEmpty()) {
        mosquitto_username_pw_set(mosq, url.user.toUtf8().constData(),
                                  settings.password.isEmpty() ? nullptr : settings.password.toUtf8().constData());
    }
    if (url.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (!settings.caFile.isEmpty())
            rc = mosquitto_tls_set(mosq, QFile::encodeName(settings.caFile).constData(), nullptr, nullptr, nullptr,
                                   nullptr);
        else
            rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(mosq, 1 /* SSL_VERIFY_PEER */, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(mosq, false); // the host name is checked too
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(QStringLiteral("TLS: cannot use the CA file %1: %2").arg(settings.caFile, mosquittoReason(rc, errno)));
            return;
        }
    }
    lastLogError.clear();
    refusedCode = 0;
    attemptStart = Clock::now();
    errno = 0;
    const int rc = mosquitto_connect_async(mosq, url.host.toUtf8().constData(), url.port,
                                           settings.keepAliveSeconds);
    const int savedErrno = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        drop(reason(rc, savedErrno));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (status.failure.isEmpty())
        status.state = State::Connecting;
}

void MqttPublisher::Shared::onConnect(int rc)
{
    if (rc != 0) {
        refusedCode = rc; // the loop's error return drops the connection
        return;
    }
    connected = true;
    retry = FirstRetry;
    resetSent();
    const QByteArray online = onlineMessage(settings.statusExtras);
    mosquitto_publish(mosq, nullptr, statusTopic.constData(), online.size(), online.constData(), 1, true);
    setState(State::Connected, QString());
}

void MqttPublisher::Shared::onPublish(int mid)
{
    if (mid == offlineMid) {
        offlineAcked = true;
        return;
    }
    const auto found = sentByMid.find(mid);
    if (found == sentByMid.end())
        return; // the online status
    Entry *entry = found->second;
    sentByMid.erase(found);
    std::lock_guard<std::mutex> lock(mutex);
    entry->acked = true;
    --inFlight;
    ++ackedInQueue;
    ++status.delivered;
    while (!queue.empty() && queue.front().acked) {
        queue.pop_front();
        --ackedInQueue;
        --nextUnsent;
    }
    changed.notify_all();
}

// Moves rows that wait in their files back into memory, as far as it has room.
void MqttPublisher::Shared::refill()
{
    Segment segment;
    int wanted = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (spill.empty() || queue.size() >= std::size_t(settings.memoryRows))
            return;
        segment = spill.front();
        wanted = int(std::min<qint64>({segment.rows, qint64(settings.memoryRows) - qint64(queue.size()),
                                       qint64(JournalBatch)}));
    }
    QList<QByteArray> records;
    qint64 consumed = 0;
    QString error;
    const bool ok = readRecords(segment.journal->path, segment.offset, segment.end, wanted, records, consumed, error);
    std::lock_guard<std::mutex> lock(mutex);
    Segment &front = spill.front(); // only this thread removes segments
    if (!ok) {
        status.lost += front.rows;
        spilledRows -= front.rows;
        spill.pop_front();
        status.failure = clipped(error);
        return;
    }
    for (const QByteArray &record : records)
        queue.push_back(Entry{segment.journal, record});
    front.offset += consumed;
    front.rows -= records.size();
    spilledRows -= records.size();
    if (front.rows <= 0)
        spill.pop_front();
}

void MqttPublisher::Shared::sendWindow()
{
    for (;;) {
        Entry *entry = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (inFlight >= settings.windowRows)
                return;
            while (nextUnsent < queue.size() && queue[nextUnsent].acked)
                ++nextUnsent;
            if (nextUnsent >= queue.size())
                return;
            entry = &queue[nextUnsent];
        }
        // The entry stays where it is: callers only add at the back, and only this
        // thread removes rows.
        QStringList fields;
        splitCsvRecord(entry->line, fields);
        const QByteArray payload = rowMessage(entry->journal->columns, fields, entry->journal->extras);
        int mid = 0;
        const int rc = mosquitto_publish(mosq, &mid, entry->journal->topic.constData(), payload.size(),
                                         payload.constData(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(reason(rc, errno));
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        entry->sent = true;
        entry->mid = mid;
        sentByMid[mid] = entry;
        ++inFlight;
        ++nextUnsent;
    }
}

void MqttPublisher::Shared::closeConnection()
{
    if (!mosq)
        return;
    if (connected) {
        if (offlineMid < 0) {
            const QByteArray offline = offlineMessage();
            mosquitto_publish(mosq, &offlineMid, statusTopic.constData(), offline.size(), offline.constData(), 1,
                              true);
        }
        mosquitto_disconnect(mosq);
        // Lets the last packets leave (both calls above write at once when they can).
        const Clock::time_point until = Clock::now() + milliseconds(500);
        while (mosquitto_want_write(mosq) && Clock::now() < until) {
            if (mosquitto_loop(mosq, LoopWaitMs, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
    }
    mosquitto_destroy(mosq);
    mosq = nullptr;
    connected = false;
}

void MqttPublisher::Shared::run()
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        bool sendOffline = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (finishing) {
                const bool drained = undeliveredLocked() == 0;
                if (now >= deadline || (drained && (!connected || offlineAcked)))
                    break;
                sendOffline = drained && connected && offlineMid < 0;
            }
            if (!mosq && now < nextAttempt) {
                const Clock::time_point wake = finishing ? std::min(nextAttempt, deadline) : nextAttempt;
                changed.wait_until(lock, wake);
                continue;
            }
        }
        if (!mosq) {
            connect();
            continue;
        }
        if (!connected && now - attemptStart > milliseconds(settings.connectTimeoutMs)) {
            drop(QStringLiteral("cannot connect to %1:%2: no answer within %3 s")
                         .arg(settings.url.host)
                         .arg(settings.url.port)
                         .arg(settings.connectTimeoutMs / 1000));
            continue;
        }
        if (connected) {
            refill();
            sendWindow();
            if (!mosq)
                continue;
            if (sendOffline) {
                const QByteArray offline = offlineMessage();
                mosquitto_publish(mosq, &offlineMid, statusTopic.constData(), offline.size(), offline.constData(),
                                  1, true);
            }
        }
        errno = 0;
        const int rc = mosquitto_loop(mosq, LoopWaitMs, 1);
        const int savedErrno = errno;
        if (rc != MOSQ_ERR_SUCCESS)
            drop(reason(rc, savedErrno));
    }
    closeConnection();
    std::function<void(const Status &)> call;
    Status s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        status.state = State::Finished;
        stopped = true;
        call = listener;
        s = snapshotLocked();
        changed.notify_all();
    }
    if (call)
        call(s);
}

MqttPublisher::MqttPublisher(const Settings &settings)
    : shared(std::make_shared<Shared>())
{
    shared->settings = settings;
    shared->settings.memoryRows = std::max(1, settings.memoryRows);
    shared->settings.windowRows = std::max(1, settings.windowRows);
    shared->statusTopic = (settings.url.topic + QStringLiteral("/status")).toUtf8();
}

MqttPublisher::~MqttPublisher()
{
    finish(0);
}

void MqttPublisher::start()
{
    initLibrary();
    if (shared->thread.joinable())
        return;
    Shared *s = shared.get();
    shared->thread = std::thread([s] { s->run(); });
}

void MqttPublisher::setListener(std::function<void(const Status &)> listener)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->listener = std::move(listener);
}

void MqttPublisher::append(const QString &journal, const QString &subtopic, const QStringList &columns,
                           const QByteArray &line, const QList<QPair<QString, QString>> &fileExtras)
{
    Shared &s = *shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.finishing)
        return;
    std::shared_ptr<Journal> file;
    const QString key = subtopic + QLatin1Char('\n') + journal;
    const auto found = s.journals.find(key);
    if (found != s.journals.end()) {
        file = found->second;
    } else {
        file = std::make_shared<Journal>();
        file->path = journal;
        file->topic = (s.settings.url.topic + QLatin1Char('/') + subtopic).toUtf8();
        file->columns = columns.mid(0, MaxJournalColumns);
        file->extras = fileExtras.mid(0, MaxJournalColumns) + s.settings.rowExtras;
        // The line was just written: the file ended where it begins.
        file->end = journal.isEmpty() ? 0 : std::max<qint64>(0, QFileInfo(journal).size() - line.size());
        if (s.journals.size() >= MaxJournals) {
            for (auto it = s.journals.begin(); it != s.journals.end();) {
                if (it->second.use_count() == 1)
                    it = s.journals.erase(it);
                else
                    ++it;
            }
        }
        if (s.journals.size() < MaxJournals)
            s.journals[key] = file;
    }
    const qint64 offset = file->end;
    file->end += line.size();
    if (s.spill.empty() && s.queue.size() < std::size_t(s.settings.memoryRows)) {
        s.queue.push_back(Entry{file, line});
        return;
    }
    if (journal.isEmpty()) {
        ++s.status.lost; // nowhere to read it back from
        return;
    }
    if (!s.spill.empty() && s.spill.back().journal == file && s.spill.back().end == offset) {
        Segment &last = s.spill.back();
        last.end = file->end;
        ++last.rows;
    } else {
        s.spill.push_back(Segment{file, offset, file->end, 1});
    }
    ++s.spilledRows;
}

MqttPublisher::Status MqttPublisher::status() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->snapshotLocked();
}

qint64 MqttPublisher::finish(double drainSeconds)
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.finishing) {
            s.finishing = true;
            const double seconds = std::clamp(drainSeconds, 0.0, 24.0 * 3600.0);
            s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        }
        s.changed.notify_all();
    }
    if (s.thread.joinable())
        s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.undeliveredLocked() + s.status.lost;
}
