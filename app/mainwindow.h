#pragma once
// The program's one window: the form, the two tables, the link to the instrument, the
// two worker threads and the wiring between them.

#include <QMainWindow>
#include <QStringList>
#include <QTranslator>

#include "app/tablerows.h"
#include "device/hidhotplugwatcher.h"
#include "device/hidmetatype.h"
#include "device/instrumentidentity.h"
#include "device/instrumentlink.h"
#include "device/storedrecord.h"
#include "realtime/parserealtimedata.h"

#include <memory>
#include <vector>

class QStandardItemModel;
class QThread;
class QTimer;
class ParseReadBackData;
class ParseRealTimeData;
class SessionLog;
class TrendWindow;
class HeatRunWindow;
class InspectionWindow;
struct MainWindowForm;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Where the readings come from: the instrument through hidapi, or the simulated build's
    // instrument. The simulated build's window is marked, and so is everything it writes
    // and publishes (its records name the instrument "simulated ...").
    enum class InstrumentSource { Hardware, Simulated };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(InstrumentSource source, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Device hot-plug, delivered on the window thread by the hidraw watcher for every
    // hidraw node. Only the instrument counts: an arrival of a node whose USB device
    // has the instrument's ids runs handleDeviceArrival(), a removal of the node the
    // link opened runs handleDeviceRemoval(); anything else is ignored.
    void hidNodeAdded(const HidNode &node);
    void hidNodeRemoved(const HidNode &node);
    void handleDeviceArrival();
    void handleDeviceRemoval();

    // Appends one row to the real-time table from the three texts of a live result
    // (nothing when one of them is empty); `reading` is what the row tells the
    // additions beside the window.
    void appendRealTimeRow(const QStringList &modeTexts, const QStringList &rangeTexts,
                           const QStringList &valueTexts, const LiveReading &reading);

    // Read-only views of the link state, for whoever drives the window from outside.
    bool isConnected() const { return connected; }
    bool isSampling() const;
    hid_device *instrumentHandle() const { return hidDevice; }
    int storedRecordCount() const { return storedCount; }

signals:
    void signalArrival();
    void startRealTimeWork(hid_device *device);
    void startReadBackWork(std::vector<unsigned char> read_buf, int total_num);

    // For the additions beside the window (session log, trend window, inspection window,
    // publisher): a row is appended to the real-time table (told just before the table
    // shows it, so the session log has it on disk first); the real-time table is empty
    // again (clear, reset, arrival); the stored-record table was filled by an upload; it
    // is empty again.
    void liveRowAppended(const LiveRow &row);
    void liveTableEmptied();
    void storedRecordsShown(const QVector<protocol::StoredRecord> &records);
    void storedTableEmptied();

public slots:
    // A live result of the real-time worker; dropped when its link session has been
    // closed since the request was issued.
    void handleRealTimeFinish(quint64 session, QStringList modeTexts, QStringList rangeTexts,
                              QStringList valueTexts, LiveReading reading);
    void handleReadBackFinish(QStringList resistanceValues, bool readSuccess);
    // The worker's records as values, told just before its finish.
    void keepDecodedRecords(QVector<protocol::StoredRecord> records);

private slots:
    void on_clearAct_triggered();
    void on_closeAct_triggered();
    void on_readbackBtn_clicked();
    void on_ChineseAct_triggered();
    void on_EnglishAct_triggered();
    void readRealTimeData();
    void on_exitAct_triggered();
    void on_saveBackBtn_clicked();
    void on_saveRealBtn_clicked();
    void on_spinBox_valueChanged(int arg1);
    void on_pushButton_clicked();
    void usbChecker(quint64 session, int measurementResult, int modeRangeResult, bool nodeGone);
    void on_trendAct_triggered();
    void on_heatRunAct_triggered();
    void on_inspectAct_triggered();

protected:
    void changeEvent(QEvent *event) override;
    // The window's native messages: device arrival and removal on Windows (the
    // hot-plug watcher decides; the message is never consumed).
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    void resetWindowState();
    bool registerHidNotification();
    void transferStoredRecords();
    void exportTableToXlsx(QStandardItemModel *model);
    void showLinkDown(const QString &text);
    bool isLiveSession(quint64 session) const;
    void showOpenFailure(const InstrumentLink::Connection &connection);
    void setButtonLooks(bool startActive, bool stopActive);
    void setUpSessionLog();
    void attachTrendWindow();
    void attachHeatRunWindow();
    void attachInspectionWindow();
    void attachPublisher();
    // The simulated build: the mark in the status bar and on the inspection window.
    void markSimulated();
    // The instrument of the open session, read from its USB strings once per session:
    // the one identity the records (instrumentRecordText) and the remote servers' *IDN?
    // answer both use.
    const InstrumentIdentity &instrumentIdentity();
    QString instrumentRecordText() { return instrumentIdentity().recordText(); }
    void attachRemote();

    MainWindowForm *ui = nullptr;
    QStandardItemModel *realTimeModel = nullptr;
    QStandardItemModel *readBackModel = nullptr;
    hid_device *hidDevice = nullptr;
    bool connected = false;
    int lastIoResult = 0; // result of the latest read on the window thread: recorded, never examined
    QTranslator translator;
    QTranslator qtTranslator; // Qt's own texts (OK, Cancel, the file dialog) in Chinese
    bool qtTranslatorInstalled = false;
    QTimer *sampleTimer = nullptr;
    QThread *realTimeThread = nullptr;
    QThread *readBackThread = nullptr;
    ParseRealTimeData *realTimeParser = nullptr;
    ParseReadBackData *readBackParser = nullptr;
    int storedCount = 0;
    // The records of the upload being shown, from keepDecodedRecords.
    QVector<protocol::StoredRecord> decodedRecords;
    // The link to the instrument: device lock, open handle, sessions, live requests.
    std::unique_ptr<InstrumentLink> link;
    // Hot-plug: the HID class's device notifications on Windows (the class GUID is the
    // watcher's), libudev's hidraw subsystem on Linux (see HidHotplugWatcher).
    HidHotplugWatcher *hidWatcher = nullptr;
    // Every shown row and upload on disk as well (the Tools menu turns it off).
    SessionLog *sessionLog = nullptr;
    // Trend, statistics and limits of both tables, in a window of its own (Tools menu).
    TrendWindow *trendWindow = nullptr;
    // The heat run of a winding, in a window of its own (Tools → Temperature rise).
    HeatRunWindow *heatRunWindow = nullptr;
    // Inspection of parts by the capture rule, in a window of its own (Tools menu).
    InspectionWindow *inspectionWindow = nullptr;
    // Set by the constructor, before anything is attached.
    InstrumentSource instrumentSource = InstrumentSource::Hardware;
    // instrumentIdentity() of the session identitySession (0: not read yet or no session).
    quint64 identitySession = 0;
    bool identityRead = false;
    InstrumentIdentity identity;
};
