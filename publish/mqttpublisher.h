#pragma once
// Publishes the rows of local CSV files to an MQTT broker, store-and-forward: the file
// is the journal, the broker a copy that may lag behind.
//
// - The caller writes a row to its file first, then hands the same line to append().
//   append() never waits for the network: it takes a lock for a few list operations
//   and returns. Everything else happens on the publisher's own thread, which alone
//   calls libmosquitto (its non-threaded interface, driven by mosquitto_loop).
// - Rows are published with QoS 1, in the order they were appended, to TOPIC/<subtopic>
//   of the journal they come from ("reading", "result"). A row stays queued until the
//   broker acknowledges it (PUBACK). When the connection drops, every row not yet
//   acknowledged is sent again, in order, after the next connect, however long the
//   outage. Duplicates are possible after a reconnect (QoS 1); the row's number lets a
//   consumer drop them.
// - Memory is bounded: at most Settings::memoryRows rows are held. Later rows are only
//   remembered by their place in their file and read back from it when their turn
//   comes, so a day-long outage costs disk, not memory.
// - The thread sleeps on the socket and on a wake-up that append() gives, so a row
//   leaves as soon as it is appended.
// - TOPIC/status is retained: {"state":"online",...} on every connect; the broker's
//   last will sets {"state":"offline"} when the program dies or the network drops, and
//   finish() publishes it itself at a clean end.
// - The connection is retried with a growing pause (a quarter of a second to two
//   seconds). Reasons for failures come back in Status::failure, in English.

#include "publish/publishurl.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MqttPublisher
{
public:
    struct Settings {
        PublishUrl url;
        QString password;  // empty: none is sent
        QString caFile;    // mqtts: the CA certificates (PEM); empty: the system's
        QString clientId;  // empty: micro-ohm-meter-<host>-<pid>
        // Members added to every row message and to the online status, in this order
        // (for example instrument and host).
        QList<QPair<QString, QString>> rowExtras;
        QList<QPair<QString, QString>> statusExtras;
        // The rows come from the simulated instrument: every message says
        // "simulated": true, so simulated numbers never pass for measurements.
        bool simulated = false;
        int memoryRows = 4096; // rows held in memory; the rest wait in their files
        int windowRows = 100;  // rows sent and not yet acknowledged, at most
        int keepAliveSeconds = 10;
        int connectTimeoutMs = 5000; // a broker that accepts but never answers
        // Keeps FILE.published beside every journal: how far the broker has
        // acknowledged its rows in order (see resume()).
        bool rememberDelivered = false;
    };

    enum class State {
        Connecting, // first attempt under way, or retrying after a drop
        Connected,
        Failed,     // the last attempt failed (see failure); retrying
        Finished,
    };

    struct Status {
        State state = State::Connecting;
        qint64 queued = 0;    // rows not yet acknowledged, in memory or in their files
        qint64 delivered = 0; // rows acknowledged by the broker
        qint64 lost = 0;      // rows that could not be read back from their file
        QString failure;      // why the last attempt or connection failed; empty when connected
    };

    explicit MqttPublisher(const Settings &settings);
    ~MqttPublisher(); // finish(0) when still running
    MqttPublisher(const MqttPublisher &) = delete;
    MqttPublisher &operator=(const MqttPublisher &) = delete;

    // Starts the publisher's thread; it connects at once.
    void start();

    // `line`, a whole CSV record ending in '\n', was just written at the end of the
    // file `journal`, whose header is `columns`; published to TOPIC/`subtopic`. An
    // empty `journal` means no file: the row is held in memory only and lost (counted)
    // when the memory is full.
    // `fileExtras` (the instrument of the file's rows, say) are taken from the first
    // row of a file and go before Settings::rowExtras in every message of that file.
    void append(const QString &journal, const QString &subtopic, const QStringList &columns,
                const QByteArray &line, const QList<QPair<QString, QString>> &fileExtras = {});

    Status status() const;

    // Store and forward across runs (with Settings::rememberDelivered), before start()
    // and before a row is appended to `journal`: queues the rows of `journal` that
    // earlier runs left unacknowledged according to JOURNAL.published, to be sent first,
    // in order, read from the file. Without a marker, one is made for the file as it
    // is (its rows predate publishing); a marker that does not match the file (another
    // file of that name) or cannot be read means every row is sent. Returns the rows queued, or -1 with
    // `error` when the file or the marker cannot be used.
    // `fromRow` > 0 sends the rows numbered from it on, whatever the marker says. When
    // no marker was found, `takenAsDelivered` (if given) is set to the rows already in
    // the file that are therefore not sent; 0 otherwise.
    qint64 resume(const QString &journal, const QString &subtopic, const QStringList &columns, QString &error,
                  qint64 fromRow = 0, qint64 *takenAsDelivered = nullptr);

    // TOPIC/status while connected: "online" (the start) or another state such as
    // "waiting"; retained, published at once and after every reconnect.
    void setStatusState(const QByteArray &state);

    // Ends a drain under way (or the next one) at once: finish() then returns without
    // waiting for the broker. Any thread.
    void endDrain();

    // Called on the publisher's thread whenever the state or the failure changes (not
    // for every row). Set before start().
    void setListener(std::function<void(const Status &)> listener);

    // Waits up to `drainSeconds` for every row to be acknowledged, publishes the
    // offline status, disconnects and stops the thread. Returns the rows that were not
    // delivered (queued plus lost). Once finished, append() ignores rows.
    qint64 finish(double drainSeconds);

    struct Shared; // the state of the publisher's thread and the callers

private:
    std::shared_ptr<Shared> shared;
};
