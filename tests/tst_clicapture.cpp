// `micro-ohm-meter-cli capture` through the simulated executable: the exit statuses of
// the verdicts and of the errors, and the results row it prints. OHM_SIM_SCENARIO
// scripts the live readings ("readings=" cycles through ReadingCodes, "probe" is an
// operator touching parts: open, bounce, settle, hold, lift).

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

const QByteArray ResultsHeader = "number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
                                 "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                                 "instrument,program";

// ReadingCodes: value word low, high, decimals/unit, extend/divisor.
const QByteArray M12_345 = "39303104"; // 12345 / 1000, 3 decimals, mΩ: 12.345mΩ
const QByteArray M10_000 = "10273104"; // 10.000mΩ
const QByteArray M10_050 = "42273104"; // 10.050mΩ
const QByteArray Overload = "F82A3101"; // 11000 / 10: OL

using testsupport::Run;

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
    void usageErrors_data();
    void usageErrors();
    void toFile();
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
    const QByteArray steady = "readings=" + M12_345;
    // Probe: OL, bounce, settle; the first window within 0.1 % is 12.308 12.304 12.300
    // 12.301 12.302 mΩ, mean 12.303 mΩ.
    QTest::newRow("probe within the limits: PASS, 0")
            << QByteArray("probe") << fast + QStringList{"--low", "12.0m", "--high", "12.4m", "--dut", "P-1"} << 0
            << "12.303mΩ" << "PASS" << 5;
    QTest::newRow("no limits: not judged, 0")
            << steady << fast + QStringList{"--samples", "3"} << 0 << "12.345mΩ" << "—" << 3;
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
            << QByteArray("readings=" + M10_000 + "," + M10_050)
            << fast + QStringList{"--timeout", "0.5", "--low", "9m", "--high", "11m"} << 8 << "*" << "UNSTABLE" << 5;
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
    QCOMPARE(row.size(), 19);
    QCOMPARE(row[0], QByteArray("1"));
    if (reading != QLatin1String("*"))
        QCOMPARE(QString::fromUtf8(row[5]), reading);
    QCOMPARE(QString::fromUtf8(row[7]), verdict);
    QCOMPARE(row[10].toInt(), samples);
    QCOMPARE(row[17], QByteArray("/dev/hidraw60"));
    QVERIFY(row[18].startsWith("micro-ohm-meter "));
}

void TestCliCapture::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named"); // the message names this

    QTest::newRow("N below 3") << QStringList{"--samples", "2"} << QByteArray("--samples");
    QTest::newRow("N above 50") << QStringList{"--samples", "51"} << QByteArray("--samples");
    QTest::newRow("low without high") << QStringList{"--low", "1m"} << QByteArray("--high");
    QTest::newRow("a limit that is no value") << QStringList{"--low", "abc", "--high", "1m"} << QByteArray("abc");
    QTest::newRow("spread of zero") << QStringList{"--spread", "0"} << QByteArray("--spread");
    QTest::newRow("timeout out of range") << QStringList{"--timeout", "1e10"} << QByteArray("--timeout");
    QTest::newRow("interval too short") << QStringList{"--interval", "10"} << QByteArray("--interval");
}

void TestCliCapture::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    const Run run = runCapture(arguments, "readings=" + M12_345);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(named), run.err.constData());
}

void TestCliCapture::toFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.csv"));
    const Run run = runCapture({"--interval", "100", "--samples", "3", "--dut", "A 7", "--point", "J1", "--operator",
                                "Wang", "--output", path},
                               "readings=" + M12_345);
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], ResultsHeader);
    const QList<QByteArray> row = fields(lines[1]);
    QCOMPARE(row.size(), 19);
    QCOMPARE(row[2], QByteArray("A 7"));
    QCOMPARE(row[3], QByteArray("J1"));
    QCOMPARE(row[4], QByteArray("Wang"));
    QCOMPARE(row[6], QByteArray("0.012345"));

    // The next part goes after it with --append, numbered on.
    const Run appended = runCapture({"--interval", "100", "--samples", "3", "--dut", "A 8", "--output", path, "--append"},
                                    "readings=" + M12_345);
    QVERIFY2(appended.exitCode == 0, appended.err.constData());
    QVERIFY(file.seek(0));
    const QList<QByteArray> both = file.readAll().split('\n');
    QCOMPARE(both.size(), 4);
    QCOMPARE(both[0], ResultsHeader);
    QCOMPARE(both[1], lines[1]);
    QCOMPARE(fields(both[2]).mid(0, 3), (QList<QByteArray>{"2", fields(both[2])[1], "A 8"}));

    // Without --append an existing file is refused before any sample, and left as it is.
    const Run refused = runCapture({"--interval", "100", "--samples", "3", "--output", path}, "readings=" + M12_345);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--append"), refused.err.constData());
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll().split('\n'), both);
}

QTEST_GUILESS_MAIN(TestCliCapture)
#include "tst_clicapture.moc"
