// `micro-ohm-meter-cli heatrun` through the simulated executable: the cooling winding of
// the simulated instrument (OHM_SIM_SCENARIO "cooling=TAU", sim/coolingscenario.h)
// sampled and extrapolated back to switch-off, its heat-run file read back with --from,
// a `log` file of a hand-worked curve, and the exit statuses.
//
// The simulated winding: copper, R1 = 12.000 mΩ at 20.0 °C, θa = 22.0 °C, 97.0 °C at
// switch-off: R∞ = 12 · 256.5 / 254.5 = 12.0943026 mΩ, R2 = 12 · 331.5 / 254.5 =
// 15.6306483 mΩ, Δθ = 75 K.

#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

using testsupport::Run;

Run heatRun(const QStringList &arguments, const QByteArray &scenario = "cooling=5")
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
    return testsupport::runProgram(SimulatedCli, QStringList{QStringLiteral("heatrun")} + arguments, env);
}

// The simulated copper winding was made with k = 234.5, given as a number.
const QStringList SimulatedWinding{"--cold", "12.000m", "--cold-temperature", "20", "--ambient", "22",
                                   "--k", "234.5"};

// The copper curve of 75 K above 22 °C with τ = 300 s, every 30 s, as a `log` file whose
// first reading is 30 s after switch-off (--delay 30).
QByteArray copperLog()
{
    const QVector<QByteArray> readings = {"15.294", "14.990", "14.714", "14.465", "14.239", "14.035", "13.850",
                                          "13.683", "13.532", "13.395", "13.271", "13.159", "13.058", "12.966",
                                          "12.883", "12.808", "12.740", "12.679", "12.623", "12.573"};
    QByteArray file = "number,time,mode,range,reading,ohms\n";
    // An OL while the probes were lifted: no reading, left out.
    file += "1,2026-11-05T14:00:15.000+01:00,auto,10mΩ,OL,\n";
    const QDateTime first = QDateTime::fromString(QStringLiteral("2026-11-05T14:00:30.000+01:00"), Qt::ISODateWithMs);
    for (int i = 0; i < readings.size(); ++i) {
        const QByteArray ohms = QByteArray::number(readings[i].toDouble() / 1000.0, 'f', 6);
        file += QByteArray::number(i + 2) + ',' + first.addSecs(30 * i).toString(Qt::ISODateWithMs).toUtf8()
                + ",auto,10mΩ," + readings[i] + "mΩ," + ohms + '\n';
    }
    return file;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QJsonObject jsonOf(const Run &run)
{
    const QJsonDocument doc = QJsonDocument::fromJson(run.out);
    return doc.object();
}

} // namespace

class TestHeatRunCommand : public QObject
{
    Q_OBJECT

private slots:
    void simulatedCooling();
    void fromLogFile();
    void exitStatuses_data();
    void exitStatuses();
};

void TestHeatRunCommand::simulatedCooling()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("cooling.csv"));
    // 40 readings 100 ms apart: 4 s of a curve with τ = 300 s. A slow curve, as a real
    // winding's: the readings' times are the logger's clock, a few milliseconds off the
    // simulated winding's on a busy machine, which is 0.06 μΩ per 5 ms here (and was
    // 3.5 μΩ with τ = 5 s).
    const Run live = heatRun(SimulatedWinding + QStringList{"--interval", "100", "--count", "40", "--output", file,
                                                            "--json", "--rated-kw", "30"},
                             "cooling=300");
    QCOMPARE(live.exitCode, 0);
    const QJsonObject result = jsonOf(live);
    QCOMPARE(result.keys(), (QStringList{"delay_ok", "points_used", "r2_ohms", "r_inf_ohms", "rise_k", "tau_s"}));
    QVERIFY(std::fabs(result.value("r_inf_ohms").toDouble() - 0.0120943026) < 1e-10);
    // The simulated noise is ±1 μΩ: the extrapolation lands within 2 μΩ of R2, Δθ within
    // 0.05 K (1 μΩ is 0.02 K here).
    QVERIFY2(std::fabs(result.value("r2_ohms").toDouble() - 0.0156306483) < 2e-6, live.out.constData());
    QVERIFY2(std::fabs(result.value("rise_k").toDouble() - 75.0) < 0.05, live.out.constData());
    // 4 s of 300: the slope of ln(R − R∞) is known to about 1 %.
    QVERIFY2(std::fabs(result.value("tau_s").toDouble() - 300.0) < 15.0, live.out.constData());
    QCOMPARE(result.value("points_used").toInt(), 40);
    QCOMPARE(result.value("delay_ok"), QJsonValue(true)); // the first reading now, 30 s allowed

    // The heat-run file: every reading with its seconds since switch-off.
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const testsupport::Csv csv = testsupport::parseCsv(written.readAll());
    QVERIFY2(csv.wellFormed(), qPrintable(csv.error));
    QCOMPARE(csv.rows.size(), 41);
    QCOMPARE(csv.rows.first(), (QStringList{"number", "seconds", "time", "reading", "ohms"}));
    QCOMPARE(csv.rows.at(1).at(0), QStringLiteral("1"));
    QVERIFY(csv.rows.at(1).at(1).toDouble() < 0.05);
    QVERIFY(csv.rows.at(40).at(1).toDouble() > 3.8);
    QCOMPARE(csv.rows.at(1).at(3), QStringLiteral("15.631mΩ")); // R2 at 1 μΩ, the noise 0 first

    // Read back: the same result from the file, the delay check without a rated power
    // not made.
    const Run again = heatRun(SimulatedWinding + QStringList{"--from", file, "--json"});
    QCOMPARE(again.exitCode, 0);
    const QJsonObject fromFile = jsonOf(again);
    // The file keeps the seconds to the millisecond the run used, and the ohms exactly.
    QVERIFY(std::fabs(fromFile.value("r2_ohms").toDouble() - result.value("r2_ohms").toDouble()) < 1e-15);
    QVERIFY(std::fabs(fromFile.value("rise_k").toDouble() - result.value("rise_k").toDouble()) < 1e-9);
    QCOMPARE(fromFile.value("points_used").toInt(), 40);
    QCOMPARE(fromFile.value("delay_ok"), QJsonValue(QJsonValue::Null));
}

void TestHeatRunCommand::fromLogFile()
{
    QTemporaryDir dir;
    const QString log = writeFile(dir, QStringLiteral("log.csv"), copperLog());
    QVERIFY(!log.isEmpty());
    // Rated 55 kW: 90 s allowed, the first reading came at 30 s.
    const Run run = heatRun(SimulatedWinding + QStringList{"--from", log, "--delay", "30", "--rated-kw", "55"});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QStringLiteral("R∞ = 12.0943 mΩ")), qPrintable(out));
    // R2 15.63065 mΩ less a tenth of a μΩ of rounding; Δθ 75.00 K, θ2 97.0 °C.
    QVERIFY2(out.contains(QStringLiteral("R2 = 15.6306 mΩ")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Δθ = 75.00 K")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("97.0 °C")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("20 readings")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("within the 90.0 s limit for 55.0 kW")), qPrintable(out));

    // Rated 40 kW: 30 s allowed, the first reading at 45 s is beyond and said so.
    const Run late = heatRun(SimulatedWinding + QStringList{"--from", log, "--delay", "45", "--rated-kw", "40", "--json"});
    QCOMPARE(late.exitCode, 0);
    QCOMPARE(jsonOf(late).value("delay_ok"), QJsonValue(false));
    QVERIFY2(late.err.contains("beyond the 30.0 s limit"), late.err.constData());
}

void TestHeatRunCommand::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: the copper log, SHORT: three lines of it
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // said on standard output or error

    const QStringList winding = SimulatedWinding;
    QTest::newRow("ambient 60 °C: readings below R∞, 13")
            << QStringList{"--cold", "12.000m", "--cold-temperature", "20", "--ambient", "60", "--material",
                           "copper", "--from", "FILE"}
            << 13 << QByteArray("not above R∞");
    QTest::newRow("two readings, 13") << winding + QStringList{"--from", "SHORT"} << 13 << QByteArray("Too few readings");
    QTest::newRow("all dropped but two, 13")
            << winding + QStringList{"--from", "FILE", "--drop", "18"} << 13 << QByteArray("Too few readings");
    QTest::newRow("no --cold, 2") << QStringList{"--cold-temperature", "20", "--ambient", "22", "--material", "copper",
                                                 "--from", "FILE"}
                                  << 2 << QByteArray("--cold");
    QTest::newRow("brass, 2") << QStringList{"--cold", "12m", "--cold-temperature", "20", "--ambient", "22",
                                             "--material", "brass", "--from", "FILE"}
                              << 2 << QByteArray("brass");
    QTest::newRow("α for k, 2") << QStringList{"--cold", "12m", "--cold-temperature", "20", "--ambient", "22", "--k",
                                               "0.00393", "--from", "FILE"}
                                << 2 << QByteArray("0.00393");
    QTest::newRow("a temperature with a comma, 2")
            << QStringList{"--cold", "12m", "--cold-temperature", "20,5", "--ambient", "22", "--material", "copper",
                           "--from", "FILE"}
            << 2 << QByteArray("20,5");
    QTest::newRow("--from with --count, 2") << winding + QStringList{"--from", "FILE", "--count", "5"} << 2
                                            << QByteArray("--count");
    QTest::newRow("live without --count or --duration, 2") << winding << 2 << QByteArray("--count");
    QTest::newRow("a heat-run file with --delay, 2") << winding + QStringList{"--from", "HEATRUN", "--delay", "10"} << 2
                                                     << QByteArray("--delay");
    QTest::newRow("not a cooling file, 1") << winding + QStringList{"--from", "OTHER"} << 1 << QByteArray("header");
    QTest::newRow("no instrument, 3") << winding + QStringList{"--count", "3"} << 3 << QByteArray();
    QTest::newRow("θ1 999999 °C: no cold data, 13")
            << QStringList{"--cold", "12.000m", "--cold-temperature", "999999", "--ambient", "22", "--material",
                           "copper", "--from", "FILE"}
            << 13 << QByteArray("θ1 and θa from -60 to 300 °C");
    // --json alone on standard output: the readings go nowhere, and are not said to be written.
    QTest::newRow("--json without --output: none written, 0")
            << winding + QStringList{"--count", "5", "--interval", "100", "--json"} << 0
            << QByteArray("5 cooling readings taken, none written (--json without --output)");
}

void TestHeatRunCommand::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QByteArray log = copperLog();
    const QMap<QString, QString> files{
            {"FILE", writeFile(dir, "log.csv", log)},
            {"SHORT", writeFile(dir, "short.csv", log.left(log.indexOf('\n', log.indexOf("14.990")) + 1))},
            {"HEATRUN", writeFile(dir, "heatrun.csv", "number,seconds,time,reading,ohms\n1,0.000,,15.000mΩ,0.015\n")},
            {"OTHER", writeFile(dir, "other.csv", "number,reading,ohms\n1,15.000mΩ,0.015\n")}};
    for (QString &argument : arguments)
        argument = files.value(argument, argument);
    const Run run = heatRun(arguments, QTest::currentDataTag() == QByteArray("no instrument, 3") ? "no-device" : "cooling");
    QCOMPARE(run.exitCode, status);
    QVERIFY2((run.out + run.err).contains(message), (run.out + run.err).constData());
    // Without a fit there is no R2 or Δθ to print.
    QVERIFY(!run.out.contains("R2 =") && !run.out.contains("Δθ ="));
}

QTEST_GUILESS_MAIN(TestHeatRunCommand)
#include "tst_heatruncommand.moc"
