#pragma once
// The window serves its own instrument: Tools → Remote control... (remoteAct) turns a
// SCPI server and a Modbus TCP server on or off, stored with QSettings (group "remote").
// Both answer from what the window has, never with exchanges of their own, so the
// window's sampling goes on undisturbed: SCPI READ? (and MEAS?, INIT) answers the next
// live row of the real-time table, DATA:DATA? the stored-record table; the Modbus input
// registers hold the newest live row and the inspection window's newest result and part
// verdict; with the handshake on, the next part waits until the PLC has acknowledged
// the last result (holdNextPart). The
// status bar shows "SCPI :5025" and "Modbus :1502" while they serve; closing the window
// stops them.

#include "app/remotedialog.h"
#include "device/storedrecord.h"
#include "remote/meter.h"

#include <QObject>
#include <QVector>

#include <cstdint>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QStatusBar;
struct LiveRow;
namespace results {
struct Row;
}
namespace scpi {
class Server;
}
namespace remote {
class ModbusServer;
}

class WindowRemote : public QObject
{
    Q_OBJECT

public:
    // Adds remoteAct to `tools` and the marks to `statusBar`; starts serving as stored.
    // `identity` tells who answers *IDN? (called on the window thread).
    WindowRemote(QMainWindow *window, QMenu *tools, QStatusBar *statusBar, std::function<remote::Identity()> identity);
    ~WindowRemote() override; // stops serving

    static RemoteSettings storedSettings();
    // Stores `settings` and serves by them. False when a server cannot listen: it stays
    // off and the status bar says why.
    bool configure(const RemoteSettings &settings);
    // The ports served on (0: off).
    quint16 scpiPort() const;
    quint16 modbusPort() const;

public slots:
    void liveRow(const LiveRow &row);
    void storedRecords(const QVector<protocol::StoredRecord> &records);
    void storedEmptied();
    // A row of the inspection window's results: a result or a test plan's point capture
    // goes to the result register (5, counted in 6-7); a plan's part row to the part
    // register (9, counted in 10-11).
    void result(const results::Row &row);
    // The inspection window's control-chart alarms: the count not acknowledged and the
    // newest rule's number, for the alarm registers (kept for a server started later).
    void alarms(int unacknowledged, int lastRule);
    void setSampling(bool sampling);

signals:
    // With the handshake on (RemoteSettings::holdUntilAcknowledged): why the next part
    // must wait (the PLC has not acknowledged the last result), or empty once it may
    // come. Emitted when that changes.
    void holdNextPart(const QString &why);
    // From the servers' threads, received queued on the window thread: a PLC wrote the
    // acknowledged counter to the server of `generation`; a server ran out of descriptors.
    void acknowledgementWritten(quint32 generation, quint32 counter);
    void serverOutOfDescriptors(const QString &server);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class LiveFeed;
    void openDialog();
    void retranslate();
    bool start(const RemoteSettings &settings);
    void stop();
    void stopServers();
    void showMarks();
    void refreshHold();
    void takeAcknowledgement(quint32 serverGeneration, quint32 counter);

    QMainWindow *window;
    QStatusBar *statusBar;
    std::function<remote::Identity()> identity;
    QAction *remoteAct = nullptr;
    QLabel *scpiMark = nullptr;
    QLabel *modbusMark = nullptr;
    std::unique_ptr<LiveFeed> feed;
    std::unique_ptr<remote::SerialMeter> serial;
    std::unique_ptr<scpi::Server> scpiServer;
    std::unique_ptr<remote::ModbusServer> modbusServer;
    std::uint32_t results = 0;      // result rows recorded (register 6-7)
    std::uint32_t parts = 0;        // part rows recorded (register 10-11)
    int lastResultCode = 0;
    int lastPartCode = 0;
    std::uint32_t acknowledged = 0; // what the PLC wrote to 105-106
    bool holding = false;           // the handshake is on and can be served
    QString holdText;               // the last holdNextPart
    quint32 generation = 0;         // of the servers started last

    int unacknowledgedAlarms = 0;
    int lastAlarmRule = 0;
};
