// `micro-ohm-meter-cli capture` through the simulated executable: the exit statuses of
// the verdicts and of the errors, and the results row it prints. OHM_SIM_SCENARIO
// scripts the live readings ("readings=" cycles through ReadingCodes, "probe" is an
// operator touching parts: open, bounce, settle, hold, lift).

#include "results/resultsformat.h"
#include "results/resultslock.h"
#include "chainedresults.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

const QByteArray ResultsHeader = "number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,"
                                 "low_ohms,high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,"
                                 "alpha_per_c,reference_c,instrument,program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain";

// ReadingCodes: value word low, high, decimals/unit, extend/divisor.
const QByteArray M12_345 = "39303104"; // 12345 / 1000, 3 decimals, mΩ: 12.345mΩ
const QByteArray M10_000 = "10273104"; // 10.000mΩ
const QByteArray M10_050 = "42273104"; // 10.050mΩ
const QByteArray Overload = "F82A3101"; // 11000 / 10: OL

using testsupport::Run;

// The readings of an operator who lifts the probes off the last part and touches the
// next: one OL, then `codes` in turn for long enough (a capture is armed on a lift: a
// contact already held when it starts does not count).
QByteArray liftThen(const QList<QByteArray> &codes)
{
    QByteArray list = "readings=" + Overload;
    for (int i = 0; i < 40; ++i)
        list += "," + codes.at(i % codes.size());
    return list;
}

Run runCapture(const QStringList &arguments, const QByteArray &scenario)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
    return testsupport::runProgram(SimulatedCli, QStringList{QStringLiteral("capture")} + arguments, env);
}

// The fields of a results row (none of the rows here needs quotes).
QList<QByteArray> fields(const QByteArray &line)
{
    return line.split(',');
}

} // namespace

class TestCliCapture : public QObject
{
    Q_OBJECT

private slots:
    void exitStatuses_data();
    void exitStatuses();
    void decisionRules_data();
    void decisionRules();
    void usageErrors_data();
    void usageErrors();
    void instrumentColumn_data();
    void instrumentColumn();
    void toFile();
    void appendRefused_data();
    void appendRefused();
    void appendToFormatTwoStartsAFile();
    void appendAfterARowFromAClockAhead();
    void oneWriterAtATime();
    void overlongRowNotWritten();
};

void TestCliCapture::exitStatuses_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Expected row fields; an empty reading is checked as empty. samples -1: no row.
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("samples");

    const QStringList fast{QStringLiteral("--interval"), QStringLiteral("100")};
    const QByteArray steady = liftThen({M12_345});
    // Probe: OL, bounce, settle; the first window within 0.1 % is 12.308 12.304 12.300
    // 12.301 12.302 mΩ, mean 12.303 mΩ.
    QTest::newRow("probe within the limits: PASS, 0")
            << QByteArray("probe") << fast + QStringList{"--low", "12.0m", "--high", "12.4m", "--dut", "P-1"} << 0
            << "12.303mΩ" << "PASS" << 5;
    QTest::newRow("no limits: not judged, 0")
            << steady << fast + QStringList{"--samples", "3"} << 0 << "12.345mΩ" << "NONE" << 3;
    QTest::newRow("on the low limit passes")
            << steady << fast + QStringList{"--samples", "3", "--low", "12.345m", "--high", "12.4m"} << 0
            << "12.345mΩ" << "PASS" << 3;
    QTest::newRow("above: FAIL-HI, 7")
            << steady << fast + QStringList{"--samples", "3", "--low", "12.0m", "--high", "12.3m"} << 7 << "12.345mΩ"
            << "FAIL-HI" << 3;
    QTest::newRow("below: FAIL-LO, 7")
            << steady << fast + QStringList{"--samples", "3", "--low", "12.4m", "--high", "12.5m"} << 7 << "12.345mΩ"
            << "FAIL-LO" << 3;
    // 10.000 and 10.050 mΩ in turn never lie within 0.1 %: UNSTABLE after 0.5 s of
    // contact, with the last five readings (whose mean depends on which came last).
    QTest::newRow("never stable: UNSTABLE, 8")
            << liftThen({M10_000, M10_050})
            << fast + QStringList{"--timeout", "0.5", "--low", "9m", "--high", "11m"} << 8 << "*" << "UNSTABLE" << 5;
    // Started while the probes still touch (the last part): that contact does not count.
    QTest::newRow("armed on a contact that never lifts: UNSTABLE without a reading, 8")
            << QByteArray("readings=" + M12_345) << fast + QStringList{"--timeout", "0.5", "--dut", "P-1"} << 8 << ""
            << "UNSTABLE" << 0;
    QTest::newRow("probes never touch: UNSTABLE without a reading, 8")
            << QByteArray("readings=" + Overload) << fast + QStringList{"--timeout", "0.3"} << 8 << "" << "UNSTABLE" << 0;
    QTest::newRow("no instrument: 3") << QByteArray("no-device") << fast << 3 << "" << "" << -1;
    QTest::newRow("ten samples in a row without a unit: 5")
            << QByteArray("readings=" + M12_345 + ";bad-unit-every=1") << fast << 5 << "" << "" << -1;
    QTest::newRow("instrument stops answering: 5")
            << QByteArray("readings=" + Overload + ";stop-after=2;time-scale=0.05") << fast << 5 << "" << "" << -1;
}

void TestCliCapture::exitStatuses()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, reading);
    QFETCH(QString, verdict);
    QFETCH(int, samples);

    const Run run = runCapture(arguments, scenario);
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == status, run.err.constData());
    const QList<QByteArray> lines = run.out.split('\n');
    if (samples < 0) {
        QCOMPARE(run.out, QByteArray());
        return;
    }
    QCOMPARE(lines.size(), 3); // header, row, and the empty rest after the last '\n'
    QCOMPARE(lines[0], ResultsHeader);
    QCOMPARE(lines[2], QByteArray());
    const QList<QByteArray> row = fields(lines[1]);
    QCOMPARE(row.size(), 31);
    QCOMPARE(row[0], QByteArray("1"));
    QCOMPARE(row[2], QByteArray("point"));
    if (reading != QLatin1String("*"))
        QCOMPARE(QString::fromUtf8(row[8]), reading);
    QCOMPARE(QString::fromUtf8(row[10]), verdict);
    // Without limits the operator is told in words that nothing was judged.
    if (verdict == QLatin1String("NONE"))
        QVERIFY2(run.err.contains("\nmicro-ohm-meter-cli: not judged 12.345mΩ (N=3)\n"), run.err.constData());
    QCOMPARE(row[13].toInt(), samples);
    // Armed on a contact: the operator is asked to lift, once.
    const QByteArray lift = "P-1: the probes still touch: lift the probes, then touch the part\n";
    QCOMPARE(run.err.count(lift), scenario == "readings=" + M12_345 ? 1 : 0);
    // The simulated build says so, and names the instrument by its serial number.
    QCOMPARE(row[20], QByteArray("simulated SN SIM-0001 (/dev/hidraw60)"));
    QVERIFY(row[21].startsWith("micro-ohm-meter "));
    // A row of its own file: chained to the header.
    QCOMPARE(row[25], QByteArray("simple"));
    QCOMPARE(row[30], results::chainOf(results::firstChain(), lines[1].left(lines[1].lastIndexOf(','))));
}

void TestCliCapture::decisionRules_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("rule");

    // 12.345 mΩ three times (σ 0), accuracy 0.1 % + 3: a = 12.345 + 3 = 15.345 μΩ, U =
    // 2 · 15.345 / √3 = 17.71888 μΩ, shown 0.018 mΩ.
    const QStringList accuracy{"--accuracy", "0.1%+3"};
    // 12.330 .. 12.350 mΩ: inside, but 12.345 + 0.0177 crosses 12.350.
    const QStringList nearHigh{"--low", "12.330m", "--high", "12.350m"};
    QTest::newRow("simple: PASS, 0") << accuracy + nearHigh << 0 << "PASS" << "simple";
    QTest::newRow("non-binary: CONDITIONAL-PASS, 11")
            << accuracy + nearHigh + QStringList{"--decision-rule", "non-binary"} << 11 << "CONDITIONAL-PASS"
            << "non-binary";
    QTest::newRow("guarded: FAIL-HI, 7") << accuracy + nearHigh + QStringList{"--decision-rule", "guarded"} << 7
                                         << "FAIL-HI" << "guarded";
    // 12.350 .. 12.400 mΩ: below, but 12.345 + 0.0177 reaches 12.350.
    QTest::newRow("non-binary: CONDITIONAL-FAIL-LO, 12")
            << accuracy + QStringList{"--low", "12.350m", "--high", "12.400m", "--decision-rule", "non-binary"} << 12
            << "CONDITIONAL-FAIL-LO" << "non-binary";
}

void TestCliCapture::decisionRules()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, verdict);
    QFETCH(QString, rule);
    const Run run = runCapture(QStringList{"--interval", "100", "--samples", "3"} + arguments, liftThen({M12_345}));
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == status, run.err.constData());
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 3);
    const QList<QByteArray> row = fields(lines[1]);
    QCOMPARE(QString::fromUtf8(row[10]), verdict);
    QCOMPARE(row[23], QByteArray("0.00001771888"));
    QCOMPARE(row[24], QByteArray("0.1%+3"));
    QCOMPARE(QString::fromUtf8(row[25]), rule);
    // The operator reads the value with its expanded uncertainty.
    const QByteArray said = verdict.toUtf8() + " 12.345 mΩ ± 0.018 mΩ (k=2) (N=3)";
    QVERIFY2(run.err.contains(said), run.err.constData());
}

void TestCliCapture::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("named"); // the message names these

    QTest::newRow("N below 3") << QStringList{"--samples", "2"} << QByteArrayList{"--samples"};
    QTest::newRow("N above 50") << QStringList{"--samples", "51"} << QByteArrayList{"--samples"};
    QTest::newRow("low without high") << QStringList{"--low", "1m"} << QByteArrayList{"--high"};
    QTest::newRow("a limit that is no value") << QStringList{"--low", "abc", "--high", "1m"} << QByteArrayList{"abc"};
    // A pair out of order is refused, never swapped into a band that passes bad parts.
    QTest::newRow("low typed without its prefix") << QStringList{"--low", "12.0", "--high", "12.2m"}
                                                  << QByteArrayList{"--low 12.0", "--high 12.2m", "never swapped"};
    QTest::newRow("low above high") << QStringList{"--low", "12.4m", "--high", "12.0m"}
                                    << QByteArrayList{"--low 12.4m", "--high 12.0m"};
    QTest::newRow("negative limit") << QStringList{"--low", "-1m", "--high", "1m"}
                                    << QByteArrayList{"--low", "-1m", "negative"};
    QTest::newRow("formula as part id") << QStringList{"--dut", "=cmd|' /C calc'!A0"}
                                        << QByteArrayList{"--dut", "formula"};
    QTest::newRow("right-to-left override in part id") << QStringList{"--dut", QString::fromUtf8("P-1\u202Essap")}
                                                       << QByteArrayList{"--dut", "bidirectional"};
    QTest::newRow("operator starting with @") << QStringList{"--operator", "@admin"}
                                              << QByteArrayList{"--operator", "formula"};
    QTest::newRow("tab in the point") << QStringList{"--point", "J1\tJ2"} << QByteArrayList{"--point", "control"};
    QTest::newRow("lot starting with =") << QStringList{"--lot", "=1+1"} << QByteArrayList{"--lot", "formula"};
    QTest::newRow("spread of zero") << QStringList{"--spread", "0"} << QByteArrayList{"--spread"};
    QTest::newRow("timeout out of range") << QStringList{"--timeout", "1e10"} << QByteArrayList{"--timeout"};
    QTest::newRow("interval too short") << QStringList{"--interval", "10"} << QByteArrayList{"--interval"};
    QTest::newRow("accuracy with a decimal comma") << QStringList{"--accuracy", "0,1%+3"}
                                                   << QByteArrayList{"--accuracy", "0,1%+3"};
    QTest::newRow("accuracy of nothing") << QStringList{"--accuracy", "0%+0"} << QByteArrayList{"--accuracy"};
    QTest::newRow("unknown decision rule") << QStringList{"--decision-rule", "lenient"}
                                           << QByteArrayList{"--decision-rule", "lenient"};
    // A rule that needs U is never applied without one.
    QTest::newRow("guarded without an accuracy") << QStringList{"--decision-rule", "guarded"}
                                                 << QByteArrayList{"--decision-rule guarded", "--accuracy"};
}

void TestCliCapture::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, named);
    const Run run = runCapture(arguments, liftThen({M12_345}));
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    for (const QByteArray &name : named)
        QVERIFY2(run.err.contains(name), run.err.constData());
}

// The instrument column: the serial number when the instrument reports one, else its
// manufacturer and product strings, always with the node, and "simulated" first here.
void TestCliCapture::instrumentColumn_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("serial number") << QByteArray("serial=0042") << QByteArray("simulated SN 0042 (/dev/hidraw60)");
    QTest::newRow("no serial number")
            << QByteArray("serial=")
            << QByteArray("simulated Simulated instruments USB micro-ohmmeter (simulated) (/dev/hidraw60)");
}

void TestCliCapture::instrumentColumn()
{
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, named);
    const Run run = runCapture({"--interval", "100", "--samples", "3"}, serial + ";" + liftThen({M12_345}));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QByteArray> lines = run.out.split('\n');
    QVERIFY(lines.size() >= 2);
    QCOMPARE(fields(lines[1]).value(20), named);
}

void TestCliCapture::toFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.csv"));
    const Run run = runCapture({"--interval", "100", "--samples", "3", "--dut", "A 7", "--point", "J1", "--operator",
                                "Wang", "--lot", "WO-7", "--output", path},
                               liftThen({M12_345}));
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], ResultsHeader);
    const QList<QByteArray> row = fields(lines[1]);
    QCOMPARE(row.size(), 31);
    QCOMPARE(row[3], QByteArray("A 7"));
    QCOMPARE(row[6], QByteArray("J1"));
    QCOMPARE(row[7], QByteArray("Wang"));
    QCOMPARE(row[9], QByteArray("0.012345"));

    // The next part goes after it with --append, numbered on, its chain continuing the
    // first row's: the file verifies as a whole.
    const Run appended = runCapture({"--interval", "100", "--samples", "3", "--dut", "A 8", "--output", path, "--append"},
                                    liftThen({M12_345}));
    QVERIFY2(appended.exitCode == 0, appended.err.constData());
    QVERIFY(file.seek(0));
    const QByteArray twoRows = file.readAll();
    const QList<QByteArray> both = twoRows.split('\n');
    QCOMPARE(both.size(), 4);
    QCOMPARE(both[0], ResultsHeader);
    QCOMPARE(both[1], lines[1]);
    QCOMPARE(fields(both[2]).mid(0, 4), (QList<QByteArray>{"2", fields(both[2])[1], "point", "A 8"}));
    results::File read;
    results::Problem problem;
    const auto asIs = [](const char *source) { return QString::fromUtf8(source); };
    QVERIFY2(results::readFile(path, read, problem, asIs), qPrintable(problem.message));
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows.at(0).lot, QStringLiteral("WO-7")); // --lot, in the row it was given for
    QCOMPARE(read.rows.at(1).lot, QString());
    QCOMPARE(read.chainHead, fields(both[2]).last());

    // Without --append an existing file is refused before any sample, and left as it is.
    const Run refused = runCapture({"--interval", "100", "--samples", "3", "--output", path}, liftThen({M12_345}));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--append"), refused.err.constData());
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll(), twoRows);
}

void TestCliCapture::appendRefused_data()
{
    QTest::addColumn<QByteArray>("existing"); // empty: two rows captured here, then edited
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QByteArray>("named");    // in the message

    const QByteArray header1 = "number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
                               "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                               "instrument,program\n";
    QTest::newRow("first format") << header1 + "1,2026-12-16T10:15:02.123+08:00,C-1,J1,op,10.070mΩ,0.01007,PASS,"
                                                "0.0099,0.0101,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
                                  << QByteArray() << QByteArray("format-1");
    // The last row's verdict edited: its chain no longer verifies.
    QTest::newRow("last verdict edited") << QByteArray() << QByteArray("verdict") << QByteArray("line 3 does not verify");
    QTest::newRow("last row torn") << QByteArray() << QByteArray("torn") << QByteArray("line 3 does not verify");
}

void TestCliCapture::appendRefused()
{
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, edit);
    QFETCH(QByteArray, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    const QStringList arguments{"--interval", "100", "--samples", "3", "--low", "12.0m", "--high", "12.4m",
                                "--output", path, "--append"};
    QFile file(path);
    if (existing.isEmpty()) {
        for (int run = 0; run < 2; ++run)
            QCOMPARE(runCapture(arguments, liftThen({M12_345})).exitCode, 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        existing = file.readAll();
        file.close();
        QCOMPARE(existing.count(",PASS,"), 2);
        if (edit == "verdict")
            existing.replace(existing.lastIndexOf(",PASS,"), 6, ",FAIL-HI,");
        else
            existing.chop(20);
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(existing), qint64(existing.size()));
    file.close();

    const Run run = runCapture(arguments, liftThen({M12_345}));
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(named), run.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), existing);
}

// Two appends on one results file (two benches sharing it): the second waits for the
// first's lock and continues its chain; one held beyond the wait is refused, unwritten.
void TestCliCapture::oneWriterAtATime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    const QStringList arguments{"--interval", "100", "--samples", "3", "--output", path, "--append"};
    QCOMPARE(runCapture(arguments, liftThen({M12_345})).exitCode, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray oneRow = file.readAll();
    file.close();

    // Held by another writer for longer than the logger waits: refused, exit status 6.
    {
        results::ResultsFileLock held;
        QVERIFY2(held.acquire(path), qPrintable(held.errorString()));
        const Run refused = runCapture(arguments, liftThen({M12_345}));
        QVERIFY(!refused.crashed);
        QCOMPARE(refused.exitCode, 6);
        QVERIFY2(refused.err.contains("another program is writing this results file"), refused.err.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), oneRow);
        file.close();
    }

    // Two at the same moment, each with its own simulated instrument (own runtime folder
    // for the node lock): both rows written, chained one after the other.
    QTemporaryDir runtimeA, runtimeB;
    QProcess first, second;
    for (auto [process, runtime] : {std::pair<QProcess *, QTemporaryDir *>{&first, &runtimeA}, {&second, &runtimeB}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(liftThen({M12_345})));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        process->setProcessEnvironment(env);
        process->start(SimulatedCli, QStringList{QStringLiteral("capture")} + arguments);
        QVERIFY(process->waitForStarted());
        process->closeWriteChannel();
    }
    const Run a = testsupport::finishedRun(first);
    const Run b = testsupport::finishedRun(second);
    QVERIFY2(a.exitCode == 0, a.err.constData());
    QVERIFY2(b.exitCode == 0, b.err.constData());
    results::File read;
    results::Problem problem;
    const auto asIs = [](const char *source) { return QString::fromUtf8(source); };
    QVERIFY2(results::readFile(path, read, problem, asIs), qPrintable(problem.message));
    QCOMPARE(read.rows.size(), 3);
}

// A part id of 70,000 characters makes a row no later --append could continue after: it
// is not written, and the logger says why (it said "cannot write FILE: Success").
void TestCliCapture::overlongRowNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    const Run run = runCapture({"--interval", "100", "--samples", "3", "--dut", QString(70000, QLatin1Char('D')),
                                "--output", path},
                               liftThen({M12_345}));
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("is longer than the 65536 bytes a line may have: not written"), run.err.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ResultsHeader + '\n');
}

void TestCliCapture::appendToFormatTwoStartsAFile()
{
    // A file the earlier program wrote (format 2) is never continued in another format:
    // the result goes to a new file beside it, said so, and later runs continue that one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line4.csv"));
    const QByteArray old = testsupport::chained(
            {"1,2026-12-16T10:00:00.000+01:00,point,C-1,,,J1,op,12.303mΩ,0.012303,PASS,0.012,0.0124,5,,,,,,,sim,"
             "micro-ohm-meter 1.1.0"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(old), qint64(old.size()));
    file.close();
    const QString next = dir.filePath(QStringLiteral("line4-format3.csv"));
    const QStringList arguments{"--interval", "100", "--samples", "3", "--output", path, "--append"};
    for (int run = 1; run <= 2; ++run) {
        const Run captured = runCapture(arguments, liftThen({M12_345}));
        QVERIFY2(captured.exitCode == 0, captured.err.constData());
        QVERIFY2(captured.err.contains("line4.csv is a results file of format 2 and is not continued; the new results go to")
                         && captured.err.contains("line4-format3.csv"),
                 captured.err.constData());
        results::File written;
        results::Problem problem;
        QVERIFY2(results::readFile(next, written, problem, [](const char *s) { return QString::fromUtf8(s); }),
                 qPrintable(problem.message));
        QCOMPARE(written.format, 3);
        QCOMPARE(written.rows.size(), run);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

// A file whose last row was written by a bench whose clock is ahead (or before this
// machine's clock was set back): the appended row is stamped with that row's time, not
// earlier, so the file still verifies as a whole.
void TestCliCapture::appendAfterARowFromAClockAhead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.csv"));
    const QByteArray ahead = testsupport::chained(
            {"1,2099-01-01T08:00:00.000+08:00,point,C-1,,,J1,op,12.200mΩ,0.0122,PASS,0.012,0.0124,5,,,,,,,sim,"
             "micro-ohm-meter 1.2.0,,,,simple,L-1,,,"},
            3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(ahead), qint64(ahead.size()));
    file.close();
    const Run appended = runCapture({"--interval", "100", "--samples", "3", "--dut", "C-2", "--output", path, "--append"},
                                    liftThen({M12_345}));
    QVERIFY2(appended.exitCode == 0, appended.err.constData());
    results::File read;
    results::Problem problem;
    QVERIFY2(results::readFile(path, read, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows.at(1).dut, QStringLiteral("C-2"));
    // 2099-01-01T00:00:00 UTC, in whatever offset this machine writes.
    QCOMPARE(QDateTime::fromString(read.rows.at(1).time, Qt::ISODateWithMs).toMSecsSinceEpoch(),
             QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestCliCapture)
#include "tst_clicapture.moc"
