// The window's publishing: Tools → Publish... stores the broker URL, the session log's
// rows and the inspection window's results reach a real broker (Debian's mosquitto on
// loopback) with their files' fields, and the status bar's mark says connected, queued
// or failed, in both languages. The broker password is kept in a keyring (here a fake
// one, or none at all), never in the settings file.

#include "app/mainwindow.h"
#include "app/passwordstore.h"
#include "app/publishdialog.h"
#include "app/sessionlog.h"
#include "app/windowpublisher.h"
#include "device/storedrecord.h"
#include "inspection/inspectionwindow.h"
#include "plan/testplan.h"
#include "sim/probescenario.h"
#include "mqttbroker.h"
#include "testsupport.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

#include <atomic>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mqtttest;

namespace {

// The desktop's keyring as the window sees it: answers later, on the event loop; or
// no keyring at all, as on a machine without a Secret Service.
class FakeKeyring : public PasswordStore
{
public:
    // Looked at when an answer is due, not when the call is made. The test sets it before the
    // first run and leaves it alone after that.
    bool available = true;
    // Passwords by key. The test holds the same store as the windows, so it can look in here
    // directly, and what one run writes is there for the next.
    QHash<QString, QString> entries;

    // The zero timer makes the answer arrive only once control is back in the event loop, so
    // callers have to cope with a time in which nothing is known yet. If the context is destroyed
    // first, Qt drops the call and no answer comes. The lambda holds a bare pointer to the store,
    // which therefore has to outlive the pending call.
    void read(const QString &key, QObject *context, Answer answer) override
    {
        QTimer::singleShot(0, context, [this, key, answer] {
            if (!available)
                answer(Outcome::NoKeyring, QString(), QStringLiteral("no Secret Service"));
            else if (entries.contains(key))
                answer(Outcome::Done, entries.value(key), QString());
            else
                answer(Outcome::NotFound, QString(), QString());
        });
    }
    // Answers through the event loop in the same way as read(). Without a keyring nothing is
    // stored, and the caller learns it from the outcome alone.
    void write(const QString &key, const QString &password, QObject *context, Answer answer) override
    {
        QTimer::singleShot(0, context, [this, key, password, answer] {
            if (!available) {
                answer(Outcome::NoKeyring, QString(), QStringLiteral("no Secret Service"));
                return;
            }
            // An empty password deletes the entry, so a later read() of that key answers NotFound
            // instead of Done with an empty string.
            if (password.isEmpty())
                entries.remove(key);
            else
                entries.insert(key, password);
            answer(Outcome::Done, QString(), QString());
        });
    }
};

// The main window once its start-up switch to English has been handled: the switch is
// a language change the event loop delivers, waited for by what it changes.
bool inEnglish(MainWindow &window)
{
    QAction *publish = window.findChild<QAction *>(QStringLiteral("publishAct"));
    return QTest::qWaitFor([publish] { return publish && publish->text() == QStringLiteral("Publish..."); }, 10000);
}

// One run of the window's publishing: a bare main window with its Tools menu.
struct PublishingRun {
    // The window and the menu have to stay declared above the publisher: members are initialised
    // in this order, and the publisher's constructor is given pointers to both.
    QMainWindow window;
    QMenu tools;
    WindowPublisher *publisher;
    // The keyring is shared, so two runs built from the same pointer see the same entries, as two
    // starts of the program on one desktop would. statusBar() creates the bar on this first call,
    // since a bare QMainWindow has none.
    explicit PublishingRun(std::shared_ptr<PasswordStore> keyring)
        : publisher(new WindowPublisher(&window, &tools, window.statusBar(), nullptr, {}, false, std::move(keyring)))
    {
    }
    // Found by object name at each call; a null pointer if the publisher has put no such label
    // into the window.
    QLabel *mark() { return window.findChild<QLabel *>(QStringLiteral("publishStatus")); }
};

} // namespace

class TestPublishWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sessionLogRowsArrive();
    void inspectionResultsArrive();
    void controlChartAlarmsArrive();
    void markSaysWhy_data();
    void markSaysWhy();
    void dialogRefusesWhatCannotWork_data();
    void dialogRefusesWhatCannotWork();
    void dialogWarnsOfAPasswordInTheClear_data();
    void dialogWarnsOfAPasswordInTheClear();
    void publishingWarnsOfAPasswordInTheClear_data();
    void publishingWarnsOfAPasswordInTheClear();
    void passwordInTheKeyringOrForThisRunOnly_data();
    void passwordInTheKeyringOrForThisRunOnly();

private:
    // Lives as long as the test object, so the path placed in the environment stays valid for all
    // tests; the folder is deleted with it.
    QTemporaryDir config;
};

// The variable has to be set before the first QSettings is made, because Qt works out the user's
// settings path once and keeps it.
void TestPublishWindow::initTestCase()
{
    // The stored URL goes to a folder of this test, never the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // A value inherited from the shell would otherwise reach the windows under test and could
    // change how they log in.
    qunsetenv(PasswordVariable);
    testsupport::configureOnce();
}

void TestPublishWindow::cleanup()
{
    // Without this a URL stored by one test or row would be picked up by the next window, and the
    // check that a fresh window shows no mark would fail.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).clear();
}

void TestPublishWindow::sessionLogRowsArrive()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench-7")));
    sim::SimInstrument::instance().reset();
    sim::SimInstrument::instance().setTimeScale(0.02);

    MainWindow window;
    QVERIFY(inEnglish(window));
    auto *toolsMenu = testsupport::widget<QMenu>(window, "toolsMenu");
    auto *publishAct = testsupport::widget<QAction>(window, "publishAct");
    QVERIFY(toolsMenu->actions().contains(publishAct));
    QCOMPARE(publishAct->text(), QStringLiteral("Publish..."));
    auto *mark = testsupport::widget<QLabel>(window, "publishStatus");
    QVERIFY(mark->isHidden()); // nothing set: nothing shown

    // Tools → Publish..., the URL typed into the dialog.
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/bench-7").arg(broker.port);
    testsupport::ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        auto *dialog = qobject_cast<PublishDialog *>(modal);
        if (!dialog)
            return;
        dialog->findChild<QLineEdit *>(QStringLiteral("publishUrlEdit"))->setText(url);
        dialog->accept();
    };
    publishAct->trigger();
    QCOMPARE(WindowPublisher::storedUrl(), url);
    QTRY_COMPARE_WITH_TIMEOUT(mark->text(), QStringLiteral("MQTT: connected"), 10000);
    QVERIFY(mark->isVisible() || !window.isVisible());

    testsupport::widget<QSpinBox>(window, "spinBox")->setValue(100);
    QTest::mouseClick(testsupport::widget<QPushButton>(window, "readbackBtn"), Qt::LeftButton);
    QList<int> five{1, 2, 3, 4, 5};
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.numbers().mid(0, 5) == five, 20000);

    // The same fields as the session log's file.
    auto *log = window.findChild<SessionLog *>(QStringLiteral("sessionLog"));
    QFile file(log->liveFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.readLine();
    const QList<Subscription::Message> readings = subscriber.of(QStringLiteral("reading"));
    for (int n = 0; n < 5; ++n) {
        const QStringList fields = QString::fromUtf8(file.readLine().trimmed()).split(QLatin1Char(','));
        const QJsonObject json = readings.at(n).json;
        QCOMPARE(json.value(QStringLiteral("number")).toInt(), n + 1);
        QCOMPARE(json.value(QStringLiteral("time")).toString(), fields.at(1));
        QCOMPARE(json.value(QStringLiteral("mode")).toString(), fields.at(2));
        QCOMPARE(json.value(QStringLiteral("range")).toString(), fields.at(3));
        QCOMPARE(json.value(QStringLiteral("reading")).toString(), fields.at(4));
        QVERIFY2(readings.at(n).payload.contains("\"ohms\":" + fields.at(5).toUtf8() + ","),
                 readings.at(n).payload.constData());
        // The instrument by its serial number; the window of the real build marks nothing.
        QCOMPARE(json.value(QStringLiteral("instrument")).toString(), QStringLiteral("SN SIM-0001 (/dev/hidraw60)"));
        QVERIFY(!json.contains(QStringLiteral("simulated")));
    }
    QCOMPARE(subscriber.of(QStringLiteral("status")).first().json.value(QStringLiteral("state")).toString(),
             QStringLiteral("online"));
}

void TestPublishWindow::inspectionResultsArrive()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench-8")));
    QTemporaryDir dataHome; // the results folder
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // Probes in the air until the part is scanned, then on a steady 12.345 mΩ.
    auto touching = std::make_shared<std::atomic<bool>>(false);
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setTimeScale(0.02);
    instrument.setReadingGenerator([touching] {
        return *touching ? sim::SimInstrument::encodeReading(12345, 4, 3, 1)
                         : sim::SimInstrument::encodeReading(11000, 1, 3, 1);
    });

    // Keys typed here come at once, not at a person's pace: no scan catching.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);
    MainWindow window;
    QVERIFY(inEnglish(window));
    window.findChild<WindowPublisher *>(QStringLiteral("windowPublisher"))
            ->configure(QStringLiteral("mqtt://127.0.0.1:%1/bench-8").arg(broker.port), QString());
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::widget<QLabel>(window, "publishStatus")->text(),
                              QStringLiteral("MQTT: connected"), 10000);
    testsupport::widget<QSpinBox>(window, "spinBox")->setValue(100);
    QTest::mouseClick(testsupport::widget<QPushButton>(window, "readbackBtn"), Qt::LeftButton);
    // A reading first: the part is scanned with the probes known to be in the air.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::tableModel(window, "tableView")->rowCount() > 0, 20000);

    auto *inspection = testsupport::widget<InspectionWindow>(window, "inspectionWindow");
    for (const auto &[name, limit] : {std::pair<const char *, const char *>{"inspLowEdit", "12.0m"},
                                      std::pair<const char *, const char *>{"inspHighEdit", "12.4m"}}) {
        auto *edit = inspection->findChild<QLineEdit *>(QString::fromLatin1(name));
        QTest::keyClicks(edit, QString::fromLatin1(limit));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    auto *dut = inspection->findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    QTest::keyClicks(dut, QStringLiteral("A-7"));
    QTest::keyClick(dut, Qt::Key_Return);
    QCOMPARE(inspection->currentPart(), QStringLiteral("A-7"));
    *touching = true;
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), 1, 20000);

    // The row of the results file, every column once, the figures as numbers.
    const Subscription::Message message = subscriber.of(QStringLiteral("result")).first();
    const QDir folder(dataHome.filePath(QStringLiteral("micro-ohm-meter/results")));
    const QStringList files = folder.entryList({QStringLiteral("results_*.csv")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QStringList columns, fields;
    QVERIFY(firstRow(folder.filePath(files.first()), columns, fields));
    const QString difference = rowDifference(message, columns, fields, 1); // and the host
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(message.json.value(QStringLiteral("dut")).toString(), QStringLiteral("A-7"));
    QCOMPARE(message.json.value(QStringLiteral("reading")).toString(), QStringLiteral("12.345mΩ"));
    QCOMPARE(message.json.value(QStringLiteral("ohms")).toDouble(), 0.012345);
    QCOMPARE(message.json.value(QStringLiteral("verdict")).toString(), QStringLiteral("PASS"));
    QCOMPARE(message.json.value(QStringLiteral("low_ohms")).toDouble(), 0.012);
    qputenv("XDG_DATA_HOME", savedDataHome);
}

// The inspection window's control-chart alarms and their acknowledgements go to
// TOPIC/alarm from the alarm journal beside the results file: under the example plan and
// the simulated electrode wear, J1 signals WE3 and WE4 at the 33rd part (tst_spcwindow).
void TestPublishWindow::controlChartAlarmsArrive()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench-7")));
    QTemporaryDir dataHome; // the results folder
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QDir plans(plans::defaultPlansFolder());
    QVERIFY(plans.removeRecursively() || !plans.exists());
    QVERIFY(QDir().mkpath(plans.path()));
    QVERIFY(QFile::copy(QStringLiteral(":/plans/example.json"), plans.filePath(QStringLiteral("example.json"))));
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);

    MainWindow window;
    QVERIFY(inEnglish(window));
    window.findChild<WindowPublisher *>(QStringLiteral("windowPublisher"))
            ->configure(QStringLiteral("mqtt://127.0.0.1:%1/bench-7").arg(broker.port), QString());
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::widget<QLabel>(window, "publishStatus")->text(),
                              QStringLiteral("MQTT: connected"), 10000);
    auto *inspection = testsupport::widget<InspectionWindow>(window, "inspectionWindow");
    inspection->findChild<QLineEdit *>(QStringLiteral("operatorEdit"))->setText(QStringLiteral("Ann"));
    inspection->setSampling(true);
    auto *dut = inspection->findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    QDateTime clock = QDateTime::currentDateTime();
    for (int part = 0; part < 33; ++part) {
        dut->setText(QStringLiteral("EX-%1").arg(part + 1, 4, 10, QLatin1Char('0')));
        QTest::keyClick(dut, Qt::Key_Return);
        const std::uint64_t first = std::uint64_t(part) * sim::ElectrodeWear::partLength();
        for (std::uint64_t i = first; i < first + sim::ElectrodeWear::partLength(); ++i) {
            const sim::ReadingCode code = sim::ElectrodeWear::reading(i);
            inspection->addLiveReading(clock = clock.addMSecs(500),
                                       protocol::liveShownValue(protocol::decodeReading(code.data())));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("alarm")).size(), 2, 20000);
    QCOMPARE(subscriber.of(QStringLiteral("alarm")).at(0).json.value(QStringLiteral("rule")).toString(), QStringLiteral("WE3"));
    QCOMPARE(subscriber.of(QStringLiteral("alarm")).at(1).json.value(QStringLiteral("rule")).toString(), QStringLiteral("WE4"));
    QCOMPARE(subscriber.of(QStringLiteral("alarm")).at(1).json.value(QStringLiteral("kind")).toString(), QStringLiteral("alarm"));
    // A window on the real instrument: not marked simulated (the simulated logger's are: tst_publish).
    QVERIFY(!subscriber.of(QStringLiteral("alarm")).at(1).json.contains(QStringLiteral("simulated")));

    // The acknowledgements are ack rows of the results file: they go with its other rows,
    // to TOPIC/result, the alarm topic keeps the alarms.
    // Every row written so far has arrived first (the header is no message).
    QFile written(inspection->resultsFilePath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const int results = written.readAll().count('\n') - 1;
    written.close();
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), results, 20000);
    auto *name = inspection->findChild<QLineEdit *>(QStringLiteral("spcAckNameEdit"));
    name->setText(QStringLiteral("Li Wei"));
    inspection->findChild<QPushButton *>(QStringLiteral("spcAckButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), results + 2, 20000);
    const QJsonObject ack = subscriber.of(QStringLiteral("result")).at(results).json;
    QCOMPARE(ack.value(QStringLiteral("kind")).toString(), QStringLiteral("ack"));
    QCOMPARE(ack.value(QStringLiteral("operator")).toString(), QStringLiteral("Li Wei"));
    QCOMPARE(ack.value(QStringLiteral("point")).toString(), QStringLiteral("J1"));
    QVERIFY2(ack.value(QStringLiteral("reading")).toString().startsWith(QStringLiteral("WE3 ")),
             qPrintable(ack.value(QStringLiteral("reading")).toString()));
    QCOMPARE(subscriber.of(QStringLiteral("result")).at(results + 1).json.value(QStringLiteral("reading")).toString().left(4),
             QStringLiteral("WE4 "));
    QCOMPARE(subscriber.of(QStringLiteral("alarm")).size(), 2);
    qputenv("XDG_DATA_HOME", savedDataHome);
}

void TestPublishWindow::markSaysWhy_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("start"); // of the mark's text

    // The text stops before the port, which is picked afresh for each run. Only the words around
    // the reason are translated, with full-width colons in Chinese; the reason itself stays
    // English.
    QTest::newRow("English") << true << "MQTT: failed: cannot connect to 127.0.0.1:";
    QTest::newRow("Chinese") << false << "MQTT：失败：cannot connect to 127.0.0.1:";
}

void TestPublishWindow::markSaysWhy()
{
    QFETCH(bool, english);
    QFETCH(QString, start);
    MainWindow window;
    QVERIFY(inEnglish(window));
    auto *publishAct = testsupport::widget<QAction>(window, "publishAct");
    if (!english) {
        testsupport::widget<QAction>(window, "ChineseAct")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(publishAct->text(), QStringLiteral("发布..."), 10000);
    }
    auto *publisher = window.findChild<WindowPublisher *>(QStringLiteral("windowPublisher"));
    auto *mark = testsupport::widget<QLabel>(window, "publishStatus");
    // Nothing listens there, and nothing else can take the port meanwhile.
    RefusingPort refusing;
    QVERIFY(refusing.port > 0);
    publisher->configure(QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(refusing.port), QString());
    QTRY_VERIFY_WITH_TIMEOUT(mark->text().startsWith(start), 10000);
    QVERIFY2(mark->toolTip().contains(QStringLiteral("Connection refused")), qPrintable(mark->toolTip()));
    QCOMPARE(publishAct->text(), english ? QStringLiteral("Publish...") : QStringLiteral("发布..."));
    // Off again: no mark.
    publisher->configure(QString(), QString());
    QVERIFY(mark->isHidden());
    QVERIFY(!publisher->isPublishing());
}

void TestPublishWindow::dialogRefusesWhatCannotWork_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::addColumn<QString>("password");

    QTest::newRow("none: publishing off") << "" << "" << "" << "";
    QTest::newRow("plain") << "mqtt://broker/plant/bench" << "" << "" << "";
    // /etc/hostname is no certificate; it merely serves as a file that can be read. Acceptance
    // here therefore says nothing about the file's content.
    QTest::newRow("tls with CA") << "mqtts://broker/b" << "/etc/hostname" << "" << "";
    // The dialog has a password field (kept in the desktop keyring): that is where it goes.
    QTest::newRow("password in URL") << "mqtt://u:p@broker/b" << ""
                                     << "地址无效：no password in the URL。密码请填在“密码”一栏" << "";
    // %3A decodes to ':', so the user name would read u:p, a password by another route.
    QTest::newRow("password as an encoded ':'") << "mqtt://u%3Ap@broker/b" << ""
                                                << "地址无效：the user name holds ':' (%3A): no password in the "
                                                   "URL。密码请填在“密码”一栏" << "";
    QTest::newRow("wildcard") << "mqtt://broker/b/#" << "" << "地址无效：the topic may not hold the wildcards + or #" << "";
    QTest::newRow("CA without TLS") << "mqtt://broker/b" << "/etc/hostname" << "CA 证书只用于 mqtts:// 地址" << "";
    QTest::newRow("CA unreadable") << "mqtts://broker/b" << "/nonexistent/ca.pem" << "无法读取 /nonexistent/ca.pem" << "";
    // This row and the next differ only in the user name, which decides whether the same password
    // is accepted.
    QTest::newRow("password with a user") << "mqtt://bench4@broker/b" << "" << "" << "s3cret";
    QTest::newRow("password without a user") << "mqtt://broker/b" << ""
                                              << "有密码时地址中需要用户名（mqtt://用户名@服务器/主题）" << "s3cret";
}

void TestPublishWindow::dialogRefusesWhatCannotWork()
{
    QFETCH(QString, url);
    QFETCH(QString, caFile);
    QFETCH(QString, problem);
    QFETCH(QString, password);
    // No translator is installed here, so the expected problems are the Chinese source texts, with
    // the URL check's English reason set into them.
    PublishDialog dialog;
    dialog.setUrl(url);
    dialog.setCaFile(caFile);
    dialog.setPassword(password);
    dialog.show();
    // Called directly, so the checks have to sit in accept() and not in a button's handler. A
    // refusal returns without closing the dialog.
    dialog.accept();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("publishProblemLabel"));
    if (problem.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(label->isHidden());
    } else {
        QVERIFY(dialog.isVisible()); // still open, to be corrected
        QCOMPARE(label->text(), problem);
        QVERIFY(!label->isHidden());
    }
}

// A password that plain mqtt:// would carry unencrypted to another machine is warned
// about as it is typed, by the logger's rule, and in the language shown; it is not
// refused. No password, a broker on loopback or TLS: no warning.
void TestPublishWindow::dialogWarnsOfAPasswordInTheClear_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("chinese"); // empty: no warning
    QTest::addColumn<QString>("english");

    QTest::newRow("LAN broker") << "mqtt://bench4@192.168.1.20/b" << "s3cret"
                                << "警告：密码将以明文经网络发送给 192.168.1.20（mqtt:// 不加密）；请用 mqtts://"
                                << "Warning: the password goes to 192.168.1.20 over the network in the clear "
                                   "(mqtt:// is not encrypted); use mqtts://";
    QTest::newRow("broker by name") << "mqtt://bench4@broker.plant.example:1884/b" << "s3cret"
                                    << "警告：密码将以明文经网络发送给 broker.plant.example（mqtt:// 不加密）；请用 mqtts://"
                                    << "Warning: the password goes to broker.plant.example over the network in the "
                                       "clear (mqtt:// is not encrypted); use mqtts://";
    QTest::newRow("no password") << "mqtt://bench4@192.168.1.20/b" << "" << "" << "";
    QTest::newRow("loopback") << "mqtt://bench4@127.0.0.1/b" << "s3cret" << "" << "";
    QTest::newRow("TLS") << "mqtts://bench4@192.168.1.20/b" << "s3cret" << "" << "";
}

void TestPublishWindow::dialogWarnsOfAPasswordInTheClear()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    PublishDialog dialog;
    dialog.show();
    auto *warning = dialog.findChild<QLabel *>(QStringLiteral("publishClearPasswordLabel"));
    QVERIFY(warning);
    dialog.findChild<QLineEdit *>(QStringLiteral("publishUrlEdit"))->setText(url);
    QVERIFY(warning->isHidden()); // no password typed yet
    dialog.findChild<QLineEdit *>(QStringLiteral("publishPasswordEdit"))->setText(password);
    QCOMPARE(warning->isHidden(), chinese.isEmpty());
    if (!chinese.isEmpty())
        QCOMPARE(warning->text(), chinese);
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/lang_en.qm")));
        QCoreApplication::installTranslator(&translator); // the dialog's LanguageChange, posted
        if (!english.isEmpty())
            QTRY_COMPARE(warning->text(), english);
        QCOMPARE(warning->isHidden(), english.isEmpty());
        QCoreApplication::removeTranslator(&translator);
    }
    // A warning, not a refusal.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Publishing that starts with a password from the keyring, no dialog opened: the status
// bar says so once when plain mqtt:// carries it to a machine that is not this one
// (0.0.0.0 is no loopback address; nothing listens there, which matters not).
void TestPublishWindow::publishingWarnsOfAPasswordInTheClear_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password"); // in the keyring
    QTest::addColumn<QString>("message");  // the status bar's; empty: none

    QTest::newRow("another machine") << "0.0.0.0" << "s3cret"
                                     << "警告：密码将以明文经网络发送给 0.0.0.0（mqtt:// 不加密）；请用 mqtts://";
    QTest::newRow("loopback") << "127.0.0.1" << "s3cret" << "";
    QTest::newRow("no password") << "0.0.0.0" << "" << "";
}

void TestPublishWindow::publishingWarnsOfAPasswordInTheClear()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const int port = freeLoopbackPort();
    auto store = std::make_shared<FakeKeyring>();
    if (!password.isEmpty())
        store->entries.insert(QStringLiteral("mqtt://bench4@%1:%2").arg(host).arg(port), password);
    PublishingRun run(store);
    run.publisher->configure(QStringLiteral("mqtt://bench4@%1:%2/bench").arg(host).arg(port), QString());
    QTRY_VERIFY(!run.mark()->isHidden()); // started, with what the keyring gave
    QCOMPARE(run.window.statusBar()->currentMessage(), message);
}

void TestPublishWindow::passwordInTheKeyringOrForThisRunOnly_data()
{
    QTest::addColumn<bool>("keyring");
    QTest::newRow("keyring") << true;
    QTest::newRow("no keyring") << false;
}

void TestPublishWindow::passwordInTheKeyringOrForThisRunOnly()
{
    QFETCH(bool, keyring);
    // A local object: its destructor takes it out of the application again, so later windows are
    // not affected.
    QTranslator english; // the window's catalogue, which a bare main window does not install
    QVERIFY(english.load(QStringLiteral(":/lang_en.qm")));
    QCoreApplication::installTranslator(&english);
    const QString user = QStringLiteral("bench4");
    const QString password = QStringLiteral("s3cret-pw");
    MosquittoBroker broker;
    // Set up before the start, so that a login without the password is refused, which the last
    // step relies on.
    QVERIFY(broker.requirePassword(user, password));
    QVERIFY(broker.start());
    auto store = std::make_shared<FakeKeyring>();
    store->available = keyring;
    const QString url = QStringLiteral("mqtt://%1@127.0.0.1:%2/bench-9").arg(user).arg(broker.port);
    const QString key = QStringLiteral("mqtt://%1@127.0.0.1:%2").arg(user).arg(broker.port);

    // Filled while the dialog is open and checked after it has closed, because a failed check
    // inside the lambda would leave only the lambda, not the test.
    QString keyringNote, topics;
    {
        // The inner block ends the first run before the settings are read and the second run
        // begins, so nothing but the settings file and the keyring can carry over.
        PublishingRun run(store);
        testsupport::ModalAnswerer answerer;
        answerer.answer = [&](QWidget *modal) {
            auto *dialog = qobject_cast<PublishDialog *>(modal);
            if (!dialog)
                return;
            auto *note = dialog->findChild<QLabel *>(QStringLiteral("publishKeyringLabel"));
            // The keyring answers after the dialog is up.
            QTRY_VERIFY(!note->text().contains(QStringLiteral("checking")));
            keyringNote = note->text();
            dialog->findChild<QLineEdit *>(QStringLiteral("publishUrlEdit"))->setText(url);
            // Read straight after setText(), so the label has to follow the URL field at once,
            // without a turn of the event loop.
            topics = dialog->findChild<QLabel *>(QStringLiteral("publishTopicsLabel"))->text();
            dialog->findChild<QLineEdit *>(QStringLiteral("publishPasswordEdit"))->setText(password);
            dialog->accept();
        };
        // The menu was empty before the publisher got it, so its first action is the one that
        // opens the dialog.
        run.tools.actions().first()->trigger();
        QVERIFY2(keyringNote.startsWith(keyring ? QStringLiteral("The password is kept in the desktop keyring")
                                                : QStringLiteral("No desktop keyring is available")),
                 qPrintable(keyringNote));
        for (const char *topic : {"bench-9/reading", "bench-9/result", "bench-9/status"})
            QVERIFY2(topics.contains(QLatin1String(topic)), qPrintable(topics));
        // This run has the password either way.
        QTRY_COMPARE_WITH_TIMEOUT(run.mark()->text(), QStringLiteral("MQTT: connected"), 10000);
    }
    // Never in the settings file.
    QFile settingsFile(QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).fileName());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settingsText = settingsFile.readAll();
    // Shows that this is the file the URL went to; without it the next check would also pass on an
    // empty or wrong file.
    QVERIFY(settingsText.contains("bench-9"));
    QVERIFY(!settingsText.contains(password.toUtf8()));
    // value() gives an empty string for a missing key, which is what is expected when there was no
    // keyring to write to.
    QCOMPARE(store->entries.value(key), keyring ? password : QString());

    // The next run: the password from the keyring, or none (and the broker says no).
    PublishingRun next(store);
    // Nothing is configured here: the new run takes the URL from the settings and has to ask the
    // store for the password by itself.
    if (keyring)
        QTRY_COMPARE_WITH_TIMEOUT(next.mark()->text(), QStringLiteral("MQTT: connected"), 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(next.mark()->toolTip().contains(QStringLiteral("not authorised")), 10000);
}

QTEST_MAIN(TestPublishWindow)
#include "tst_publishwindow.moc"
