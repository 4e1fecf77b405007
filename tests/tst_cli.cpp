// micro-ohm-meter-cli through its real executables: argument checking and exit
// statuses, the CSV of read, log and download read back and compared value by value
// with what the window's workers make of the same reply bytes, a log ended by
// SIGINT/SIGTERM, a missing instrument, one that stops answering mid-log, and an
// output file that cannot be created. The simulated build runs the same code over the
// simulated instrument; OHM_SIM_SCENARIO scripts it.

#include "device/instrumentlink.h"
#include "device/protocol.h"
#include "device/shownvalue.h"
#include "realtime/parserealtimedata.h"
#include "sim/demoseed.h"
#include "sim/siminstrument.h"
#include "storedrecords/parsereadbackdata.h"
#include "testsupport.h"
#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using testsupport::fileBytes;

#ifdef Q_OS_WIN
const QString ProgramSuffix = QStringLiteral(".exe");
#else
const QString ProgramSuffix;
#endif
const QString CliDir = QStringLiteral(OHM_CLI_DIR);
const QString RealCli = CliDir + QStringLiteral("/micro-ohm-meter-cli") + ProgramSuffix;
const QString SimulatedCli = CliDir + QStringLiteral("/micro-ohm-meter-cli-simulated") + ProgramSuffix;

#ifdef Q_OS_WIN
// Why a path given with --device is not a node, on Windows: anything but a HID
// interface path is refused by its form (Linux looks at the file instead).
const QByteArray NotHidInterfacePath = "not a HID device interface path (\\\\?\\hid#...)";
#endif

const QByteArray LiveHeader = "number,time,mode,range,reading,ohms";
const QByteArray StoredHeader = "number,reading,ohms";

using testsupport::Run;

#ifdef Q_OS_WIN
// The node that refuses us, as this system refuses it: Windows answers an open with
// "Access is denied" (0x00000005) in hidapi's text, Linux with EACCES.
const QByteArray RefusingNode = "denied";
#else
const QByteArray RefusingNode = "refuses";
#endif

QProcessEnvironment environment(const QByteArray &scenario, const QByteArray &tz = QByteArray())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The scenarios below name the refusing node "refuses".
    QByteArray nodes = scenario;
    nodes.replace("refuses", RefusingNode);
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(nodes));
    if (!tz.isEmpty())
        env.insert(QStringLiteral("TZ"), QString::fromUtf8(tz));
    return env;
}

Run runCli(const QStringList &arguments, const QByteArray &scenario = QByteArray(),
           const QString &program = SimulatedCli, const QByteArray &tz = QByteArray())
{
    return testsupport::runProgram(program, arguments, environment(scenario, tz));
}

using testsupport::Csv;
using testsupport::parseCsv;

sim::ReadingCode readingCode(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    sim::ReadingCode code{};
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        code[std::size_t(i)] = static_cast<unsigned char>(bytes[i]);
    return code;
}

// --- The window's side, in this process, on the simulated instrument -----------------

// A live row as the window would append it: the real-time worker's texts for one
// sample, with the window's rule that a row needs all three of them.
struct WindowRow {
    bool isRow = false;
    QString mode; // auto / manual, from the worker's mode text
    QString range;
    QString reading;
    QString ohms;
};

WindowRow windowLiveRow(const sim::ReadingCode &code, unsigned char modeFlag, unsigned char rangeCode)
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setReading(code);
    instrument.setModeFlag(modeFlag);
    instrument.setRangeCode(rangeCode);
    InstrumentLink link;
    InstrumentLink::initLibrary();
    hid_device *handle = link.connect().handle;
    WindowRow row;
    ParseRealTimeData worker(link);
    QObject::connect(&worker, &ParseRealTimeData::finish,
                     [&](quint64, const QStringList &modes, const QStringList &ranges,
                         const QStringList &values, const LiveReading &reading) {
                         if (modes.isEmpty() || ranges.isEmpty() || values.isEmpty())
                             return;
                         row.isRow = true;
                         row.mode = reading.automatic ? QStringLiteral("auto") : QStringLiteral("manual");
                         row.range = ranges.first();
                         row.reading = values.first();
                         row.ohms = protocol::ohmsText(reading.value);
                     });
    link.issueLiveRequest(handle);
    worker.doRealTimeWork(handle);
    link.close(handle);
    return row;
}

// The stored-record worker's texts for the instrument as it is scripted now, or an
// empty list when the upload fails.
QStringList windowStoredTexts()
{
    InstrumentLink link;
    InstrumentLink::initLibrary();
    const InstrumentLink::Connection connection = link.connect();
    const int count = connection.storedCount;
    std::vector<unsigned char> block;
    link.readStoredBlock(connection.handle, protocol::storedReportCount(count), block);
    link.close(connection.handle);
    QStringList texts;
    ParseReadBackData worker;
    QObject::connect(&worker, &ParseReadBackData::finish, [&](const QStringList &values, bool ok) {
        texts = ok ? values : QStringList();
    });
    worker.doReadBackWork(block, count);
    return texts;
}

const QRegularExpression IsoTime(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void commandHelp_data();
    void commandHelp();
    void simulatedHandOver();
    void optionsEachCommandTakes_data();
    void optionsEachCommandTakes();
    void list_data();
    void list();
    void liveRowsMatchWindow_data();
    void liveRowsMatchWindow();
    void localTimeWithOffset_data();
    void localTimeWithOffset();
    void invalidSamplesCounted();
    void slowReplies();
    void read_data();
    void read();
    void shortReplies_data();
    void shortReplies();
    void download_data();
    void download();
    void stopSignal_data();
    void stopSignal();
    void linkLostMidLog_data();
    void linkLostMidLog();
    void reconnect_data();
    void reconnect();
    void logEndsWithItsDuration_data();
    void logEndsWithItsDuration();
    void downloadAppendsWhatIsNew_data();
    void downloadAppendsWhatIsNew();
    void downloadMarkerFollowsNoLink_data();
    void downloadMarkerFollowsNoLink();
    void noInstrument_data();
    void noInstrument();
    void permissionDenied_data();
    void permissionDenied();
    void severalNodes_data();
    void severalNodes();
    void unwritableOutput_data();
    void unwritableOutput();
    void notHidrawNode_data();
    void notHidrawNode();
    void existingOutput_data();
    void existingOutput();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void failuresInRow_data();
    void failuresInRow();
    void libraryWarnings_data();
    void libraryWarnings();
    void progressOnTerminal();
};

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the message must name

    QTest::newRow("no command") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"measure"} << "measure";
    QTest::newRow("two commands") << QStringList{"read", "log"} << "log";
    QTest::newRow("unknown option") << QStringList{"log", "--rate", "5"} << "rate";
    QTest::newRow("interval below 100") << QStringList{"log", "--interval", "99"} << "--interval";
    QTest::newRow("interval above 5000") << QStringList{"log", "--interval", "5001"} << "--interval";
    QTest::newRow("interval not a number") << QStringList{"log", "--interval", "fast"} << "fast";
    QTest::newRow("interval without value") << QStringList{"log", "--interval"} << "interval";
    QTest::newRow("count zero") << QStringList{"log", "--count", "0"} << "--count";
    QTest::newRow("duration negative") << QStringList{"log", "--duration", "-1"} << "--duration";
    QTest::newRow("count and duration") << QStringList{"log", "--count", "3", "--duration", "3"} << "--count";
    QTest::newRow("count given to read") << QStringList{"read", "--count", "3"} << "--count";
    QTest::newRow("output given to list") << QStringList{"list", "--output", "x.csv"} << "--output";
    QTest::newRow("empty output") << QStringList{"download", "--output", ""} << "--output";
    QTest::newRow("empty device") << QStringList{"read", "--device", ""} << "--device";
    // Durations and counts beyond what the clock and the row numbers hold.
    QTest::newRow("duration 1e10") << QStringList{"log", "--duration", "1e10"} << "1e10";
    QTest::newRow("duration 99999999999") << QStringList{"log", "--duration", "99999999999"} << "99999999999";
    QTest::newRow("duration 1e19") << QStringList{"log", "--duration", "1e19"} << "1e19";
    QTest::newRow("duration infinite") << QStringList{"log", "--duration", "inf"} << "inf";
    QTest::newRow("count 1000000001") << QStringList{"log", "--count", "1000000001"} << "1000000001";
    QTest::newRow("count beyond 64 bits")
        << QStringList{"log", "--count", "99999999999999999999"} << "99999999999999999999";
    QTest::newRow("interval beyond 32 bits") << QStringList{"log", "--interval", "4294967396"} << "4294967396";
    QTest::newRow("append without output") << QStringList{"log", "--append"} << "--append";
    QTest::newRow("append given to read") << QStringList{"read", "--append"} << "--append";
    QTest::newRow("all without append") << QStringList{"download", "--output", "x.csv", "--all"} << "--all needs --append";
    QTest::newRow("all given to log") << QStringList{"log", "--all"} << "--all";
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    for (const QString &program : {RealCli, SimulatedCli}) {
        const Run run = runCli(arguments, QByteArray(), program);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(QString::fromUtf8(run.err).contains(named), run.err.constData());
        QVERIFY2(run.err.contains("--help"), run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }
}

void TestCli::helpAndVersion()
{
    const Run help = runCli({"--help"}, QByteArray(), RealCli);
    QCOMPARE(help.exitCode, 0);
    for (const char *word : {"list", "read", "log", "download", "--interval", "--count", "--duration", "--output",
                             "--append", "--verbose", "--device", "--simulated", "--help-all", "Exit status"})
        QVERIFY2(help.out.contains(word), word);
    // Every exit status of a command is told, the ones beyond 9 too.
    for (const char *status : {"\n10 spc: a run rule signals", "11 capture judged CONDITIONAL-PASS",
                               "\n12 capture judged CONDITIONAL-FAIL-LO", "\n13 heatrun"})
        QVERIFY2(help.out.contains(status), help.out.constData());
    // --help advertises --help-all: it works, and shows at least the same.
    const Run helpAll = runCli({"--help-all"}, QByteArray(), RealCli);
    QCOMPARE(helpAll.exitCode, 0);
    QVERIFY2(helpAll.out.startsWith(help.out.left(help.out.indexOf("Options:"))), helpAll.out.constData());
    QVERIFY(helpAll.out.contains("--append"));
    QCOMPARE(helpAll.err, QByteArray());

    const Run version = runCli({"--version"}, QByteArray(), RealCli);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("micro-ohm-meter-cli " OHM_VERSION "\n"));
}

// "COMMAND --help" shows what the command does and the options it takes, no other.
void TestCli::commandHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said"); // a part of its summary
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    // How log and serve are stopped: signals on Linux, the console's control events on
    // Windows.
#ifdef Q_OS_WIN
    const QByteArray stopped = "until Ctrl+C, Ctrl+Break or the console is closed";
#else
    const QByteArray stopped = "until SIGINT/SIGTERM";
#endif
    QTest::newRow("log") << QStringList{"log", "--help"} << QByteArray("--duration seconds, or " + stopped)
                         << QStringList{"--count", "--duration", "--reconnect", "--interval", "--output", "--append",
                                        "--publish", "--device", "--verbose", "--simulated"}
                         << QStringList{"--port", "--dut", "--title"};
    QTest::newRow("serve") << QStringList{"serve", "--help"} << QByteArray("127.0.0.1:5025) " + stopped)
                           << QStringList{"--port", "--listen", "--modbus-port", "--max-clients", "--interval", "--device"}
                           << QStringList{"--output", "--count", "--publish"};
    QTest::newRow("capture, help first") << QStringList{"--help", "capture"} << QByteArray("by the capture rule")
                                         << QStringList{"--dut", "--low", "--high", "--samples", "--output", "--publish"}
                                         << QStringList{"--count", "--port"};
    QTest::newRow("list") << QStringList{"list", "--help"} << QByteArray("one line per instrument node")
                          << QStringList{"--device"} << QStringList{"--output", "--interval"};
    QTest::newRow("plan") << QStringList{"plan", "--help"} << QByteArray("plan check FILE")
                          << QStringList{} << QStringList{"--device", "--verbose"};
    // The report program's commands are described by the logger too.
    QTest::newRow("report") << QStringList{"report", "--help"} << QByteArray("report RESULTS.csv --output REPORT.pdf")
                            << QStringList{"--output", "--title"} << QStringList{"--device", "--interval", "--count"};
    QTest::newRow("verify") << QStringList{"verify", "--help"} << QByteArray("verify FILE...")
                            << QStringList{} << QStringList{"--device", "--output", "--title"};
}

void TestCli::commandHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    const Run run = runCli(arguments, QByteArray(), RealCli);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(run.out.startsWith("Usage: ") && run.out.contains(said), run.out.constData());
    const auto listed = [&](const QString &option) {
        return out.contains(QRegularExpression(QStringLiteral("^  ") + QRegularExpression::escape(option) + "( |$)",
                                               QRegularExpression::MultilineOption));
    };
    for (const QString &option : shown)
        QVERIFY2(listed(option), qPrintable(option));
    for (const QString &option : hidden)
        QVERIFY2(!listed(option), qPrintable(option));
    // The whole help is not there: no list of commands, no exit statuses.
    QVERIFY2(!run.out.contains("Exit status") && !run.out.contains("Commands:"), run.out.constData());
}

// The real build runs the simulated one from its own folder, and says so when it is
// not there (an installed package ships only the real one).
// Each command takes its own options and the shared ones it uses, and refuses every
// other: taken, the options get the run as far as looking for the instrument (none is
// plugged in: exit 3); refused, the run ends before with a usage error naming the
// option and the command.
void TestCli::optionsEachCommandTakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refused"); // empty: every option is taken

    const QString file = QStringLiteral("OUTPUT");
    QTest::newRow("list") << QStringList{"list", "--verbose"} << QString();
    QTest::newRow("read") << QStringList{"read", "--verbose"} << QString();
    QTest::newRow("log with a count")
            << QStringList{"log", "--interval", "200", "--count", "5", "--output", file, "--append", "--publish",
                           "mqtt://127.0.0.1:1/ohm", "--publish-drain", "1", "--reconnect", "5", "--verbose"}
            << QString();
    QTest::newRow("log with a duration") << QStringList{"log", "--duration", "2", "--reconnect"} << QString();
    QTest::newRow("download") << QStringList{"download", "--output", file, "--append"} << QString();
    QTest::newRow("serve")
            << QStringList{"serve", "--interval", "200", "--port", "0", "--listen", "127.0.0.1", "--modbus-port", "0",
                           "--max-clients", "3"}
            << QString();
    QTest::newRow("capture")
            << QStringList{"capture", "--interval", "200", "--output", file, "--dut", "A1", "--point", "J1",
                           "--operator", "Li", "--low", "1m", "--high", "2m", "--samples", "5", "--spread", "0.5",
                           "--timeout", "3", "--publish", "mqtt://127.0.0.1:1/ohm"}
            << QString();
    QTest::newRow("read refuses --interval") << QStringList{"read", "--interval", "200"} << "--interval";
    QTest::newRow("download refuses --interval") << QStringList{"download", "--interval", "200"} << "--interval";
    QTest::newRow("serve refuses --output") << QStringList{"serve", "--output", file} << "--output";
    QTest::newRow("list refuses --publish")
            << QStringList{"list", "--publish", "mqtt://127.0.0.1:1/ohm"} << "--publish";
    QTest::newRow("log refuses --dut") << QStringList{"log", "--dut", "A1"} << "--dut";
    QTest::newRow("log refuses --title") << QStringList{"log", "--title", "T"} << "--title";
    QTest::newRow("capture refuses --count") << QStringList{"capture", "--count", "3"} << "--count";
    QTest::newRow("serve refuses --reconnect") << QStringList{"serve", "--reconnect"} << "--reconnect";
    QTest::newRow("download refuses --port") << QStringList{"download", "--port", "1"} << "--port";
    QTest::newRow("plan refuses --verbose") << QStringList{"plan", "check", file, "--verbose"} << "--verbose";
}

void TestCli::optionsEachCommandTakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    arguments.replaceInStrings(QStringLiteral("OUTPUT"), dir.filePath(QStringLiteral("out.csv")));
    const Run run = runCli(arguments, QByteArray("no-device"));
    QCOMPARE(run.out, QByteArray());
    if (refused.isEmpty()) {
        QVERIFY2(run.exitCode == 3 && run.err.contains("no micro-ohmmeter"), run.err.constData());
        return;
    }
    QCOMPARE(run.exitCode, 2);
    const QString expected = QStringLiteral("option %1 does not apply to the %2 command").arg(refused, arguments.first());
    QVERIFY2(QString::fromUtf8(run.err).contains(expected), run.err.constData());
}

void TestCli::simulatedHandOver()
{
    const Run run = runCli({"list", "--simulated"}, QByteArray(), RealCli);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.contains("simulated instrument"));
    QCOMPARE(run.out, QByteArray("/dev/hidraw60: answers, 36 stored records\n"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString alone = dir.filePath(QStringLiteral("micro-ohm-meter-cli") + ProgramSuffix);
    QVERIFY(QFile::copy(RealCli, alone));
    QVERIFY(QFile::setPermissions(alone, QFile::permissions(RealCli)));
    QProcessEnvironment env = environment(QByteArray());
#ifdef Q_OS_WIN
    // Windows finds the libraries of a program in its own folder or on PATH: the copy
    // takes them from the build's folder (and still looks for the simulated build in its own).
    env.insert(QStringLiteral("PATH"), QDir::toNativeSeparators(CliDir) + QLatin1Char(';') + env.value(QStringLiteral("PATH")));
#endif
    const Run missing = testsupport::runProgram(alone, {"read", "--simulated"}, env);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("micro-ohm-meter-cli-simulated") && missing.err.contains("not installed"),
             missing.err.constData());
    QCOMPARE(missing.out, QByteArray());
}

void TestCli::list_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

#ifdef Q_OS_WIN
    // (The manual's path is written README: it depends on where the program lies.)
    const QByteArray refused = ": cannot be opened: Windows refused access (see the \u201CWindows\u201D section of README)\n";
#else
    const QByteArray refused = ": cannot be opened: permission denied (see the udev rule "
                               "70-micro-ohm-meter.rules in /usr/share/doc/micro-ohm-meter/README.md)\n";
#endif
    QTest::newRow("answers") << QByteArray() << 0
                             << QByteArray("/dev/hidraw60: answers, 36 stored records\n") << QByteArray();
    QTest::newRow("no records") << QByteArray("records=") << 0
                                << QByteArray("/dev/hidraw60: answers, 0 stored records\n") << QByteArray();
    QTest::newRow("silent") << QByteArray("silent;time-scale=0.05") << 3
                            << QByteArray("/dev/hidraw60: does not answer\n") << QByteArray();
    QTest::newRow("nothing plugged in") << QByteArray("no-device") << 3 << QByteArray()
                                        << QByteArray("no micro-ohmmeter (USB 1a86:e429) found");
    // Every node in enumeration order with its state; an answering one makes it a success.
    QTest::newRow("several nodes, the last answers")
        << QByteArray("nodes=silent,refuses,instrument;time-scale=0.05") << 0
        << QByteArray("/dev/hidraw60: does not answer\n/dev/hidraw61" + refused
                      + "/dev/hidraw62: answers, 36 stored records\n")
        << QByteArray();
    QTest::newRow("permission denied") << QByteArray("nodes=refuses") << 4 << QByteArray("/dev/hidraw60" + refused)
                                       << QByteArray();
    QTest::newRow("none answers, one refuses")
        << QByteArray("nodes=silent,refuses;time-scale=0.05") << 4
        << QByteArray("/dev/hidraw60: does not answer\n/dev/hidraw61" + refused) << QByteArray();
    QTest::newRow("only other meters' nodes")
        << QByteArray("nodes=silent,silent;time-scale=0.05") << 3
        << QByteArray("/dev/hidraw60: does not answer\n/dev/hidraw61: does not answer\n") << QByteArray();
    QTest::newRow("instrument unplugged, another node stays")
        << QByteArray("nodes=instrument,silent;no-device;time-scale=0.05") << 3
        << QByteArray("/dev/hidraw61: does not answer\n") << QByteArray();
}

void TestCli::list()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    Run run = runCli({"list"}, scenario);
    QCOMPARE(run.exitCode, exitCode);
#ifdef Q_OS_WIN
    run.out = QString::fromUtf8(run.out)
                      .replace(QRegularExpression(QStringLiteral("(section of )[^)]*\\)")), QStringLiteral("\\1README)"))
                      .toUtf8();
#endif
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), run.err.constData());
}

// Every row of a log equals the row the window makes of the same reply bytes: mode,
// range, reading and exact ohms; samples the window drops are not rows here either.
void TestCli::liveRowsMatchWindow_data()
{
    QTest::addColumn<QByteArrayList>("codes");
    QTest::addColumn<int>("modeFlag");
    QTest::addColumn<int>("rangeCode");

    const QByteArrayList codes{
        "39301202", // 123.45 in single precision: the live table rounds up to 123.5Ω
        "39302104", // 12.345 with two decimals: 12.35mΩ
        "F82A1301", // 1100.0: OL although the unit code is 3
        "D2041309", // unit code 3: no row
        "FFFF0418", // extended, 13.107kΩ
        "19003008", // 0.0025μΩ with three decimals: 0.003μΩ
        "00002202", // 0.00Ω
        "B0AD2212", // extended 110000 / 100: OL
        "D2041005", // unit code 5: no row
        "40420F04", // 16.960mΩ: trailing zero
    };
    QTest::newRow("automatic, 10mΩ") << codes << 1 << 8;
    QTest::newRow("manual, 100μΩ") << codes << 0 << 10;
    QTest::newRow("mode flag 2, no range text") << codes.mid(0, 4) << 2 << 11;
    QTest::newRow("range code 0") << codes.mid(4, 3) << 0 << 0;
}

void TestCli::liveRowsMatchWindow()
{
    QFETCH(QByteArrayList, codes);
    QFETCH(int, modeFlag);
    QFETCH(int, rangeCode);

    const QByteArray scenario = "readings=" + codes.join(',') + ";mode=" + QByteArray::number(modeFlag)
            + ";range=" + QByteArray::number(rangeCode);
    const QDateTime before = QDateTime::currentDateTime();
    const Run run = runCli({"log", "--interval", "100", "--count", QString::number(codes.size())}, scenario);
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(run.exitCode, 0);
    const Csv csv = parseCsv(run.out);
    QVERIFY(csv.complete);
    QVERIFY(!run.out.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!run.out.contains('\r'));
    QCOMPARE(csv.rows.value(0).join(QLatin1Char(',')).toUtf8(), LiveHeader);

    QList<WindowRow> expected;
    int skipped = 0;
    for (const QByteArray &code : codes) {
        const WindowRow row = windowLiveRow(readingCode(code), static_cast<unsigned char>(modeFlag),
                                            static_cast<unsigned char>(rangeCode));
        if (row.isRow)
            expected << row;
        else
            ++skipped;
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(csv.rows.size() - 1, expected.size());
    QDateTime previous = before.addMSecs(-1);
    for (int i = 0; i < expected.size(); ++i) {
        const QStringList &row = csv.rows.at(i + 1);
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.at(0), QString::number(i + 1));
        QVERIFY2(IsoTime.match(row.at(1)).hasMatch(), qPrintable(row.at(1)));
        const QDateTime time = QDateTime::fromString(row.at(1), Qt::ISODateWithMs);
        QVERIFY(time >= previous && time <= after.addMSecs(1));
        previous = time;
        QCOMPARE(row.at(2), expected.at(i).mode);
        QCOMPARE(row.at(3), expected.at(i).range);
        QCOMPARE(row.at(4), expected.at(i).reading);
        QCOMPARE(row.at(5), expected.at(i).ohms);
    }
    QVERIFY2(run.err.contains(QByteArray::number(expected.size()) + " rows written; "
                              + QByteArray::number(skipped) + " samples with an invalid reply skipped"),
             run.err.constData());
    if (codes.first() == "39301202") // one value spelled out, beside the comparison
        QCOMPARE(csv.rows.at(1).mid(4), (QStringList{QStringLiteral("123.5\u03A9"), QStringLiteral("123.5")}));
}

void TestCli::localTimeWithOffset_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("offset");
    QTest::newRow("UTC+8") << QByteArray("CST-8") << "+08:00";
    QTest::newRow("UTC-3:30") << QByteArray("NST+3:30") << "-03:30";
    QTest::newRow("UTC") << QByteArray("UTC0") << "+00:00";
}

void TestCli::localTimeWithOffset()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, offset);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Run run = runCli({"read"}, QByteArray(), SimulatedCli, tz);
    QCOMPARE(run.exitCode, 0);
    const Csv csv = parseCsv(run.out);
    QCOMPARE(csv.rows.size(), 2);
    const QString time = csv.rows.at(1).at(1);
    QVERIFY2(time.endsWith(offset), qPrintable(time));
    // The offset belongs to the local time it follows: together they name this moment.
    // Offsets of different zones differ by 15 minutes or more, so one that does not
    // belong is far outside the minute allowed for starting the program on a busy machine.
    const QDateTime parsed = QDateTime::fromString(time, Qt::ISODateWithMs);
    QVERIFY(parsed.isValid());
    QVERIFY2(parsed.toUTC().msecsTo(before) <= 0 && parsed.toUTC().msecsTo(before) > -60000, qPrintable(time));
}

// Wrong headers and readings without a unit are counted, not written, and the log goes on.
void TestCli::invalidSamplesCounted()
{
    // Of 12 samples, 3, 6, 9, 12 carry unit code 3 and 4, 8, 12 a wrong tag: 6 rows.
    const Run run = runCli({"log", "--interval", "100", "--count", "12"}, "bad-unit-every=3;bad-header-every=4");
    QCOMPARE(run.exitCode, 0);
    const Csv csv = parseCsv(run.out);
    QCOMPARE(csv.rows.size(), 1 + 6);
    for (int i = 1; i < csv.rows.size(); ++i) {
        QCOMPARE(csv.rows.at(i).at(0), QString::number(i));
        QVERIFY(csv.rows.at(i).at(4).endsWith(QStringLiteral("m\u03A9")));
    }
    QVERIFY2(run.err.contains("6 rows written; 6 samples with an invalid reply skipped"), run.err.constData());
}

// Replies that take 250 ms at a 100 ms interval: each sample is taken right after the
// previous one, the grid points that passed meanwhile are skipped and reported.
void TestCli::slowReplies()
{
    const Run run = runCli({"log", "--interval", "100", "--count", "4"}, "reply-delay=250");
    QCOMPARE(run.exitCode, 0);
    const Csv csv = parseCsv(run.out);
    QCOMPARE(csv.rows.size(), 1 + 4);
    for (int i = 2; i < csv.rows.size(); ++i) {
        const qint64 gap = QDateTime::fromString(csv.rows.at(i - 1).at(1), Qt::ISODateWithMs)
                                   .msecsTo(QDateTime::fromString(csv.rows.at(i).at(1), Qt::ISODateWithMs));
        QVERIFY2(gap >= 240, qPrintable(QString::number(gap))); // never a burst
    }
    const QRegularExpressionMatch skipped =
            QRegularExpression(QStringLiteral("(\\d+) sample times passed")).match(QString::fromUtf8(run.err));
    QVERIFY2(skipped.hasMatch(), run.err.constData());
    QVERIFY(skipped.captured(1).toInt() >= 3);
}

void TestCli::read_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("code"); // the reading the window compares, or empty
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("a reading") << QByteArray("readings=39302104;mode=0;range=9") << 0 << QByteArray("39302104")
                               << QByteArray();
    QTest::newRow("overload") << QByteArray("readings=F82A1301;mode=0;range=9") << 0 << QByteArray("F82A1301")
                              << QByteArray();
    QTest::newRow("no unit") << QByteArray("readings=D2041309") << 1 << QByteArray() << QByteArray("not valid");
    QTest::newRow("wrong header") << QByteArray("bad-header-every=1") << 1 << QByteArray()
                                  << QByteArray("not valid");
    QTest::newRow("no reply to the sample") << QByteArray("stop-after=0;time-scale=0.05") << 5 << QByteArray()
                                            << QByteArray("link lost");
    QTest::newRow("the read fails") << QByteArray("read-errors-after=0") << 1 << QByteArray()
                                    << QByteArray("reading the instrument's reply failed, no reading");
    // A failed read and a read that timed out in one sample: the link is lost, as in the window.
    QTest::newRow("the read fails, the other times out")
        << QByteArray("read-errors-after=0;mode-range-silent;time-scale=0.05") << 5 << QByteArray()
        << QByteArray("link lost");
}

void TestCli::read()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, err);
    const Run run = runCli({"read"}, scenario);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    if (code.isEmpty()) {
        QCOMPARE(run.out, QByteArray());
        return;
    }
    const Csv csv = parseCsv(run.out);
    QVERIFY(csv.complete);
    QCOMPARE(csv.rows.size(), 2);
    QCOMPARE(csv.rows.at(0).join(QLatin1Char(',')).toUtf8(), LiveHeader);
    const WindowRow window = windowLiveRow(readingCode(code), 0, 9);
    QVERIFY(window.isRow);
    QCOMPARE(csv.rows.at(1).mid(2),
             (QStringList{window.mode, window.range, window.reading, window.ohms}));
}

// A reply cut short is never a row: every reply kind, every length from one byte to
// one short of what its decoding looks at. The instrument sends 123.5Ω (39 30 12 02);
// the zeros behind a measurement cut after byte 7 would read 1234.500μΩ.
void TestCli::shortReplies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    const QStringList read{QStringLiteral("read")};
    const QStringList download{QStringLiteral("download")};
    // Measurement: sync 1, tag 5, reading 6-9; mode/range: 1, 5-8; status: 1, 5, 7-8.
    for (int n = 1; n <= 9; ++n)
        QTest::addRow("measurement, %d bytes", n) << QByteArray("measurement") << read << n << 1
                                                  << QByteArray("not valid");
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("mode/range, %d bytes", n) << QByteArray("mode-range") << read << n << 1
                                                 << QByteArray("not valid");
    // A status reply cut short is no answer: no instrument to read from.
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("status, %d bytes", n) << QByteArray("status") << read << n << 3
                                             << QByteArray("answer");
    // The demo's 36 records need three reports; the first one is cut.
    for (int n = 1; n <= 63; ++n)
        QTest::addRow("stored-record report, %d bytes", n) << QByteArray("upload") << download << n << 5
                                                           << QByteArray("link lost");
}

void TestCli::shortReplies()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, arguments);
    QFETCH(int, delivered);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);

    const Run run = runCli(arguments,
                           "readings=39301202;mode=1;range=8;time-scale=0.05;cut-short=" + command + ':'
                                   + QByteArray::number(delivered));
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    QCOMPARE(run.out, QByteArray()); // not one row, not even a header
}

// The stored records equal the stored-record worker's texts for the same block.
void TestCli::download_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QStringList>("ohms"); // the file's ohms, written out; empty: not pinned

    // 30 records, so that the last one straddles two reports; every unit and decimals code.
    QByteArray thirty = "records=";
    const int units[] = {0, 1, 2, 4};
    for (int k = 0; k < 30; ++k) {
        const sim::ReadingCode code =
                sim::SimInstrument::encodeReading(std::uint32_t(1000 + 2237 * k), k % 2 ? 4 : 2, 1 + k % 3, units[k % 4]);
        thirty += (k ? "," : "") + QByteArray(reinterpret_cast<const char *>(code.data()), 4).toHex();
    }
    const QStringList any;
    QTest::newRow("the demo records") << QByteArray() << 0 << QByteArray() << any;
    QTest::newRow("30 records, OL among them") << QByteArray(thirty + ",F82A1301") << 0 << QByteArray() << any;
    // 12.35mΩ, OL, 1.500kΩ, 5.7μΩ.
    QTest::newRow("one record of each kind") << QByteArray("records=39302104,F82A1301,DC053404,39001001") << 0
                                             << QByteArray()
                                             << QStringList{"0.01235", "", "1500", "0.0000057"};
    QTest::newRow("none stored") << QByteArray("records=") << 0 << QByteArray() << any;
    QTest::newRow("a record without a unit") << QByteArray("records=39302104,D2041309,39302104") << 1
                                             << QByteArray("did not pass its checks") << any;
    QTest::newRow("count does not match the block") << QByteArray("record-count=5") << 1
                                                    << QByteArray("did not pass its checks") << any;
    QTest::newRow("more than 499") << QByteArray("record-count=500") << 1 << QByteArray("499") << any;
    // One read of the block fails on a node that stays: the block is spoilt, as in the window.
    QTest::newRow("a block read fails") << QByteArray("upload-fails") << 1 << QByteArray("did not pass its checks")
                                        << any;
}

void TestCli::download()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QStringList, ohms);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stored.csv"));
    const Run run = runCli({"download", "--output", path}, scenario);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    if (exitCode != 0) {
        QVERIFY(fileBytes(path).count('\n') <= 1); // never a row of a failed upload
        return;
    }

    // The same instrument in this process, read the window's way.
    sim::SimInstrument::instance().reset();
    sim::seedDemoInstrument();
    if (scenario.startsWith("records=")) {
        std::vector<sim::ReadingCode> records;
        for (const QByteArray &hex : scenario.mid(8).split(','))
            if (!hex.isEmpty())
                records.push_back(readingCode(hex));
        sim::SimInstrument::instance().setStoredRecords(records);
    }
    const QStringList expected = windowStoredTexts();

    const Csv csv = parseCsv(fileBytes(path));
    QVERIFY(csv.complete);
    QCOMPARE(csv.rows.value(0).join(QLatin1Char(',')).toUtf8(), StoredHeader);
    QCOMPARE(csv.rows.size() - 1, expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        // The ohms column says what the reading column says.
        QCOMPARE(csv.rows.at(k + 1),
                 (QStringList{QString::number(k + 1), expected.at(k),
                              protocol::ohmsText(protocol::parseShownValue(expected.at(k)))}));
    }
    if (!ohms.isEmpty()) {
        QStringList written;
        for (int k = 1; k < csv.rows.size(); ++k)
            written << csv.rows.at(k).value(2);
        QCOMPARE(written, ohms);
    }
    if (scenario.isEmpty())
        QCOMPARE(expected.size(), 36);
}

// SIGINT or SIGTERM in the middle of a log: the last row complete, exit status 0. On
// Windows, which has no signals, the console's Ctrl+C and Ctrl+Break do the same (the
// logger takes Ctrl+C as SIGINT, the other control events as SIGTERM).
void TestCli::stopSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("SIGINT (Ctrl+C), file") << int(SIGINT) << true;
    QTest::newRow("SIGTERM (Ctrl+Break), file") << int(SIGTERM) << true;
    QTest::newRow("SIGINT (Ctrl+C), standard output") << int(SIGINT) << false;
}

void TestCli::stopSignal()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.csv"));
    QStringList arguments{"log", "--interval", "100"};
    if (toFile)
        arguments << "--output" << path;

    QProcess process;
    process.setProcessEnvironment(environment(QByteArray()));
#ifdef Q_OS_WIN
    // The events come through the console, which the logger shares with this program.
    // Ctrl+Break can be sent to one process group: the logger gets its own (which
    // ignores Ctrl+C, so not for Ctrl+C). Ctrl+C goes to every program of the console,
    // this one included, which leaves it alone.
    if (signalNumber == SIGTERM) {
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
            arguments->flags |= CREATE_NEW_PROCESS_GROUP;
        });
    } else {
        QVERIFY(SetConsoleCtrlHandler(nullptr, TRUE));
    }
#endif
    process.start(SimulatedCli, arguments);
    QVERIFY(process.waitForStarted());
    // Rows reach the file (or the pipe) while the log runs, not at its end.
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((toFile ? fileBytes(path) : (seen += process.readAllStandardOutput())).count('\n') >= 5,
                             10000);
    QCOMPARE(process.state(), QProcess::Running);
#ifdef Q_OS_WIN
    const bool sent = signalNumber == SIGTERM ? GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(process.processId()))
                                              : GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (!sent && GetLastError() == ERROR_INVALID_ACCESS) {
        // Wine gives a program started without a terminal (as CTest starts it) a
        // console that takes no control events. The logger's Ctrl+C under Wine is
        // checked by check_scpi_pyvisa and check_modbus_clients instead, through the
        // SIGINT that Wine turns into one (packaging/windows/wine-program.sh).
        process.kill();
        process.waitForFinished();
        QSKIP("this console takes no control events (GenerateConsoleCtrlEvent: ERROR_INVALID_ACCESS)");
    }
    QVERIFY2(sent, qPrintable(QStringLiteral("GenerateConsoleCtrlEvent: error %1").arg(GetLastError())));
#else
    ::kill(pid_t(process.processId()), signalNumber);
#endif
    Run run = testsupport::finishedRun(process);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 0);

    const QByteArray data = toFile ? fileBytes(path) : seen + run.out;
    const Csv csv = parseCsv(data);
    QVERIFY(csv.complete);
    QVERIFY(csv.rows.size() >= 5);
    for (int i = 1; i < csv.rows.size(); ++i) {
        QCOMPARE(csv.rows.at(i).size(), 6);
        QCOMPARE(csv.rows.at(i).at(0), QString::number(i));
        QVERIFY(!csv.rows.at(i).at(5).isEmpty());
    }
    QVERIFY2(run.err.contains(QByteArray::number(csv.rows.size() - 1) + " rows written"), run.err.constData());
}

// The instrument stops answering (reads time out) or goes away (reads fail) after five
// samples: status 5, the five rows complete.
void TestCli::linkLostMidLog_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("stops answering") << QByteArray("stop-after=5;time-scale=0.05")
                                     << QByteArray("stopped answering (link lost) after 5 rows");
    // The cable pulled: hidraw's "device disconnected", and the node leaves the enumeration.
    QTest::newRow("cable pulled") << QByteArray("unplug-after=5")
                                  << QByteArray("/dev/hidraw60 is gone (link lost) after 5 rows");
    QTest::newRow("cable pulled, found behind other nodes")
        << QByteArray("nodes=silent,refuses,instrument;unplug-after=5;time-scale=0.05")
        << QByteArray("/dev/hidraw62 is gone (link lost) after 5 rows");
}

void TestCli::linkLostMidLog()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.csv"));
    const Run run = runCli({"log", "--interval", "100", "--output", path}, scenario);
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains(err), run.err.constData());
    const Csv csv = parseCsv(fileBytes(path));
    QVERIFY(csv.complete);
    QCOMPARE(csv.rows.size(), 1 + 5);
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(csv.rows.at(i).size(), 6);
}

// log --reconnect: the cable pulled after five samples and plugged in again (or not).
// The rows go on in the same file with the numbering continued, the wait is said with
// its start and end; a wait that ends without the instrument exits 5. The sample the
// link was lost on is not one of --count's: 10 asked, 10 rows once the cable is back.
void TestCli::reconnect_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("reconnect"); // the option and its value, if any
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("ending"); // what stderr says at the wait's end

    QTest::newRow("back after 1.5 s, no limit") << QByteArray("unplug-after=5;replug-after=1500")
                                                << QStringList{"--reconnect"} << 0 << 10
                                                << QByteArray("the instrument is back (/dev/hidraw60) after ");
    QTest::newRow("back within the limit") << QByteArray("unplug-after=5;replug-after=1500")
                                           << QStringList{"--reconnect", "30"} << 0 << 10
                                           << QByteArray("the instrument is back (/dev/hidraw60) after ");
    QTest::newRow("not back within the limit") << QByteArray("unplug-after=5")
                                               << QStringList{"--reconnect=1.5"} << 5 << 5
                                               << QByteArray("the instrument did not come back within ");
    QTest::newRow("back too late") << QByteArray("unplug-after=5;replug-after=4000") << QStringList{"--reconnect", "1"}
                                   << 5 << 5 << QByteArray("the instrument did not come back within ");
}

void TestCli::reconnect()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, reconnect);
    QFETCH(int, exitCode);
    QFETCH(int, rows);
    QFETCH(QByteArray, ending);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.csv"));
    const Run run = runCli(QStringList{"log", "--interval", "100", "--count", "10", "--output", path} + reconnect,
                           scenario);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains("/dev/hidraw60 is gone (link lost) after 5 rows"), run.err.constData());
    // The wait's start and end, each with the local time.
    const QRegularExpression started(QStringLiteral(
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d waiting for the instrument to come back"));
    QVERIFY2(started.match(QString::fromUtf8(run.err)).hasMatch(), run.err.constData());
    const QRegularExpression ended(QStringLiteral("\\d\\d:\\d\\d:\\d\\d ") + QRegularExpression::escape(QString::fromUtf8(ending)));
    QVERIFY2(ended.match(QString::fromUtf8(run.err)).hasMatch(), run.err.constData());
    QVERIFY2(run.err.contains(QByteArray::number(rows) + " rows written"), run.err.constData());

    const Csv csv = parseCsv(fileBytes(path));
    QVERIFY(csv.wellFormed());
    QCOMPARE(csv.rows.size(), 1 + rows);
    for (int i = 1; i <= rows; ++i) {
        QCOMPARE(csv.rows.at(i).size(), 6);
        QCOMPARE(csv.rows.at(i).at(0), QString::number(i));
    }
    if (rows > 5) {
        // The rows after the wait came after the cable was back.
        const QDateTime before = QDateTime::fromString(csv.rows.at(5).at(1), Qt::ISODateWithMs);
        const QDateTime after = QDateTime::fromString(csv.rows.at(6).at(1), Qt::ISODateWithMs);
        QVERIFY2(before.msecsTo(after) >= 1500, qPrintable(csv.rows.at(6).at(1)));
    }
}

// log --duration: the samples are due every --interval from the start, and none is
// taken at or after the end, so 1 s at 100 ms gives at most 10 rows (fewer only when
// slow replies let grid points pass). A wait for the instrument (--reconnect) ends with
// the run: the log is over 1.5 s after its start however long the wait would have been.
void TestCli::logEndsWithItsDuration_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("fewestRows");
    QTest::addColumn<int>("mostRows");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("plugged in") << QByteArray() << QStringList{"--duration", "1"} << 0 << 1 << 10
                                << QByteArray(" rows written; 0 samples with an invalid reply skipped");
    QTest::newRow("unplugged, waited for until the end") << QByteArray("unplug-after=3")
                                                         << QStringList{"--duration", "1.5", "--reconnect"} << 5 << 3 << 3
                                                         << QByteArray("the instrument did not come back within ");
}

void TestCli::logEndsWithItsDuration()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(int, fewestRows);
    QFETCH(int, mostRows);
    QFETCH(QByteArray, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.csv"));
    const Run run = runCli(QStringList{"log", "--interval", "100", "--output", path} + options, scenario);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said), run.err.constData());
    const Csv csv = parseCsv(fileBytes(path));
    QVERIFY(csv.wellFormed());
    const int rows = csv.rows.size() - 1;
    QVERIFY2(rows >= fewestRows && rows <= mostRows, qPrintable(QString::number(rows)));
    QVERIFY2(run.err.contains(QByteArray::number(rows) + " rows written"), run.err.constData());
}

// download --append, run after one or more earlier downloads into the same file: the
// records of the file's last download that the instrument still holds at its start
// are not stored again.
void TestCli::downloadAppendsWhatIsNew_data()
{
    QTest::addColumn<QList<QByteArray>>("downloads"); // the instrument's records at each run
    QTest::addColumn<QByteArray>("file");             // the records of the file at the end
    QTest::addColumn<QByteArray>("err");              // what the last run says
    QTest::addColumn<QStringList>("options");         // of the last run, beside --append

    // Each letter one stored record with a reading of its own.
    QTest::newRow("same records") << QList<QByteArray>{"ABC", "ABC"} << QByteArray("ABC")
                                  << QByteArray("3 records are in %1 already (its last download); 0 new records appended")
            << QStringList();
    QTest::newRow("more records") << QList<QByteArray>{"AB", "ABCD"} << QByteArray("ABCD")
                                  << QByteArray("2 records are in %1 already (its last download); 2 new records appended")
            << QStringList();
    QTest::newRow("fewer records") << QList<QByteArray>{"ABC", "AB"} << QByteArray("ABCAB")
                                   << QByteArray("the instrument's memory no longer holds the 3 records of the last "
                                                 "download in %1; all 2 records appended")
            << QStringList();
    QTest::newRow("different records") << QList<QByteArray>{"AB", "BA"} << QByteArray("ABBA")
                                       << QByteArray("no longer holds the 2 records of the last download in %1; all 2 records")
            << QStringList();
    QTest::newRow("none stored, then some") << QList<QByteArray>{"", "AB"} << QByteArray("AB")
                                            << QByteArray("0 records are in %1 already (its last download); 2 new")
            << QStringList();
    // The memory cleared and filled again: the file's last download is the second run's
    // records, not the whole file.
    QTest::newRow("more after a cleared memory") << QList<QByteArray>{"ABC", "A", "AD"} << QByteArray("ABCAD")
                                                 << QByteArray("1 records are in %1 already (its last download); 1 new")
            << QStringList();
    // Cleared and filled again with the same first readings: the records cannot be told
    // from the old ones. The assumption is said; --all appends everything.
    QTest::newRow("same readings after a cleared memory")
            << QList<QByteArray>{"ABC", "ABCD"} << QByteArray("ABCD")
            << QByteArray("this assumes that the instrument’s first 3 records, with the same readings in the same "
                          "order, are the ones of the last download; if its memory was cleared since, --all appends "
                          "all 4 records")
            << QStringList();
    QTest::newRow("--all after a cleared memory")
            << QList<QByteArray>{"ABC", "ABCD"} << QByteArray("ABCABCD")
            << QByteArray("--all: all 4 records appended, without comparing them with the last download in %1")
            << QStringList{"--all"};
}

void TestCli::downloadAppendsWhatIsNew()
{
    QFETCH(QList<QByteArray>, downloads);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, err);
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stored.csv"));
    const auto code = [](char letter) {
        const sim::ReadingCode c = sim::SimInstrument::encodeReading(std::uint32_t(12000 + 111 * (letter - 'A')), 4, 3, 1);
        return QByteArray(reinterpret_cast<const char *>(c.data()), 4).toHex();
    };
    Run run;
    for (int i = 0; i < downloads.size(); ++i) {
        QByteArray scenario = "records=";
        for (const char letter : downloads.at(i))
            scenario += (scenario.endsWith('=') ? "" : ",") + code(letter);
        QStringList arguments{"download", "--output", path};
        if (i > 0)
            arguments << "--append";
        if (i == downloads.size() - 1)
            arguments += options;
        run = runCli(arguments, scenario);
        QCOMPARE(run.exitCode, 0);
    }
    QVERIFY2(run.err.contains(QString::fromUtf8(err).arg(path).toUtf8()), run.err.constData());

    // The same instrument in this process gives the texts of the letters.
    QHash<char, QString> texts;
    for (const char letter : QByteArray("ABCD")) {
        sim::SimInstrument::instance().reset();
        sim::SimInstrument::instance().setStoredRecords({sim::SimInstrument::encodeReading(
                std::uint32_t(12000 + 111 * (letter - 'A')), 4, 3, 1)});
        texts[letter] = windowStoredTexts().value(0);
        QVERIFY(!texts[letter].isEmpty());
    }
    const Csv csv = parseCsv(fileBytes(path));
    QVERIFY(csv.wellFormed());
    QCOMPARE(csv.rows.size(), 1 + file.size());
    for (int i = 0; i < file.size(); ++i)
        QCOMPARE(csv.rows.at(i + 1).mid(0, 2), (QStringList{QString::number(i + 1), texts[file.at(i)]}));
}

// FILE.download (where the last download begins) is replaced through FILE.download.new.
// Whatever another user of a shared folder planted at either name, a link to a file of
// ours, the marker is written as a file of its own and the link's target is untouched;
// the next --append reads the marker back.
void TestCli::downloadMarkerFollowsNoLink_data()
{
    QTest::addColumn<QString>("planted"); // the name, beside stored.csv, that is a link
    QTest::newRow("link at the marker") << QStringLiteral("stored.csv.download");
    QTest::newRow("link at the temporary name") << QStringLiteral("stored.csv.download.new");
}

void TestCli::downloadMarkerFollowsNoLink()
{
    QFETCH(QString, planted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stored.csv"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("precious\n"), qint64(9));
    }
    QVERIFY(QFile::link(victim, dir.filePath(planted)));
    const QByteArray two = "records=39302104,F82A1301"; // two stored records
    Run run = runCli({"download", "--output", path}, two);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(fileBytes(victim), QByteArray("precious\n"));
    const QFileInfo marker(path + QStringLiteral(".download"));
    QVERIFY(!marker.isSymLink());
    QCOMPARE(fileBytes(marker.filePath()), QByteArray("1\n")); // the download begins at row 1
    QVERIFY(!QFileInfo(path + QStringLiteral(".download.new")).exists());
    QVERIFY(!QFileInfo(path + QStringLiteral(".download.new")).isSymLink());
    // Read back: the same two records are known, nothing is appended.
    run = runCli({"download", "--output", path, "--append"}, two);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("2 records are in " + path.toUtf8() + " already (its last download); 0 new records appended"),
             run.err.constData());
    QCOMPARE(fileBytes(victim), QByteArray("precious\n"));
}

void TestCli::noInstrument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("err");
    for (const char *command : {"read", "log", "download"}) {
        QTest::addRow("%s, nothing plugged in", command)
            << QStringList{command} << QByteArray("no-device") << QByteArray("no micro-ohmmeter");
        QTest::addRow("%s, silent", command) << QStringList{command} << QByteArray("silent;time-scale=0.05")
                                             << QByteArray("none answers the status request");
    }
    QTest::newRow("a node that is not there")
        << QStringList{"read", "--device", "/dev/hidraw-none"} << QByteArray()
#ifdef Q_OS_WIN
        << QByteArray("/dev/hidraw-none is not a HID device path: ") + NotHidInterfacePath;
#else
        << QByteArray("/dev/hidraw-none is not a hidraw device node: No such file or directory");
#endif
}

void TestCli::noInstrument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    if (arguments.first() != QLatin1String("read"))
        arguments << "--output" << path;
    const Run run = runCli(arguments, scenario);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(err), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!QFile::exists(path)); // nothing is created before the instrument answers
}

// A node that refuses us (no udev rule) while none answers: status 4, the message names
// the node and the rule, and nothing is written.
void TestCli::permissionDenied_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("node");
    for (const char *command : {"read", "log", "download"}) {
        QTest::addRow("%s, the only node", command) << QStringList{command} << QByteArray("nodes=refuses")
                                                    << QByteArray("/dev/hidraw60");
        QTest::addRow("%s, behind a silent node", command)
            << QStringList{command} << QByteArray("nodes=silent,refuses;time-scale=0.05") << QByteArray("/dev/hidraw61");
    }
    QTest::newRow("log, the node given") << QStringList{"log", "--device", "/dev/hidraw61"}
                                         << QByteArray("nodes=instrument,refuses") << QByteArray("/dev/hidraw61");
}

void TestCli::permissionDenied()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, node);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    if (arguments.first() != QLatin1String("read"))
        arguments << "--output" << path;
    const Run run = runCli(arguments, scenario);
    QCOMPARE(run.exitCode, 4);
#ifdef Q_OS_WIN
    QVERIFY2(run.err.contains("permission denied on " + node + ": Windows refused access (see the \u201CWindows\u201D section of "),
             run.err.constData());
#else
    QVERIFY2(run.err.contains("permission denied on " + node + ": install the udev rule 70-micro-ohm-meter.rules"),
             run.err.constData());
#endif
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!QFile::exists(path));
}

// Among several 1a86:e429 nodes (other meters' cables use the same bridge chip) the first
// that answers is used, whatever refuses or stays silent before it; --device takes the
// node given and no other.
void TestCli::severalNodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    const QStringList log{"log", "--interval", "100", "--count", "3"};
    QTest::newRow("log, the instrument last") << log << 0 << QByteArray("3 rows written");
    QTest::newRow("read, the instrument last") << QStringList{"read"} << 0 << QByteArray();
    QTest::newRow("download, the instrument last") << QStringList{"download"} << 0 << QByteArray();
    QTest::newRow("read, a silent node given") << QStringList{"read", "--device", "/dev/hidraw60"} << 3
                                               << QByteArray("/dev/hidraw60 does not answer the status request");
    QTest::newRow("read, the instrument given") << QStringList{"read", "--device", "/dev/hidraw62"} << 0
                                                << QByteArray();
}

void TestCli::severalNodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    const Run run = runCli(arguments, "nodes=silent,refuses,instrument;readings=39302104;mode=0;range=9;time-scale=0.05");
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    if (exitCode != 0) {
        QCOMPARE(run.out, QByteArray());
        return;
    }
    const Csv csv = parseCsv(run.out);
    QVERIFY(csv.complete);
    const bool stored = arguments.first() == QLatin1String("download");
    QCOMPARE(csv.rows.size(), 1 + (stored ? 36 : arguments.first() == QLatin1String("log") ? 3 : 1));
    for (int i = 1; i < csv.rows.size(); ++i) {
        if (stored)
            QCOMPARE(csv.rows.at(i).size(), 3);
        else
            QCOMPARE(csv.rows.at(i).mid(2), (QStringList{"manual", "1m\u03A9", "12.35m\u03A9", "0.01235"}));
    }
}

// CI runs as root, so a file mode would not stop the write: a path under a regular file
// cannot be created by anybody.
void TestCli::unwritableOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("log") << QStringList{"log", "--count", "2", "--interval", "100"};
    QTest::newRow("download") << QStringList{"download"};
}

void TestCli::unwritableOutput()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = file + QStringLiteral("/out.csv");
    const Run run = runCli(arguments << "--output" << path);
    QCOMPARE(run.exitCode, 1);
#ifdef Q_OS_WIN
    const QByteArray why = "No such file or directory"; // Windows: the path is not found
#else
    const QByteArray why = "Not a directory";
#endif
    QVERIFY2(run.err.contains("cannot create " + path.toUtf8() + ": " + why), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

// hidapi 0.13.1's hid_open_path frees memory twice when it is given anything but a
// hidraw node: such a path never reaches it, in the real build (real hidapi) as in the
// simulated one (whose own nodes are not on the disk).
void TestCli::notHidrawNode_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("why");
#ifdef Q_OS_WIN
    const QList<QPair<QString, QByteArray>> paths{
        {"/dev/null", NotHidInterfacePath},
        {"NUL", NotHidInterfacePath},
        {"C:\\windows\\win.ini", NotHidInterfacePath},
        {"\\\\?\\usb#vid_1a86&pid_e429#1", NotHidInterfacePath}, // the USB device, not its HID interface
        {"/dev/hidraw-missing", NotHidInterfacePath},
    };
#else
    const QList<QPair<QString, QByteArray>> paths{
        {"/dev/null", "no entry in /sys/class/hidraw"},
        {"/dev/zero", "no entry in /sys/class/hidraw"},
        {"/etc/passwd", "not a character device"},
        {"/dev/hidraw-missing", "No such file or directory"},
    };
#endif
    for (const QString &program : {RealCli, SimulatedCli}) {
        const char *build = program == RealCli ? "real" : "simulated";
        for (const char *command : {"list", "read", "log", "download"}) {
            for (const auto &path : paths)
                QTest::addRow("%s %s %s", build, command, qPrintable(path.first))
                    << program << QString::fromLatin1(command) << path.first << path.second;
        }
    }
}

void TestCli::notHidrawNode()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    QFETCH(QString, device);
    QFETCH(QByteArray, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QStringList arguments{command, "--device", device};
    if (command == QLatin1String("log") || command == QLatin1String("download"))
        arguments << "--output" << path;
    const Run run = runCli(arguments, QByteArray(), program);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 3);
#ifdef Q_OS_WIN
    QVERIFY2(run.err.contains(device.toUtf8() + " is not a HID device path: " + why), run.err.constData());
#else
    QVERIFY2(run.err.contains(device.toUtf8() + " is not a hidraw device node: " + why), run.err.constData());
#endif
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!QFile::exists(path));
}

// --output never replaces a file; --append adds rows after its own, numbered on.
void TestCli::existingOutput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QByteArray>("before"); // the file's content; "-" for no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QStringList>("numbers"); // the row numbers after the run

    const QByteArray live = "number,time,mode,range,reading,ohms\n"
                            "1,2026-12-16T05:42:23.696+00:00,auto,10m\xCE\xA9,12.35m\xCE\xA9,0.01235\n"
                            "7,2026-12-16T05:42:24.696+00:00,auto,10m\xCE\xA9,12.35m\xCE\xA9,0.01235\n";
    const QByteArray stored = "number,reading,ohms\n1,12.35m\xCE\xA9,0.01235\n2,12.35m\xCE\xA9,0.01235\n";
    const QByteArray refused = "already exists and is never replaced; use --append";

    QTest::newRow("log, file exists") << "log" << false << live << 1 << refused << QStringList{"1", "7"};
    QTest::newRow("log, empty file exists") << "log" << false << QByteArray() << 1 << refused << QStringList{};
    QTest::newRow("download, file exists") << "download" << false << stored << 1 << refused
                                           << QStringList{"1", "2"};
    QTest::newRow("log, appended") << "log" << true << live << 0 << QByteArray("3 rows written")
                                   << QStringList{"1", "7", "8", "9", "10"};
    QTest::newRow("log, appended to a header") << "log" << true << live.left(live.indexOf('\n') + 1) << 0
                                               << QByteArray() << QStringList{"1", "2", "3"};
    QTest::newRow("log, appended to no file") << "log" << true << QByteArray("-") << 0 << QByteArray()
                                              << QStringList{"1", "2", "3"};
    // The file's two records are the instrument's first two: only the third is new.
    QTest::newRow("download, appended") << "download" << true << stored << 0
                                        << QByteArray("2 records are in " ) << QStringList{"1", "2", "3"};
    QTest::newRow("log, appended to stored records") << "log" << true << stored << 1
                                                     << QByteArray("does not start with the header")
                                                     << QStringList{"1", "2"};
    QTest::newRow("download, appended to a live log") << "download" << true << live << 1
                                                      << QByteArray("does not start with the header")
                                                      << QStringList{"1", "7"};
    QTest::newRow("log, appended to a cut-off row") << "log" << true << live + "8,2026-12-16T05:42" << 1
                                                    << QByteArray("does not end with a whole line")
                                                    << QStringList{"1", "7", "8"};
    QTest::newRow("log, appended to a row without number") << "log" << true << live + "x,1\n" << 1
                                                           << QByteArray("does not start with a row number")
                                                           << QStringList{"1", "7", "x"};
}

void TestCli::existingOutput()
{
    QFETCH(QString, command);
    QFETCH(bool, append);
    QFETCH(QByteArray, before);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QStringList, numbers);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("earlier.csv"));
    if (before != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
    }
    QStringList arguments{command, "--output", path};
    if (command == QLatin1String("log"))
        arguments << "--interval" << "100" << "--count" << "3";
    if (append)
        arguments << "--append";
    // Three stored records for download.
    const Run run = runCli(arguments, "readings=39302104;records=39302104,39302104,39302104");
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    if (exitCode != 0) {
        QVERIFY2(run.err.contains(path.toUtf8()), run.err.constData());
        QCOMPARE(fileBytes(path), before); // untouched
        return;
    }
    const QByteArray after = fileBytes(path);
    if (before != "-")
        QVERIFY(after.startsWith(before)); // the earlier rows stay as they were
    const Csv csv = parseCsv(after);
    QVERIFY(csv.complete);
    QCOMPARE(csv.rows.first().join(QLatin1Char(',')).toUtf8(), command == QLatin1String("log") ? LiveHeader : StoredHeader);
    QStringList seen;
    for (int i = 1; i < csv.rows.size(); ++i)
        seen << csv.rows.at(i).first();
    QCOMPARE(seen, numbers);
}

// A file-size limit (ulimit -f) in the middle of a log: the logger is not killed by
// SIGXFSZ (this test leaves the signal's default to the child), says why it stopped,
// exits 1, and the file holds whole rows only.
void TestCli::fileSizeLimit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("rows"); // whole rows that fit under the limit
    // The header is 36 bytes, each row 60 ("1,<29-char time>,auto,10mΩ,12.35mΩ,0.01235\n"
    // with Ω in two bytes): 36 + 2 * 60 = 156 <= 200 < 216.
    QTest::newRow("log, a limit in the third row") << "log" << 200 << 2;
    QTest::newRow("log, a limit in the header") << "log" << 20 << -1;
    // Three records in one write, 20 + 3 * 19 = 77 bytes: none of them when it does not fit.
    QTest::newRow("download, a limit in the records") << "download" << 60 << 0;
}

void TestCli::fileSizeLimit()
{
    QFETCH(QString, command);
    QFETCH(int, limit);
    QFETCH(int, rows);
#ifdef Q_OS_WIN
    QSKIP("Windows has no file size limit for a process (ulimit -f, prlimit)");
#else
    QVERIFY(std::signal(SIGXFSZ, SIG_DFL) == SIG_DFL); // the child inherits the default

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("limited.csv"));
    const QString size = QString::number(limit);
    QStringList arguments{"--fsize=" + size + ":" + size, SimulatedCli, command, "--output", path};
    if (command == QLatin1String("log"))
        arguments << "--interval" << "100" << "--count" << "10";
    const Run run = runCli(arguments, "readings=39302104;records=39302104,39302104,39302104", "prlimit");
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(path.toUtf8() + ": File too large"), run.err.constData());
    const QByteArray data = fileBytes(path);
    QVERIFY(data.size() <= limit);
    if (rows < 0) {
        QVERIFY(!QFile::exists(path)); // no file without its header
        return;
    }
    const Csv csv = parseCsv(data);
    QVERIFY2(csv.complete, data.constData());
    QCOMPARE(csv.rows.size(), 1 + rows);
    for (int i = 1; i < csv.rows.size(); ++i)
        QCOMPARE(csv.rows.at(i).first(), QString::number(i));
#endif
}

// Ten samples in a row that give no row end a log with status 5 and say what failed;
// nine, then a good one, do not.
void TestCli::failuresInRow_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("read errors from the fourth sample")
        << QByteArray("read-errors-after=3") << 5 << 3
        << QByteArray("10 samples in a row failed: 10 read errors, 0 invalid replies (link lost) after 3 rows");
    QTest::newRow("every reply with a wrong tag")
        << QByteArray("bad-header-every=1") << 5 << 0
        << QByteArray("10 samples in a row failed: 0 read errors, 10 invalid replies (link lost) after 0 rows");
    QTest::newRow("every reading without a unit")
        << QByteArray("readings=D2041309") << 5 << 0
        << QByteArray("10 samples in a row failed: 0 read errors, 10 invalid replies (link lost) after 0 rows");
    // Nine failures, then a row: the count starts again.
    QTest::newRow("nine in a row, then a row")
        << QByteArray("readings=D2041309,D2041309,D2041309,D2041309,D2041309,D2041309,D2041309,D2041309,"
                      "D2041309,39302104")
        << 0 << 2 << QByteArray("2 rows written; 18 samples with an invalid reply skipped");
}

void TestCli::failuresInRow()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, exitCode);
    QFETCH(int, rows);
    QFETCH(QByteArray, err);
    const Run run = runCli({"log", "--interval", "100", "--count", "20"}, scenario);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    const Csv csv = parseCsv(run.out);
    QVERIFY(csv.complete);
    QCOMPARE(csv.rows.size(), 1 + rows);
}

// The device layer's own warnings (a failed read: "... (Success)" and the like) reach
// standard error only with --verbose, and a warning repeated is printed once with a count.
void TestCli::libraryWarnings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArrayList>("lines"); // standard error, after the simulator's line

    const QByteArray failed = "micro-ohm-meter-cli: instrument: read after command 0x05 failed: read error (scripted fault)";
    const QByteArray ended = "micro-ohm-meter-cli: 10 samples in a row failed: 10 read errors, 0 invalid replies "
                             "(link lost) after 0 rows";
    const QByteArray summary = "micro-ohm-meter-cli: 0 rows written; 10 samples with an invalid reply skipped";
    QTest::newRow("log") << QStringList{"log", "--interval", "100"} << 5 << QByteArrayList{ended, summary};
    QTest::newRow("log, verbose")
        << QStringList{"log", "--interval", "100", "--verbose"} << 5
        << QByteArrayList{failed, "micro-ohm-meter-cli: (the last message came 9 more times)", ended, summary};
    QTest::newRow("read") << QStringList{"read"} << 1
                          << QByteArrayList{"micro-ohm-meter-cli: reading the instrument's reply failed, no reading"};
    QTest::newRow("read, verbose")
        << QStringList{"read", "--verbose"} << 1
        << QByteArrayList{failed, "micro-ohm-meter-cli: reading the instrument's reply failed, no reading"};
}

void TestCli::libraryWarnings()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArrayList, lines);
    const Run run = runCli(arguments, "read-errors-after=0");
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, "micro-ohm-meter-cli: simulated instrument (not a measurement)\n" + lines.join('\n') + '\n');
    QCOMPARE(parseCsv(run.out).rows.size(), exitCode == 5 ? 1 : 0);
}

// With a file and a terminal on standard error, a progress line is redrawn in place; with
// standard error on a pipe, there is none.
void TestCli::progressOnTerminal()
{
#ifdef Q_OS_WIN
    QSKIP("the terminal is made by script(1), a Linux program, on a pseudo-terminal");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.csv"));
    const QString command = SimulatedCli + QStringLiteral(" log --interval 100 --count 3 --output ") + path;
    // script(1) runs the command on a pseudo-terminal and copies what it shows.
    const Run onTerminal = runCli({"-qefc", command, "/dev/null"}, "readings=39302104", QStringLiteral("script"));
    QCOMPARE(onTerminal.exitCode, 0);
    for (int rows = 1; rows <= 3; ++rows) {
        const QByteArray line = "\r" + QByteArray::number(rows) + " rows \xC2\xB7 0:00:00 elapsed \xC2\xB7 last 12.35m\xCE\xA9\x1B[K";
        QVERIFY2(onTerminal.out.contains(line), onTerminal.out.constData());
    }
    QCOMPARE(parseCsv(fileBytes(path)).rows.size(), 4);

    const Run onPipe = runCli({"log", "--interval", "100", "--count", "3", "--output", path + QStringLiteral(".2")},
                              "readings=39302104");
    QCOMPARE(onPipe.exitCode, 0);
    QVERIFY(!onPipe.err.contains('\r'));
    QVERIFY(!onPipe.err.contains("elapsed"));
}

QTEST_GUILESS_MAIN(TestCli)

#include "tst_cli.moc"
