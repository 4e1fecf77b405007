// The window serving its own instrument: Tools → Remote control... turns on a SCPI and
// a Modbus TCP server on free loopback ports; a client's READ? is answered with the next
// live row of the window's table (and "no sample" at once while the window does not
// sample), DATA:DATA? with the stored-record table, the Modbus input registers with the
// newest row and the inspection window's newest result (under a test plan, each point's);
// the choice is remembered, the status bar shows both ports, and closing the window stops
// both servers.

#include "app/mainwindow.h"
#include "app/remotedialog.h"
#include "app/windowremote.h"
#include "device/shownvalue.h"
#include "inspection/inspectionwindow.h"
#include "results/resultsformat.h"
#include "testsupport.h"
#include "version.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// One query over a fresh connection, the window's event loop running meanwhile.
QByteArray scpiQuery(quint16 port, const QByteArray &line)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "<no connection>";
    socket.write(line + '\n');
    if (!QTest::qWaitFor([&socket] { return socket.canReadLine(); }, 15000))
        return "<no answer>";
    return socket.readLine().trimmed();
}

// One Modbus TCP request (transaction 1, unit 1) as raw bytes on the wire; the reply's
// PDU (function code and data), empty when none came.
QByteArray modbusRequest(quint16 port, const QByteArray &pdu)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray header = QByteArray::fromHex("00010000");
    header.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF)).append(char(1));
    socket.write(header + pdu);
    QByteArray reply;
    const auto whole = [&] {
        return reply.size() >= 6 && reply.size() >= 6 + ((quint8(reply[4]) << 8) | quint8(reply[5]));
    };
    const bool came = QTest::qWaitFor([&] {
        reply += socket.readAll();
        return whole();
    }, 5000);
    return came && reply.size() > 7 ? reply.mid(7) : QByteArray();
}

// Input registers 0..count-1 by function 04 (0..11 unless asked).
QVector<quint16> modbusInputs(quint16 port, int count = 12)
{
    QByteArray pdu = QByteArray::fromHex("040000");
    pdu.append(char(count >> 8)).append(char(count & 0xFF));
    const QByteArray reply = modbusRequest(port, pdu);
    if (reply.size() != 2 + 2 * count || quint8(reply[0]) != 0x04 || quint8(reply[1]) != 2 * count)
        return {};
    QVector<quint16> registers;
    for (int i = 0; i < count; ++i)
        registers.append(quint16((quint8(reply[2 + 2 * i]) << 8) | quint8(reply[3 + 2 * i])));
    return registers;
}

// The PLC's acknowledgement: `counter` into holding registers 105-106 (function 16); the
// reply's PDU.
QByteArray acknowledge(quint16 port, quint32 counter)
{
    QByteArray pdu = QByteArray::fromHex("10" "0069" "0002" "04");
    for (const int shift : {24, 16, 8, 0})
        pdu.append(char((counter >> shift) & 0xFF));
    return modbusRequest(port, pdu);
}

float floatOf(quint16 high, quint16 low)
{
    const quint32 bits = (quint32(high) << 16) | low;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class TestRemoteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesItsOwnInstrument();
    void inspectionResultRegisters_data();
    void inspectionResultRegisters();
    void planPointsReachTheResultRegister();
    void handshakeHoldsTheNextPart();
    void handshakeHoldsAScanDuringAPlan();
    void readOnlyRefusesWrites();
    void alarmRegisters();

private:
    QTemporaryDir config;
};

void TestRemoteWindow::initTestCase()
{
    // The stored choice goes to a folder of this test, never the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    testsupport::configureOnce();
}

void TestRemoteWindow::servesItsOwnInstrument()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setTimeScale(0.02);
    instrument.setReading(sim::SimInstrument::encodeReading(12345, 4, 3, 1)); // 12.345 mΩ
    instrument.setStoredRecords({sim::SimInstrument::encodeReading(12345, 4, 3, 1),
                                 sim::SimInstrument::encodeReading(11000, 1, 3, 1)}); // and OL

    auto window = std::make_unique<MainWindow>();
    QCoreApplication::processEvents(); // the start-up switch to English
    auto *remoteAct = testsupport::widget<QAction>(*window, "remoteAct");
    QVERIFY(testsupport::widget<QMenu>(*window, "toolsMenu")->actions().contains(remoteAct));
    QCOMPARE(remoteAct->text(), QStringLiteral("Remote control..."));
    testsupport::widget<QAction>(*window, "ChineseAct")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(remoteAct->text(), QStringLiteral("远程控制..."));
    testsupport::widget<QAction>(*window, "EnglishAct")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(remoteAct->text(), QStringLiteral("Remote control..."));
    auto *scpiMark = testsupport::widget<QLabel>(*window, "remoteScpiStatus");
    auto *modbusMark = testsupport::widget<QLabel>(*window, "remoteModbusStatus");
    QVERIFY(scpiMark->isHidden() && modbusMark->isHidden()); // off until chosen

    // Both on, on free ports of the loopback address, through the dialog.
    testsupport::ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        auto *dialog = qobject_cast<RemoteDialog *>(modal);
        if (!dialog)
            return;
        dialog->findChild<QCheckBox *>(QStringLiteral("remoteScpiCheck"))->setChecked(true);
        dialog->findChild<QSpinBox *>(QStringLiteral("remoteScpiPortSpin"))->setValue(0);
        dialog->findChild<QCheckBox *>(QStringLiteral("remoteModbusCheck"))->setChecked(true);
        dialog->findChild<QSpinBox *>(QStringLiteral("remoteModbusPortSpin"))->setValue(0);
        dialog->findChild<QLineEdit *>(QStringLiteral("remoteAddressEdit"))->setText(QStringLiteral("127.0.0.1"));
        dialog->accept();
    };
    remoteAct->trigger();
    auto *served = window->findChild<WindowRemote *>(QStringLiteral("windowRemote"));
    const quint16 scpiPort = served->scpiPort();
    const quint16 modbusPort = served->modbusPort();
    QVERIFY(scpiPort != 0 && modbusPort != 0);
    QCOMPARE(scpiMark->text(), QStringLiteral("SCPI :%1").arg(scpiPort));
    QCOMPARE(modbusMark->text(), QStringLiteral("Modbus :%1").arg(modbusPort));
    const RemoteSettings stored = WindowRemote::storedSettings();
    QVERIFY(stored.scpi && stored.modbus && stored.scpiPort == 0 && stored.modbusPort == 0);
    QCOMPARE(stored.address, QStringLiteral("127.0.0.1"));

    // Not sampling: READ? says "no sample" at once; the registers have none yet.
    QCOMPARE(scpiQuery(scpiPort, "READ?;SYST:ERR?"), QByteArray("+9.91000000E+37;-240,\"Hardware error\""));
    QCOMPARE(modbusInputs(modbusPort).value(2, 99), quint16(0));

    // Sampling: the stored records come with the connection, then the live rows.
    testsupport::widget<QSpinBox>(*window, "spinBox")->setValue(100);
    QTest::mouseClick(testsupport::widget<QPushButton>(*window, "readbackBtn"), Qt::LeftButton);
    QStandardItemModel *live = testsupport::tableModel(*window, "tableView");
    QStandardItemModel *records = testsupport::tableModel(*window, "backTableView");
    QTRY_VERIFY_WITH_TIMEOUT(records->rowCount() == 2 && live->rowCount() >= 1, 20000);
    QCOMPARE(scpiQuery(scpiPort, "*IDN?"),
             QByteArray("Simulated instruments,USB micro-ohmmeter (simulated),SIM-0001," OHM_VERSION));
    QCOMPARE(scpiQuery(scpiPort, "DATA:POIN?;DATA:DATA?"), QByteArray("2;+1.23450000E-02,+9.90000000E+37"));
    // READ? waits for the next row of the table; MEAS? and INIT likewise.
    const int rowsBefore = live->rowCount();
    QCOMPARE(scpiQuery(scpiPort, "READ?;MEAS:RES? DEF,DEF;INIT;FETC?"),
             QByteArray("+1.23450000E-02;+1.23450000E-02;+1.23450000E-02"));
    QVERIFY(live->rowCount() >= rowsBefore + 3);

    const QVector<quint16> registers = modbusInputs(modbusPort);
    QCOMPARE(registers.size(), 12);
    QCOMPARE(floatOf(registers[0], registers[1]), 0.012345f);
    QCOMPARE(registers[2], quint16(1));
    QVERIFY(((quint32(registers[3]) << 16) | registers[4]) >= quint32(rowsBefore));

    // Closing the window stops both servers.
    window.reset();
    for (const quint16 port : {scpiPort, modbusPort}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!socket.waitForConnected(2000));
    }
}

void TestRemoteWindow::inspectionResultRegisters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("partCode");
    QTest::addColumn<int>("partsCounted");

    const int point = int(results::Kind::Point);
    const int part = int(results::Kind::Part);
    QTest::newRow("PASS") << point << int(results::Verdict::Pass) << 1 << 1 << 0 << 0;
    QTest::newRow("FAIL-LO") << point << int(results::Verdict::FailLow) << 2 << 1 << 0 << 0;
    QTest::newRow("FAIL-HI") << point << int(results::Verdict::FailHigh) << 3 << 1 << 0 << 0;
    QTest::newRow("UNSTABLE") << point << int(results::Verdict::Unstable) << 4 << 1 << 0 << 0;
    QTest::newRow("NONE: no limits") << point << int(results::Verdict::NotJudged) << 5 << 1 << 0 << 0;
    QTest::newRow("CONDITIONAL-PASS") << point << int(results::Verdict::ConditionalPass) << 6 << 1 << 0 << 0;
    QTest::newRow("CONDITIONAL-FAIL-LO") << point << int(results::Verdict::ConditionalFailLow) << 7 << 1 << 0 << 0;
    QTest::newRow("CONDITIONAL-FAIL-HI") << point << int(results::Verdict::ConditionalFailHigh) << 8 << 1 << 0 << 0;
    // A test plan's part goes to register 9 and its counter 10-11, never to 5-7.
    QTest::newRow("part PASS") << part << int(results::Verdict::Pass) << 0 << 0 << 1 << 1;
    QTest::newRow("part FAIL") << part << int(results::Verdict::Fail) << 0 << 0 << 2 << 1;
    QTest::newRow("part INCOMPLETE") << part << int(results::Verdict::Incomplete) << 0 << 0 << 3 << 1;
}

// Register 5 holds the verdict of the newest inspection result row, 6-7 count them.
void TestRemoteWindow::inspectionResultRegisters()
{
    QFETCH(int, kind);
    QFETCH(int, verdict);
    QFETCH(int, code);
    QFETCH(int, counted);
    QFETCH(int, partCode);
    QFETCH(int, partsCounted);
    QMainWindow window;
    auto *tools = new QMenu(&window);
    WindowRemote served(&window, tools, window.statusBar(), [] { return remote::Identity(); });
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    QVERIFY(served.configure(settings));
    const auto registers = [&] {
        const QVector<quint16> inputs = modbusInputs(served.modbusPort());
        return inputs.mid(5, 3) + inputs.mid(9, 3);
    };
    QCOMPARE(registers(), (QVector<quint16>{0, 0, 0, 0, 0, 0})); // none yet

    results::Row row;
    row.kind = results::Kind(kind);
    row.verdict = results::Verdict(verdict);
    served.result(row);
    QCOMPARE(registers(), (QVector<quint16>{quint16(code), 0, quint16(counted), quint16(partCode), 0,
                                            quint16(partsCounted)}));
    served.result(row);
    QCOMPARE(registers(), (QVector<quint16>{quint16(code), 0, quint16(2 * counted), quint16(partCode), 0,
                                            quint16(2 * partsCounted)}));
    // A server started again begins with what was recorded.
    QVERIFY(served.configure(settings));
    QCOMPARE(registers(), (QVector<quint16>{quint16(code), 0, quint16(2 * counted), quint16(partCode), 0,
                                            quint16(2 * partsCounted)}));
}

// The inspection window's results reach the register through the main window, under the
// example plan (J1 11.9m-12.4m, J2 12.1m ± 2 %, J3 24.5m-25.5m, J4 8.2m ± 3 % after a
// zero of 15 μΩ): every point's capture with the verdict the window gave it, the part's
// end not at all.
void TestRemoteWindow::planPointsReachTheResultRegister()
{
    auto window = std::make_unique<MainWindow>();
    auto *served = window->findChild<WindowRemote *>(QStringLiteral("windowRemote"));
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    QVERIFY(served->configure(settings));
    const quint16 port = served->modbusPort();
    auto *inspection = window->findChild<InspectionWindow *>(QStringLiteral("inspectionWindow"));
    auto *dut = inspection->findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    dut->setText(QStringLiteral("EX-0001"));
    QTest::keyClick(dut, Qt::Key_Return);
    QCOMPARE(inspection->currentPart(), QStringLiteral("EX-0001"));

    // The probes lifted, then held on `reading`: one capture (N is 5 in the plan).
    QDateTime clock = QDateTime::currentDateTime();
    const auto touch = [&](const char *reading) {
        for (int i = 0; i < 2; ++i)
            inspection->addLiveReading(clock = clock.addMSecs(500), protocol::overloadValue());
        for (int i = 0; i < 6; ++i)
            inspection->addLiveReading(clock = clock.addMSecs(500), protocol::parseShownValue(QString::fromUtf8(reading)));
    };
    const auto resultRegisters = [&] { return modbusInputs(port).mid(5, 3); };
    touch("12.000mΩ");
    QCOMPARE(resultRegisters(), (QVector<quint16>{1, 0, 1})); // J1 PASS
    touch("12.400mΩ");
    QCOMPARE(resultRegisters(), (QVector<quint16>{3, 0, 2})); // J2 FAIL-HI
    touch("25.000mΩ");
    QCOMPARE(resultRegisters(), (QVector<quint16>{1, 0, 3})); // J3 PASS
    // J4: 8.455m is above 8.446m as read, 8.440m after the zero: PASS. The last point
    // ends the part FAIL (J2), which leaves the register on J4.
    touch("8.455mΩ");
    QCOMPARE(inspection->currentPart(), QString());
    QCOMPARE(inspection->resultsModel()->rowCount(), 5);
    QCOMPARE(inspection->resultsModel()->item(4, 5)->text(), QStringLiteral("FAIL"));
    QCOMPARE(resultRegisters(), (QVector<quint16>{1, 0, 4}));
    // The part's row: FAIL (2) in register 9, the first part in 10-11.
    QCOMPARE(modbusInputs(port).mid(9, 3), (QVector<quint16>{2, 0, 1}));
}

// With the handshake on, the next part waits until the PLC has written the result
// counter to 105-106: the status line says so, a part scanned meanwhile is armed once
// the right counter comes, and a wrong one holds it still.
void TestRemoteWindow::handshakeHoldsTheNextPart()
{
    auto window = std::make_unique<MainWindow>();
    QCoreApplication::processEvents(); // the start-up switch to English
    auto *served = window->findChild<WindowRemote *>(QStringLiteral("windowRemote"));
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    settings.holdUntilAcknowledged = true;
    QVERIFY(served->configure(settings));
    QVERIFY(WindowRemote::storedSettings().holdUntilAcknowledged);
    const quint16 port = served->modbusPort();
    auto *inspection = window->findChild<InspectionWindow *>(QStringLiteral("inspectionWindow"));
    inspection->setSampling(true);
    auto *dut = inspection->findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    auto *status = inspection->findChild<QLabel *>(QStringLiteral("inspStatusLabel"));
    const auto scan = [&](const QString &id) {
        dut->setText(id);
        QTest::keyClick(dut, Qt::Key_Return);
    };
    QDateTime clock = QDateTime::currentDateTime();
    const auto touch = [&] {
        for (int i = 0; i < 2; ++i)
            inspection->addLiveReading(clock = clock.addMSecs(500), protocol::overloadValue());
        for (int i = 0; i < 12; ++i)
            inspection->addLiveReading(clock = clock.addMSecs(500), protocol::parseShownValue(QStringLiteral("12.000mΩ")));
    };

    // Single results (a test plan chosen by an earlier test is remembered), against limits.
    inspection->findChild<QComboBox *>(QStringLiteral("planCombo"))->setCurrentIndex(0); // "No plan"
    inspection->findChild<QLineEdit *>(QStringLiteral("inspLowEdit"))->setText(QStringLiteral("11.5m"));
    inspection->findChild<QLineEdit *>(QStringLiteral("inspHighEdit"))->setText(QStringLiteral("11.9m"));
    // Nothing recorded: nothing to acknowledge.
    scan(QStringLiteral("P-1"));
    QCOMPARE(inspection->currentPart(), QStringLiteral("P-1"));
    touch();
    QCOMPARE(inspection->resultsModel()->rowCount(), 1);
    QCOMPARE(modbusInputs(port).mid(5, 3), (QVector<quint16>{3, 0, 1})); // FAIL-HI: above 11.9m
    QTRY_COMPARE(status->text(), QStringLiteral("waiting for the PLC to acknowledge result 1 (holding registers "
                                                "105-106): no next part until it is acknowledged"));

    scan(QStringLiteral("P-2"));
    QCOMPARE(inspection->currentPart(), QString());
    QCOMPARE(status->text(), QStringLiteral("waiting for the PLC to acknowledge result 1 (holding registers "
                                            "105-106): P-2 starts once it is acknowledged"));
    // A counter the PLC has not read yet (2), or an old one (0), holds the part still.
    // Its reply and then the read-back come after the server has passed it on; the
    // window has it once its queued events are delivered.
    for (const quint32 wrong : {2u, 0u}) {
        QCOMPARE(acknowledge(port, wrong), QByteArray::fromHex("10" "0069" "0002"));
        QCOMPARE(modbusRequest(port, QByteArray::fromHex("03" "0069" "0002")),
                 QByteArray::fromHex("03" "04" "0000") + char(0) + char(wrong));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(inspection->currentPart(), QString());
        QVERIFY(status->text().endsWith(QStringLiteral("P-2 starts once it is acknowledged")));
    }
    QCOMPARE(acknowledge(port, 1), QByteArray::fromHex("10" "0069" "0002"));
    QTRY_COMPARE(inspection->currentPart(), QStringLiteral("P-2"));
    QCOMPARE(modbusRequest(port, QByteArray::fromHex("03" "0069" "0002")), QByteArray::fromHex("03" "04" "0000" "0001"));

    // Off: the next part comes at once.
    settings.holdUntilAcknowledged = false;
    QVERIFY(served->configure(settings));
    touch();
    QCOMPARE(inspection->resultsModel()->rowCount(), 2);
    scan(QStringLiteral("P-3"));
    QCOMPARE(inspection->currentPart(), QStringLiteral("P-3"));
}

// Under a test plan every point is a result: a part scanned before the PLC acknowledged
// the last point waits, while the open part goes on; the acknowledgement then ends the
// open part (INCOMPLETE, as any new scan does) and starts the next.
void TestRemoteWindow::handshakeHoldsAScanDuringAPlan()
{
    auto window = std::make_unique<MainWindow>();
    QCoreApplication::processEvents(); // the start-up switch to English
    auto *served = window->findChild<WindowRemote *>(QStringLiteral("windowRemote"));
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    settings.holdUntilAcknowledged = true;
    QVERIFY(served->configure(settings));
    const quint16 port = served->modbusPort();
    auto *inspection = window->findChild<InspectionWindow *>(QStringLiteral("inspectionWindow"));
    inspection->setSampling(true);
    auto *dut = inspection->findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    auto *status = inspection->findChild<QLabel *>(QStringLiteral("inspStatusLabel"));
    dut->setText(QStringLiteral("EX-0001")); // the example plan's pattern
    QTest::keyClick(dut, Qt::Key_Return);
    QCOMPARE(inspection->currentPart(), QStringLiteral("EX-0001"));
    QDateTime clock = QDateTime::currentDateTime();
    for (int i = 0; i < 2; ++i)
        inspection->addLiveReading(clock = clock.addMSecs(500), protocol::overloadValue());
    for (int i = 0; i < 6; ++i)
        inspection->addLiveReading(clock = clock.addMSecs(500), protocol::parseShownValue(QStringLiteral("12.000mΩ")));
    QCOMPARE(inspection->resultsModel()->rowCount(), 1); // J1

    dut->setText(QStringLiteral("EX-0002"));
    QTest::keyClick(dut, Qt::Key_Return);
    QCOMPARE(inspection->currentPart(), QStringLiteral("EX-0001"));
    QCOMPARE(inspection->resultsModel()->rowCount(), 1);
    QCOMPARE(status->text(), QStringLiteral("waiting for the PLC to acknowledge result 1 (holding registers "
                                            "105-106): EX-0002 starts once it is acknowledged"));
    QCOMPARE(acknowledge(port, 1), QByteArray::fromHex("10" "0069" "0002"));
    QTRY_COMPARE(inspection->currentPart(), QStringLiteral("EX-0002"));
    QCOMPARE(inspection->resultsModel()->rowCount(), 2);
    QCOMPARE(inspection->resultsModel()->item(1, 5)->text(), QStringLiteral("INCOMPLETE"));
    QCOMPARE(modbusInputs(port).mid(9, 3), (QVector<quint16>{3, 0, 1}));
}

// Read-only: every write is refused with exception 01 and changes nothing; reads go on.
void TestRemoteWindow::readOnlyRefusesWrites()
{
    QMainWindow window;
    auto *tools = new QMenu(&window);
    WindowRemote served(&window, tools, window.statusBar(), [] { return remote::Identity(); });
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    settings.modbusReadOnly = true;
    settings.holdUntilAcknowledged = true; // cannot be served without writes: off
    QVERIFY(served.configure(settings));
    QVERIFY(WindowRemote::storedSettings().modbusReadOnly);
    QCOMPARE(modbusRequest(served.modbusPort(), QByteArray::fromHex("06" "0068" "0001")), QByteArray::fromHex("86" "01"));
    QCOMPARE(acknowledge(served.modbusPort(), 1), QByteArray::fromHex("90" "01"));
    QCOMPARE(modbusRequest(served.modbusPort(), QByteArray::fromHex("03" "0068" "0003")),
             QByteArray::fromHex("03" "06" "0000" "0000" "0000"));
    QSignalSpy held(&served, &WindowRemote::holdNextPart);
    results::Row row;
    row.verdict = results::Verdict::Pass;
    served.result(row);
    QCOMPARE(held.count(), 0);
}

// Registers 12 and 13: the control-chart alarms not acknowledged and the newest rule's
// number, also for a server started after the alarms came.
void TestRemoteWindow::alarmRegisters()
{
    QMainWindow window;
    auto *tools = new QMenu(&window);
    WindowRemote served(&window, tools, window.statusBar(), [] { return remote::Identity(); });
    served.alarms(2, 4); // two waiting, the newest WE4
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    QVERIFY(served.configure(settings));
    QCOMPARE(modbusInputs(served.modbusPort(), 14).mid(12, 2), (QVector<quint16>{2, 4}));
    served.alarms(0, 4); // acknowledged: the rule stays
    QCOMPARE(modbusInputs(served.modbusPort(), 14).mid(12, 2), (QVector<quint16>{0, 4}));
    served.alarms(70000, 20); // more than a register holds
    QCOMPARE(modbusInputs(served.modbusPort(), 14).mid(12, 2), (QVector<quint16>{65535, 20}));
    // One beyond the last register is refused as a whole (exception 02).
    QVERIFY(modbusInputs(served.modbusPort(), 15).isEmpty());
}

QTEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"
