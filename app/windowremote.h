#pragma once
// The window serves its own instrument: Tools → Remote control... (remoteAct) turns a
// SCPI server and a Modbus TCP server on or off, stored with QSettings (group "remote").
// Both answer from what the window has, never with exchanges of their own, so the
// window's sampling goes on undisturbed: SCPI READ? (and MEAS?, INIT) answers the next
// live row of the real-time table, DATA:DATA? the stored-record table; the Modbus input
// registers hold the newest live row and the inspection window's newest result. The
// status bar shows "SCPI :5025" and "Modbus :1502" while they serve; closing the window
// stops them.

#include "app/remotedialog.h"
#include "device/storedrecord.h"
#include "remote/meter.h"

#include <QObject>
#include <QVector>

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
    // goes to the result register; a plan's part row does not (the register has no code
    // for a part's FAIL or INCOMPLETE).
    void result(const results::Row &row);
    // The inspection window's control-chart alarms: the count not acknowledged and the
    // newest rule's number, for the alarm registers (kept for a server started later).
    void alarms(int unacknowledged, int lastRule);
    void setSampling(bool sampling);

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
    std::uint32_t results = 0;
    int unacknowledgedAlarms = 0;
    int lastAlarmRule = 0;
};
