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

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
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

// Whole CSV records from `offset` to the end of `path`: how many, and where the first
// line ends (the header when `offset` is 0). False when the file cannot be read.
bool countRecords(const QString &path, qint64 offset, qint64 &records, qint64 &firstEnd, qint64 &size)
{
    records = 0;
    firstEnd = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return false;
    bool quoted = false;
    qint64 at = offset;
    qint64 lastEnd = offset;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        for (const char c : chunk) {
            ++at;
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\n' && !quoted) {
                if (firstEnd < 0)
                    firstEnd = at;
                ++records;
                lastEnd = at;
            }
        }
    }
    size = lastEnd; // a last line still being written is not a row yet
    return true;
}

// The whole line of `path` that ends at byte `end` (its '\n' included); empty when
// there is none.
QByteArray lastRecord(const QString &path, qint64 end)
{
    QFile file(path);
    const qint64 start = std::max<qint64>(0, end - MaxJournalRecordBytes);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(start))
        return QByteArray();
    const QByteArray data = file.read(end - start);
    if (data.size() != end - start || !data.endsWith('\n'))
        return QByteArray();
    const int from = data.lastIndexOf('\n', data.size() - 2) + 1;
    return data.mid(from);
}

QString markerPath(const QString &journal)
{
    return journal + QStringLiteral(".published");
}

// The marker: "NUMBER OFFSET\n" and the last acknowledged line itself, so that a file
// replaced by another of the same name is not taken for the one acknowledged.
bool readMarker(const QString &journal, qint64 &offset, QByteArray &line)
{
    QFile file(markerPath(journal));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(MaxJournalRecordBytes + 64);
    const int newline = data.indexOf('\n');
    if (newline < 0)
        return false;
    const QList<QByteArray> head = data.left(newline).split(' ');
    bool ok = head.size() == 2;
    offset = ok ? head.at(1).toLongLong(&ok) : -1;
    line = data.mid(newline + 1);
    return ok && offset > 0 && !line.isEmpty() && line.endsWith('\n');
}

// Replaces the marker durably: a new file synced to disk, renamed over the old one,
// and the folder synced. False when any step fails (the old marker stays).
bool writeMarker(const QString &journal, qint64 offset, const QByteArray &line)
{
    const QByteArray path = QFile::encodeName(markerPath(journal));
    const QByteArray temporary = path + ".new";
    QStringList fields;
    splitCsvRecord(line, fields);
    bool numbered = false;
    const qint64 number = fields.value(0).toLongLong(&numbered);
    const QByteArray data = QByteArray::number(numbered ? number : 0) + ' ' + QByteArray::number(offset) + '\n' + line;
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, std::size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(markerPath(journal)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
    bool drainEnded = false;
    QByteArray statusState = "online"; // what TOPIC/status says while connected
    bool statusDirty = false;          // changed since it was last published
    // Written when a row is appended or the drain changes: wakes the thread from its
    // wait on the socket, so that a row leaves at once.
    int wakeFd = -1;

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
    Clock::time_point nextMarker;
    std::thread thread;

    Shared()
        : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~Shared()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Any thread.
    void wake() const
    {
        if (wakeFd < 0)
            return;
        const std::uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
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
    const QByteArray offline = offlineMessage(settings.simulated);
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
    publishStatus();
    setState(State::Connected, QString());
}

// TOPIC/status as it stands ("online", or "waiting" while the instrument is away).
void MqttPublisher::Shared::publishStatus()
{
    QByteArray state;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = statusState;
        statusDirty = false;
    }
    const QByteArray message = statusMessage(QString::fromUtf8(state), settings.statusExtras, settings.simulated);
    mosquitto_publish(mosq, nullptr, statusTopic.constData(), message.size(), message.constData(), 1, true);
}

// Brings FILE.published up to the rows acknowledged in order: at most every
// MarkerPause, or at once with `now`.
void MqttPublisher::Shared::writeMarkers(bool now)
{
    const Clock::time_point time = Clock::now();
    if (!now && time < nextMarker)
        return;
    nextMarker = time + MarkerPause;
    struct Due {
        std::shared_ptr<Journal> journal;
        qint64 end;
        QByteArray line;
    };
    std::vector<Due> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &entry : journals) {
            Journal &journal = *entry.second;
            if (journal.remember && journal.dirty) {
                due.push_back(Due{entry.second, journal.ackedEnd, journal.ackedLine});
                journal.dirty = false;
            }
        }
    }
    for (const Due &d : due) {
        if (!writeMarker(d.journal->path, d.end, d.line)) {
            std::lock_guard<std::mutex> lock(mutex);
            d.journal->dirty = true; // tried again later; the rows are safe in the file
        }
    }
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
        const Entry &front = queue.front();
        if (front.journal->remember && front.end > 0) {
            front.journal->ackedLine = front.line;
            front.journal->ackedEnd = front.end;
            front.journal->dirty = true;
        }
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
    qint64 end = segment.offset;
    for (const QByteArray &record : records) {
        end += record.size();
        queue.push_back(Entry{segment.journal, record, end});
    }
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
        const QByteArray payload = rowMessage(entry->journal->columns, fields, entry->journal->extras, settings.simulated);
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
            const QByteArray offline = offlineMessage(settings.simulated);
            mosquitto_publish(mosq, &offlineMid, statusTopic.constData(), offline.size(), offline.constData(), 1,
                              true);
        }
        mosquitto_disconnect(mosq);
        // Lets the last packets leave (both calls above write at once when they can).
        const Clock::time_point until = Clock::now() + milliseconds(500);
        while (mosquitto_want_write(mosq) && Clock::now() < until) {
            if (mosquitto_loop(mosq, CloseWaitMs, 1) != MOSQ_ERR_SUCCESS)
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
        bool statusDue = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            statusDue = statusDirty;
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
                const QByteArray offline = offlineMessage(settings.simulated);
                mosquitto_publish(mosq, &offlineMid, statusTopic.constData(), offline.size(), offline.constData(),
                                  1, true);
            } else if (statusDue) {
                publishStatus();
            }
        }
        writeMarkers(false);
        errno = 0;
        const int rc = waitAndLoop();
        const int savedErrno = errno;
        if (rc != MOSQ_ERR_SUCCESS)
            drop(reason(rc, savedErrno));
    }
    closeConnection();
    writeMarkers(true);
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

// Waits until the socket can be read (or written, when libmosquitto has something to
// write), a row is appended or LoopWaitMs pass; then lets libmosquitto do its part
// without waiting again.
int MqttPublisher::Shared::waitAndLoop()
{
    if (wakeFd < 0)
        return mosquitto_loop(mosq, 10, 1); // nothing can wake it: look often
    pollfd fds[2] = {};
    fds[0].fd = wakeFd;
    fds[0].events = POLLIN;
    nfds_t count = 1;
    const int socket = mosquitto_socket(mosq);
    if (socket >= 0) {
        fds[1].fd = socket;
        fds[1].events = short(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0));
        count = 2;
    }
    if (::poll(fds, count, LoopWaitMs) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t value = 0;
        while (::read(wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
        }
    }
    return mosquitto_loop(mosq, 0, 1);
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
                if (it->second.use_count() == 1 && !it->second->dirty)
                    it = s.journals.erase(it);
                else
                    ++it;
            }
        }
        file->remember = s.settings.rememberDelivered && !journal.isEmpty();
        if (s.journals.size() < MaxJournals)
            s.journals[key] = file;
    }
    const qint64 offset = file->end;
    file->end += line.size();
    if (s.spill.empty() && s.queue.size() < std::size_t(s.settings.memoryRows)) {
        s.queue.push_back(Entry{file, line, journal.isEmpty() ? -1 : file->end});
        s.wake();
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
            const double seconds = s.drainEnded ? 0.0 : std::clamp(drainSeconds, 0.0, 24.0 * 3600.0);
            s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        }
        s.changed.notify_all();
    }
    s.wake();
    if (s.thread.joinable())
        s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.undeliveredLocked() + s.status.lost;
}

void MqttPublisher::endDrain()
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.drainEnded = true;
        if (s.finishing)
            s.deadline = std::min(s.deadline, Clock::now());
        s.changed.notify_all();
    }
    s.wake();
}

void MqttPublisher::setStatusState(const QByteArray &state)
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.statusState == state)
            return;
        s.statusState = state;
        s.statusDirty = true;
    }
    s.wake();
}

qint64 MqttPublisher::resume(const QString &journal, const QString &subtopic, const QStringList &columns,
                             QString &error)
{
    Shared &s = *shared;
    qint64 records = 0, firstEnd = 0, size = 0;
    if (!countRecords(journal, 0, records, firstEnd, size) || firstEnd <= 0) {
        error = QStringLiteral("cannot read %1").arg(journal);
        return -1;
    }
    qint64 offset = 0;
    QByteArray line;
    qint64 from = 0; // where the rows not yet acknowledged begin
    if (!QFileInfo::exists(markerPath(journal))) {
        // Publishing starts here: the rows already in the file are not for the broker.
        from = size;
        line = lastRecord(journal, size);
        if (!writeMarker(journal, size, line)) {
            error = QStringLiteral("cannot write %1").arg(markerPath(journal));
            return -1;
        }
    } else if (readMarker(journal, offset, line) && offset <= size && lastRecord(journal, offset) == line) {
        from = offset;
    } else {
        // Not the file the marker speaks of (replaced, or cut), or a marker that cannot
        // be read: all its rows are sent, a row twice rather than not at all.
        from = firstEnd;
        if (!writeMarker(journal, firstEnd, lastRecord(journal, firstEnd))) {
            error = QStringLiteral("cannot write %1").arg(markerPath(journal));
            return -1;
        }
    }
    qint64 rows = 0, ignored = 0, end = 0;
    if (!countRecords(journal, from, rows, ignored, end)) {
        error = QStringLiteral("cannot read %1").arg(journal);
        return -1;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    auto file = std::make_shared<Journal>();
    file->path = journal;
    file->topic = (s.settings.url.topic + QLatin1Char('/') + subtopic).toUtf8();
    file->columns = columns.mid(0, MaxJournalColumns);
    file->extras = s.settings.rowExtras;
    file->end = end;
    file->remember = true;
    s.journals[subtopic + QLatin1Char('\n') + journal] = file;
    if (rows > 0) {
        s.spill.push_back(Segment{file, from, end, rows});
        s.spilledRows += rows;
    }
    return rows;
}
