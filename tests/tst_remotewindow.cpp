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

// Input registers 0..8 by function 04, as raw bytes on the wire.
QVector<quint16> modbusInputs(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(QByteArray::fromHex("000100000006" "01" "04" "0000" "0009"));
    QByteArray reply;
    const bool whole = QTest::qWaitFor([&] {
        reply += socket.readAll();
        return reply.size() >= 9 + 18;
    }, 5000);
    if (!whole || reply.size() != 9 + 18 || quint8(reply[7]) != 0x04 || quint8(reply[8]) != 18)
        return {};
    QVector<quint16> registers;
    for (int i = 0; i < 9; ++i)
        registers.append(quint16((quint8(reply[9 + 2 * i]) << 8) | quint8(reply[10 + 2 * i])));
    return registers;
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
    QCOMPARE(registers.size(), 9);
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

    const int point = int(results::Kind::Point);
    const int part = int(results::Kind::Part);
    QTest::newRow("PASS") << point << int(results::Verdict::Pass) << 1 << 1;
    QTest::newRow("FAIL-LO") << point << int(results::Verdict::FailLow) << 2 << 1;
    QTest::newRow("FAIL-HI") << point << int(results::Verdict::FailHigh) << 3 << 1;
    QTest::newRow("UNSTABLE") << point << int(results::Verdict::Unstable) << 4 << 1;
    QTest::newRow("NONE: no limits") << point << int(results::Verdict::NotJudged) << 5 << 1;
    // A test plan's part has no code: its row leaves the register and its counter alone.
    QTest::newRow("part PASS") << part << int(results::Verdict::Pass) << 0 << 0;
    QTest::newRow("part FAIL") << part << int(results::Verdict::Fail) << 0 << 0;
    QTest::newRow("part INCOMPLETE") << part << int(results::Verdict::Incomplete) << 0 << 0;
}

// Register 5 holds the verdict of the newest inspection result row, 6-7 count them.
void TestRemoteWindow::inspectionResultRegisters()
{
    QFETCH(int, kind);
    QFETCH(int, verdict);
    QFETCH(int, code);
    QFETCH(int, counted);
    QMainWindow window;
    auto *tools = new QMenu(&window);
    WindowRemote served(&window, tools, window.statusBar(), [] { return remote::Identity(); });
    RemoteSettings settings;
    settings.modbus = true;
    settings.modbusPort = 0;
    QVERIFY(served.configure(settings));
    QCOMPARE(modbusInputs(served.modbusPort()).mid(5, 3), (QVector<quint16>{0, 0, 0})); // none yet

    results::Row row;
    row.kind = results::Kind(kind);
    row.verdict = results::Verdict(verdict);
    served.result(row);
    QCOMPARE(modbusInputs(served.modbusPort()).mid(5, 3), (QVector<quint16>{quint16(code), 0, quint16(counted)}));
    served.result(row);
    QCOMPARE(modbusInputs(served.modbusPort()).mid(5, 3),
             (QVector<quint16>{quint16(code), 0, quint16(2 * counted)}));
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
}

QTEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"
