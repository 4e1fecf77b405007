/*
 * Serves the window's readings, results and alarms to SCPI and Modbus TCP clients. Slots on the
 * window thread take them in: LiveFeed holds samples and stored records under a mutex, where the
 * SCPI server reads them through a SerialMeter, while the Modbus server has its values published
 * into it. start() replaces both servers and raises generation, so that acknowledgements still
 * queued from a replaced server are ignored. refreshHold() compares the result counter with the
 * last acknowledged one and tells the inspection window, through holdNextPart, whether to wait.
 */
#include "app/windowremote.h"

#include "app/tablerows.h"
#include "results/resultsformat.h"
#include "remote/modbusserver.h"
#include "remote/scpiserver.h"

#include <QAction>
#include <QEvent>
#include <QHostAddress>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

QSettings settings()
{
    return QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
}

// How long READ? waits for the window's next live row before it answers "no sample".
constexpr std::chrono::seconds NextRowWait(10);

// Overload is tested before valid, so an overloaded reading goes out without a number, whatever
// valid says.
remote::Sample sampleOf(const LiveRow &row)
{
    remote::Sample sample;
    if (row.value.overload) {
        sample.kind = remote::Sample::Kind::Overload;
    } else if (row.value.valid) {
        sample.kind = remote::Sample::Kind::Value;
        sample.ohms = protocol::ohmsValue(row.value);
    } else {
        sample.kind = remote::Sample::Kind::Invalid;
    }
    // The range text goes through the parser used for readings: "10mΩ" becomes 0.01 ohm. Text that
    // does not parse, or reads as an overload, leaves hasRange false and rangeOhms 0.
    const protocol::ShownValue range = protocol::parseShownValue(row.rangeText);
    sample.hasRange = range.valid && !range.overload;
    sample.automatic = row.automatic;
    sample.rangeOhms = sample.hasRange ? protocol::ohmsValue(range) : 0.0;
    return sample;
}

} // namespace

// The window's tables as a Meter: a sample is the next live row, the stored records
// are the stored-record table. Fed on the window thread, read on the servers' threads.
class WindowRemote::LiveFeed : public remote::Meter
{
public:
    // The copy for the caller is made before the guard releases the mutex, so a setIdentity() at
    // the same moment cannot mix two identities.
    remote::Identity identity() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return id;
    }
    // Blocks the calling server thread until a row newer than the call arrives, sampling is off,
    // interrupt() is called or NextRowWait has passed. The last row already shown is not handed
    // out again.
    remote::Sample sample() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Example: rows is 41 on entry; the next push() makes it 42, the condition holds and
        // latest is returned. Counters rather than flags let several waiting callers see the same
        // event, with nothing to reset.
        const quint64 seen = rows;
        const quint64 interrupted = interruptions;
        // The condition is tested before the first wait, so with sampling off the call returns at
        // once. It is tested again after each wake-up, so a spurious one does no harm.
        changed.wait_for(lock, NextRowWait, [&] { return interruptions != interrupted || !sampling || rows != seen; });
        // The row counter decides, not the reason for waking: a row that arrived together with an
        // interruption or at the timeout is still returned.
        return rows != seen ? latest : remote::Sample(); // Failed: the window does not sample
    }
    remote::RecordCount recordCount() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        remote::RecordCount count;
        // Ok for an empty table as well: no records is a count of 0, not a failure.
        count.outcome = remote::StoredRecords::Outcome::Ok;
        count.count = int(stored.records.size());
        return count;
    }
    remote::StoredRecords storedRecords() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stored;
    }

    // Wakes nobody, since no caller waits for an identity.
    void setIdentity(const remote::Identity &identity)
    {
        std::lock_guard<std::mutex> lock(mutex);
        id = identity;
    }
    void push(const remote::Sample &sample)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            latest = sample;
            // setSampling() is called from a timer and can lag behind the first row; without this
            // line a READ? in that gap would be told that the window does not sample.
            sampling = true; // a row came: the window samples
            ++rows;
        }
        // Notified after the lock is released, so that a woken thread does not run straight into a
        // held mutex.
        changed.notify_all();
    }
    // Replaces the whole table; a client reading at this moment gets either the old records or the
    // new ones, not a mixture.
    void setStored(std::vector<remote::Sample> records)
    {
        std::lock_guard<std::mutex> lock(mutex);
        stored.outcome = remote::StoredRecords::Outcome::Ok;
        stored.records = std::move(records);
    }
    void setSampling(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sampling = on;
        }
        // Switching off makes waiting calls return now. Switching on wakes them too, but they find
        // their condition unmet and wait on.
        changed.notify_all();
    }
    // The samples waited for now answer "no sample" at once (the servers stop).
    void interrupt()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Ends the waits under way but not later ones: a call that begins after this takes the
            // new count as its starting point.
            ++interruptions;
        }
        changed.notify_all();
    }

private:
    // Guards every field below; `changed` is waited on with it.
    std::mutex mutex;
    std::condition_variable changed;
    remote::Identity id;
    remote::Sample latest;
    quint64 rows = 0;
    bool sampling = false;
    quint64 interruptions = 0;
    // Ok from the beginning, so that before the first upload clients see an empty table instead of
    // an error.
    remote::StoredRecords stored{remote::StoredRecords::Outcome::Ok, {}};
};

// `serial` is built on *feed, so the class has to declare feed before it: members are initialised
// in the order of declaration, not of this list.
WindowRemote::WindowRemote(QMainWindow *window, QMenu *tools, QStatusBar *statusBar,
                           std::function<remote::Identity()> identity)
    : QObject(window)
    , window(window)
    , statusBar(statusBar)
    , identity(std::move(identity))
    , feed(std::make_unique<LiveFeed>())
    , serial(std::make_unique<remote::SerialMeter>(*feed))
{
    setObjectName(QStringLiteral("windowRemote"));
    remoteAct = new QAction(window);
    remoteAct->setObjectName(QStringLiteral("remoteAct"));
    tools->addAction(remoteAct);
    connect(remoteAct, &QAction::triggered, this, &WindowRemote::openDialog);

    for (QLabel **mark : {&scpiMark, &modbusMark}) {
        *mark = new QLabel(statusBar);
        statusBar->addPermanentWidget(*mark);
        (*mark)->hide();
    }
    scpiMark->setObjectName(QStringLiteral("remoteScpiStatus"));
    modbusMark->setObjectName(QStringLiteral("remoteModbusStatus"));

    // Queued, as the signal is emitted on a server's thread, while the slot changes the hold state
    // and signals the inspection window.
    connect(this, &WindowRemote::acknowledgementWritten, this, &WindowRemote::takeAcknowledgement,
            Qt::QueuedConnection);
    connect(this, &WindowRemote::serverOutOfDescriptors, this, [this](const QString &server) {
        // `this->` is needed: the bare name would mean the constructor's parameter, which the
        // lambda does not capture.
        this->statusBar->showMessage(tr("%1：程序已用完可打开的文件数，暂时无法接受新连接").arg(server));
    }, Qt::QueuedConnection);
    window->installEventFilter(this);
    retranslate();
    // Last, because start() writes to both marks.
    start(storedSettings());
}

WindowRemote::~WindowRemote()
{
    // The marks may be gone with the status bar by now: only the servers.
    stopServers();
}

RemoteSettings WindowRemote::storedSettings()
{
    const QSettings stored = settings();
    // A fresh RemoteSettings supplies the default for each key that is missing.
    RemoteSettings s;
    s.scpi = stored.value(QStringLiteral("remote/scpi"), s.scpi).toBool();
    // Bounded to what fits a quint16: a stored 70000 becomes 65535 and -1 becomes 0, where the
    // later cast would have wrapped them to other ports.
    s.scpiPort = qBound(0, stored.value(QStringLiteral("remote/scpiPort"), s.scpiPort).toInt(), 65535);
    s.modbus = stored.value(QStringLiteral("remote/modbus"), s.modbus).toBool();
    s.modbusPort = qBound(0, stored.value(QStringLiteral("remote/modbusPort"), s.modbusPort).toInt(), 65535);
    s.address = stored.value(QStringLiteral("remote/address"), s.address).toString().left(64);
    s.modbusReadOnly = stored.value(QStringLiteral("remote/modbusReadOnly"), s.modbusReadOnly).toBool();
    s.holdUntilAcknowledged =
            stored.value(QStringLiteral("remote/holdUntilAcknowledged"), s.holdUntilAcknowledged).toBool();
    return s;
}

// Stores first, then starts: settings whose port is refused are kept and tried again at the next
// start. Returns false if a chosen server could not listen.
bool WindowRemote::configure(const RemoteSettings &chosen)
{
    QSettings stored = settings();
    stored.setValue(QStringLiteral("remote/scpi"), chosen.scpi);
    stored.setValue(QStringLiteral("remote/scpiPort"), chosen.scpiPort);
    stored.setValue(QStringLiteral("remote/modbus"), chosen.modbus);
    stored.setValue(QStringLiteral("remote/modbusPort"), chosen.modbusPort);
    stored.setValue(QStringLiteral("remote/address"), chosen.address);
    stored.setValue(QStringLiteral("remote/modbusReadOnly"), chosen.modbusReadOnly);
    stored.setValue(QStringLiteral("remote/holdUntilAcknowledged"), chosen.holdUntilAcknowledged);
    return start(chosen);
}

quint16 WindowRemote::scpiPort() const
{
    // Asked of the running server, not of the settings; 0 means that SCPI is not being served.
    return scpiServer ? scpiServer->port() : 0;
}

quint16 WindowRemote::modbusPort() const
{
    return modbusServer ? modbusServer->port() : 0;
}

bool WindowRemote::start(const RemoteSettings &chosen)
{
    // The old servers have to release their ports first, or listening again on the same port could
    // be refused.
    stop();
    // Set before a server listens, so that the first *IDN? already finds it.
    feed->setIdentity(identity());
    const QHostAddress host(chosen.address);
    bool ok = true;
    // Reports a refused port and makes start() return false, but does not end it: the other server
    // is still tried.
    const auto refused = [&](quint16 port, const QString &why, bool privileged) {
        QString text = tr("无法在 %1 端口 %2 上监听：%3").arg(chosen.address).arg(port).arg(why);
        if (privileged)
            text += QLatin1Char(' ') + tr("（1024 以下的端口需要 root 权限）");
        statusBar->showMessage(text);
        ok = false;
    };
    // Both come from a server's thread, through queued signals to this one; what an old
    // server sent is known by its generation.
    ++generation;
    // A copy for the handler below to capture, so that each acknowledgement carries the number of
    // the server it was written to, not the value generation has by then.
    const quint32 current = generation;
    const auto outOfDescriptors = [this](const QString &server) {
        return [this, server] { emit serverOutOfDescriptors(server); };
    };
    if (chosen.scpi) {
        scpiServer = std::make_unique<scpi::Server>(*serial);
        // Handlers are set before listen(), so they are in place for the first connection.
        scpiServer->setOutOfDescriptorsHandler(outOfDescriptors(QStringLiteral("SCPI")));
        if (!scpiServer->listen(host, quint16(chosen.scpiPort))) {
            // Error text and privilege hint are read from the server before the reset destroys it.
            refused(quint16(chosen.scpiPort), scpiServer->errorString(), scpiServer->needsPrivileges());
            scpiServer.reset();
        }
    }
    if (chosen.modbus) {
        // Fed by the window's rows: no sampling of its own.
        modbusServer = std::make_unique<remote::ModbusServer>(nullptr);
        modbusServer->setReadOnly(chosen.modbusReadOnly);
        modbusServer->setOutOfDescriptorsHandler(outOfDescriptors(QStringLiteral("Modbus TCP")));
        // What the window has recorded so far; nothing of it waits for an acknowledgement.
        modbusServer->publishResult(lastResultCode, results);
        modbusServer->publishPart(lastPartCode, parts);
        modbusServer->publishAlarms(unacknowledgedAlarms, lastAlarmRule);
        modbusServer->setAcknowledged(results);
        // Starts level with the counter: with 12 results recorded, 12 counts as acknowledged, and
        // a hold can begin with result 13.
        acknowledged = results;
        modbusServer->setAcknowledgedHandler([this, current](std::uint32_t counter) {
            emit acknowledgementWritten(current, counter);
        });
        if (!modbusServer->listen(host, quint16(chosen.modbusPort))) {
            refused(quint16(chosen.modbusPort), modbusServer->errorString(), modbusServer->needsPrivileges());
            modbusServer.reset();
        }
    }
    // Holds only with a Modbus server that is listening and accepts writes; without one no
    // acknowledgement could arrive and the inspection window would wait without end.
    holding = chosen.holdUntilAcknowledged && modbusServer && !chosen.modbusReadOnly;
    showMarks();
    refreshHold();
    return ok;
}

// Also lifts a hold in force: with holding false, refreshHold() sends an empty reason, so the
// inspection window does not wait for a server that is gone.
void WindowRemote::stop()
{
    stopServers();
    holding = false;
    showMarks();
    refreshHold();
}

void WindowRemote::takeAcknowledgement(quint32 serverGeneration, quint32 counter)
{
    if (serverGeneration != generation)
        return; // written to a server that has since been replaced
    // Whatever the client wrote is taken over. With 12 results recorded, writing 11 keeps the hold
    // and writing 12 lifts it.
    acknowledged = counter;
    refreshHold();
}

void WindowRemote::refreshHold()
{
    // Tested for inequality, not order, so the counter's wrapping round needs no special case.
    const QString why = holding && acknowledged != results
            ? tr("等待 PLC 确认结果 %1（保持寄存器 105-106）").arg(results)
            : QString();
    // Signals changes only. The result number is part of the text, so a further result during a
    // hold is announced anew; an empty text lifts the hold.
    if (why != holdText) {
        holdText = why;
        emit holdNextPart(why);
    }
}

void WindowRemote::stopServers()
{
    // Has to come before the resets: otherwise a server could be taken down while one of its calls
    // sits in sample() for up to NextRowWait.
    feed->interrupt(); // a READ? waiting for the next row ends now
    scpiServer.reset();
    modbusServer.reset();
}

void WindowRemote::showMarks()
{
    // The protocol and the port: the same in both languages.
    scpiMark->setText(QStringLiteral("SCPI :%1").arg(scpiPort()));
    scpiMark->setVisible(scpiServer != nullptr);
    modbusMark->setText(QStringLiteral("Modbus :%1").arg(modbusPort()));
    modbusMark->setVisible(modbusServer != nullptr);
}

void WindowRemote::liveRow(const LiveRow &row)
{
    const remote::Sample sample = sampleOf(row);
    // Fetched again with the rows, because the instrument may have been connected or changed since
    // start(); done before push(), so that it is current when the reading goes out.
    if (scpiServer)
        feed->setIdentity(identity());
    // Fed without an SCPI server too, so that one started later finds the feed up to date.
    feed->push(sample);
    if (modbusServer)
        modbusServer->publish(sample);
}

void WindowRemote::storedRecords(const QVector<protocol::StoredRecord> &records)
{
    // Built in a local list and moved in at the end, which keeps the mutex free during the
    // conversion.
    std::vector<remote::Sample> samples;
    for (const protocol::StoredRecord &record : records) {
        remote::Sample s;
        if (record.value.overload) {
            s.kind = remote::Sample::Kind::Overload;
        } else {
            // A stored record is a value unless it is an overload; Invalid is not used here, and
            // the range fields keep their defaults.
            s.kind = remote::Sample::Kind::Value;
            s.ohms = protocol::ohmsValue(record.value);
        }
        samples.push_back(s);
    }
    feed->setStored(std::move(samples));
}

void WindowRemote::storedEmptied()
{
    feed->setStored({});
}

void WindowRemote::result(const results::Row &row)
{
    // The registers hold the verdicts the window gave (under a plan a point's after its
    // zero and temperature correction), never judged again here: a part's row goes to
    // the part register, every other row to the result register.
    if (row.kind == results::Kind::Part) {
        // Parts have a counter of their own and return before refreshHold(): a part's row needs no
        // acknowledgement and starts no hold.
        ++parts;
        lastPartCode = remote::ModbusServer::partCode(row.verdict);
        if (modbusServer)
            modbusServer->publishPart(lastPartCode, parts);
        return;
    }
    // Counted with no Modbus server as well, so that one started later publishes the current
    // number and verdict.
    ++results;
    lastResultCode = remote::ModbusServer::resultCode(row.verdict);
    if (modbusServer)
        modbusServer->publishResult(lastResultCode, results);
    // With 12 acknowledged and results now 13, this starts the hold within the same call that
    // recorded the result, before the next part can begin.
    refreshHold();
}

void WindowRemote::alarms(int unacknowledged, int lastRule)
{
    // Kept for start(), which publishes them to a server started after the alarm.
    unacknowledgedAlarms = unacknowledged;
    lastAlarmRule = lastRule;
    if (modbusServer)
        modbusServer->publishAlarms(unacknowledged, lastRule);
}

void WindowRemote::setSampling(bool sampling)
{
    feed->setSampling(sampling);
}

void WindowRemote::openDialog()
{
    RemoteDialog dialog(window);
    dialog.setSettings(storedSettings());
    // Cancelling leaves the servers and their connections untouched, while accepting restarts
    // both, even with unchanged settings.
    if (dialog.exec() == QDialog::Accepted)
        configure(dialog.settings());
}

void WindowRemote::retranslate()
{
    remoteAct->setText(tr("远程控制..."));
}

bool WindowRemote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange) {
        retranslate();
        holdText.clear(); // said again in the new language
        // If nothing is held, the new reason is empty like the cleared text, and no signal goes
        // out.
        refreshHold();
    }
    return QObject::eventFilter(watched, event);
}
