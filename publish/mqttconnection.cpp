// The publisher's own thread: connecting and reconnecting, sending the rows of the window
// in order, taking the broker's acknowledgements, and keeping the delivered markers.

#include "publish/mqttpublisherstate.h"

#include "base/csvrecord.h"
#include "base/programinfo.h"
#include "publish/journalfile.h"
#include "publish/publishmessage.h"

#include <QCoreApplication>
#include <QFile>

#include <mosquitto.h>

#include <algorithm>
#include <cstring>


using namespace mqttpublishing;
using namespace journalfile;
using std::chrono::milliseconds;

namespace {

using program::hostName;

// libmosquitto hands back the pointer given to mosquitto_new, which connect() sets to this object.
MqttPublisher::Shared *self(void *userdata)
{
    return static_cast<MqttPublisher::Shared *>(userdata);
}

QString mosquittoReason(int rc, int savedErrno)
{
    // This code only says that a system call failed; the cause is in errno, which callers save
    // before another call can change it.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

QString refusedReason(int code)
{
    // The codes are those of MQTT 3.1.1's answer to a connect.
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
    // A refusal is the broker's own answer and explains more than the loop error that follows it,
    // so it comes first.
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
    // `connected` selects the wording, so the text must be made before drop() clears it.
    if (connected)
        return QStringLiteral("connection lost: %1").arg(why);
    return QStringLiteral("cannot connect to %1:%2: %3").arg(settings.url.host).arg(settings.url.port).arg(why);
}

void MqttPublisher::Shared::resetSent()
{
    // Every row in the queue counts as unsent again, because a new connection knows nothing of the
    // old message ids. Rows whose acknowledgement was lost are therefore sent twice. `acked` is
    // kept, so sendWindow() skips the rows already confirmed behind an unconfirmed one.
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
    // The present pause is used before it is doubled: r, 2r, 4r and so on up to LastRetry. Only an
    // accepted connection sets it back to FirstRetry, so a broker that keeps refusing is asked
    // less and less often.
    nextAttempt = Clock::now() + retry;
    retry = std::min(retry * 2, LastRetry);
    setState(State::Failed, reason);
}

void MqttPublisher::Shared::connect()
{
    const PublishUrl &url = settings.url;
    QString clientId = settings.clientId;
    if (clientId.isEmpty())
        clientId = QStringLiteral("micro-ohm-meter-%1-%2").arg(hostName()).arg(QCoreApplication::applicationPid());
    // `true` asks for a clean session: the broker keeps nothing of an earlier connection, and the
    // queue here decides what is sent again.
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
    // The will must be set before connecting. The broker publishes it, retained, if this client
    // vanishes without a proper disconnect.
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
        // Each TLS step runs only if the one before succeeded, so `rc` keeps the first failure.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(mosq, 1 /* SSL_VERIFY_PEER */, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(mosq, false); // the host name is checked too
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(QStringLiteral("TLS: cannot use the CA file %1: %2").arg(settings.caFile, mosquittoReason(rc, errno)));
            return;
        }
    }
    // Cleared so that reason() reports this attempt and not an earlier one.
    lastLogError.clear();
    refusedCode = 0;
    attemptStart = Clock::now();
    errno = 0;
    // Returning success does not mean the broker has accepted: that comes later through
    // onConnect(), and run() gives up when connectTimeoutMs has passed since attemptStart.
    const int rc = mosquitto_connect_async(mosq, url.host.toUtf8().constData(), url.port,
                                           settings.keepAliveSeconds);
    const int savedErrno = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        drop(reason(rc, savedErrno));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // While an earlier failure is still noted, the state is left alone, so it does not flicker
    // between failed and connecting at each retry.
    if (status.failure.isEmpty())
        status.state = State::Connecting;
}

void MqttPublisher::Shared::onConnect(int rc)
{
    if (rc != 0) {
        // The client is not destroyed here, because this callback runs inside libmosquitto's loop,
        // which still uses it.
        refusedCode = rc; // the loop's error return drops the connection
        return;
    }
    connected = true;
    retry = FirstRetry;
    resetSent();
    // Replaces the retained offline message that the broker may hold from an earlier run or
    // connection.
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
        // Cleared together with the copy, under one lock: a change made after this sets the flag
        // again and is sent in a later pass.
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
    // What is to be written is copied under the lock and written without it, so that syncing to
    // disk does not hold up other threads. The shared pointer keeps the journal alive meanwhile.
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
    // offlineMid is -1 until the offline message is sent, which matches no real message id.
    if (mid == offlineMid) {
        offlineAcked = true;
        return;
    }
    const auto found = sentByMid.find(mid);
    if (found == sentByMid.end())
        return; // the online status
    Entry *entry = found->second;
    // The map points into the queue, so its entry must go before the row can be removed below.
    sentByMid.erase(found);
    std::lock_guard<std::mutex> lock(mutex);
    entry->acked = true;
    --inFlight;
    ++ackedInQueue;
    ++status.delivered;
    // Only an unbroken run of acknowledged rows at the front moves the marker. With rows 1, 2 and
    // 3 sent, an acknowledgement of 2 removes nothing; one of 1 then removes both, sets the marker
    // to the end of row 2 and lowers nextUnsent from 3 to 1.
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
        // With 500 rows in the segment and 90 of 100 places taken, at most 10 are read, fewer if
        // JournalBatch is smaller.
        wanted = int(std::min<qint64>({segment.rows, qint64(settings.memoryRows) - qint64(queue.size()),
                                       qint64(JournalBatch)}));
    }
    QList<QByteArray> records;
    qint64 consumed = 0;
    QString error;
    // The file is read without the lock, so a slow disk does not stop callers from adding rows.
    const bool ok = readRecords(segment.journal->path, segment.offset, segment.end, wanted, records, consumed, error);
    std::lock_guard<std::mutex> lock(mutex);
    Segment &front = spill.front(); // only this thread removes segments
    if (!ok) {
        // Without readable row boundaries there is no place to resume from, so the whole segment
        // counts as lost and the next one gets its turn.
        status.lost += front.rows;
        spilledRows -= front.rows;
        spill.pop_front();
        status.failure = clipped(error);
        return;
    }
    qint64 end = segment.offset;
    for (const QByteArray &record : records) {
        // Each entry carries its end in the file for the marker. From offset 1000, rows of 40 and
        // 50 bytes end at 1040 and 1090, where the segment then continues.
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
            // Fills the window and stops: with 48 of 50 rows in flight, two more go out, and later
            // ones wait for acknowledgements.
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
        csv::splitCsvRecord(entry->line, fields, MaxJournalColumns);
        const QByteArray payload = rowMessage(entry->journal->columns, fields, entry->journal->extras, settings.simulated);
        int mid = 0;
        // Quality of service 1, so the broker acknowledges each row by its `mid`; not retained,
        // unlike the status messages.
        const int rc = mosquitto_publish(mosq, &mid, entry->journal->topic.constData(), payload.size(),
                                         payload.constData(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            // Destroys the client, which is why run() tests `mosq` after this method.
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
        // A proper disconnect makes the broker discard the will, so the offline message has to be
        // sent explicitly if run() has not done so, for instance when the deadline passed with
        // rows left.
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
                // Finishing ends at the deadline, or once no row is undelivered and the offline
                // message is acknowledged. Without a connection there is nobody to tell, so a
                // drained queue is enough.
                if (now >= deadline || (drained && (!connected || offlineAcked)))
                    break;
                sendOffline = drained && connected && offlineMid < 0;
            }
            if (!mosq && now < nextAttempt) {
                // The pause between attempts must not outlast the deadline. A notification on
                // `changed` ends it early, and the loop then checks everything again.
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
            // Before sendWindow(), so that rows read back can leave in the same pass. Without a
            // connection they stay in their files.
            refill();
            sendWindow();
            if (!mosq)
                continue;
            // Takes precedence over a changed status: the retained message left behind has to be
            // the offline one.
            if (sendOffline) {
                const QByteArray offline = offlineMessage(settings.simulated);
                mosquitto_publish(mosq, &offlineMid, statusTopic.constData(), offline.size(), offline.constData(),
                                  1, true);
            } else if (statusDue) {
                publishStatus();
            }
        }
        writeMarkers(false);
        // Keeps an old error number from being reported as the cause of this call's failure.
        errno = 0;
        const int rc = waitAndLoop();
        const int savedErrno = errno;
        if (rc != MOSQ_ERR_SUCCESS)
            drop(reason(rc, savedErrno));
    }
    closeConnection();
    // After closing, because acknowledgements can still arrive while the connection is shut down.
    writeMarkers(true);
    std::function<void(const Status &)> call;
    Status s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        status.state = State::Finished;
        stopped = true;
        // The listener is copied and called after the lock is released, so it can use methods that
        // take the lock.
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
    if (wakeup.fd() < 0)
        return mosquitto_loop(mosq, 10, 1); // nothing can wake it: look often
    pollfd fds[2] = {};
    fds[0].fd = wakeup.fd();
    fds[0].events = POLLIN;
    std::size_t count = 1;
    const int socket = mosquitto_socket(mosq);
    if (socket >= 0) {
        fds[1].fd = socket;
        // POLLOUT is asked for only when data waits: an idle socket is nearly always writable, and
        // poll would return at once each time.
        fds[1].events = short(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0));
        count = 2;
    }
    if (sockets::poll(fds, count, LoopWaitMs) > 0 && (fds[0].revents & POLLIN))
        wakeup.drain();
    // Called after a timeout too, since libmosquitto sends its keep-alive pings from here.
    return mosquitto_loop(mosq, 0, 1);
}
