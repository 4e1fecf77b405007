#pragma once
// The logger's side of publishing (--publish URL): reads the options and the password
// variable, hands every row written to the file to the publisher, reports the
// connection on standard error as it changes, and at the end waits for the backlog
// and says what was not delivered. The rows are on disk whatever the broker does, so
// nothing here changes the logger's exit status.

#include "publish/mqttpublisher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace cli {

struct PublishOptions {
    QString url;         // empty: no publishing
    QString caFile;
    double drainSeconds = 10.0;
    qint64 fromRow = 0;  // --publish-from: the file's rows from this number are sent first
};

class RowPublisher
{
public:
    // False with the message to print when the options or the password do not work;
    // true (and nothing done) without --publish.
    bool configure(const PublishOptions &options, QString &error);
    bool enabled() const { return wanted; }

    // Connects; `instrument` names the instrument (its record text), sent with every row
    // and the status; `simulated` marks every message of the simulated build.
    // `file` (whose header is `header`, its rows published to TOPIC/`subtopic`) is the
    // journal: what earlier runs left undelivered in it (FILE.published) is sent first.
    void start(const QString &instrument, bool simulated, const QString &file, const QString &subtopic,
               const QByteArray &header);
    // TOPIC/status says "waiting" (for the instrument to come back) or "online" again.
    void setWaiting(bool waiting);
    // Ends the drain of finish() at once (a signal asked the program to end). Any thread.
    void endDrain();
    // `line` was just written at the end of `file`, whose header is `header`.
    void row(const QString &file, const QByteArray &header, const QString &subtopic, const QByteArray &line);
    // Waits for the backlog (up to the drain time), disconnects, reports.
    void finish(const QString &file);

private:
    PublishOptions options;
    bool wanted = false;
    PublishUrl url;
    QString password;
    std::unique_ptr<MqttPublisher> publisher;
    QByteArray header;
    QStringList columns;
    std::atomic<bool> drainEnded{false};
};

// Ends publishing: waits for the broker up to the drain time. The first SIGINT or
// SIGTERM meanwhile ends the wait at once; the rows are in the file either way, and
// the summary is said.
void finishPublishing(RowPublisher &publisher, const QString &file);

} // namespace cli
