// `micro-ohm-meter-cli capture --plan` through the simulated executable: a whole part
// under a test plan. OHM_SIM_SCENARIO "probe-points=K" is an operator touching the four
// points of the example plan on its K-th part (1 PASS, 2 J3 FAIL-HI, 3 J2 never
// settles); the plan here is the example's with a shorter timeout, so that the part
// that never settles times out in 2.5 s rather than 10. Every file written is read
// back row by row and checked by `verify`.

#include "results/resultsformat.h"
#include "fulldisk.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

using testsupport::Run;

// The example plan's points (resources/plans/example.json); at 100 ms a sample, a
// stable point is taken about 1 s after the probes land, and the drifting J2 of the
// third part is in contact for 11.5 s.
const QByteArray PlanPoints = R"("points": [
    {"name": "J1", "low": "11.9m", "high": "12.4m"},
    {"name": "J2", "nominal": "12.1m", "percent": 2},
    {"name": "J3", "low": "24.5m", "high": "25.5m"},
    {"name": "J4", "nominal": "8.2m", "percent": 3, "zero": "0.015m"}
  ])";

QByteArray planText(const QByteArray &extra = QByteArray())
{
    return R"({
  "name": "Example busbar module",
  "id_pattern": "^EX-[0-9]{4}$",
  "capture": {"samples": 5, "spread_percent": 0.1, "timeout_s": 2.5},
  )" + extra + PlanPoints + "\n}\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QProcessEnvironment scenarioEnvironment(const QByteArray &scenario)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
    return env;
}

Run runCli(const QStringList &arguments, const QByteArray &scenario = "probe-points")
{
    return testsupport::runProgram(SimulatedCli, arguments, scenarioEnvironment(scenario));
}

bool readResults(const QString &path, results::File &file, QString &why)
{
    results::Problem problem;
    const bool ok = results::readFile(path, file, problem, [](const char *source) { return QString::fromUtf8(source); });
    why = QStringLiteral("line %1: %2").arg(problem.line).arg(problem.message);
    return ok;
}

QStringList pointNames(const results::File &file)
{
    QStringList names;
    for (const results::Row &row : file.rows) {
        if (row.kind == results::Kind::Point)
            names << row.point;
    }
    return names;
}

QStringList verdictWords(const results::File &file)
{
    QStringList words;
    for (const results::Row &row : file.rows)
        words << QString::fromLatin1(results::verdictWord(row.verdict));
    return words;
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestPlanCapture : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void refusals_data();
    void refusals();
    void stoppedPartThenAppended();
    void partVerdictNotRecorded();
    void phaseBalance();
};

// The exit status and the rows of a part, each point's verdict and then the part's.
void TestPlanCapture::parts_data()
{
    QTest::addColumn<int>("part");           // of the probe-points cycle
    QTest::addColumn<QByteArray>("planExtra"); // keys added to the plan
    QTest::addColumn<QStringList>("extraArguments");
    QTest::addColumn<bool>("toFile");         // --output, else standard output
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("verdicts"); // of the rows in order, the part's last
    QTest::addColumn<QByteArray>("tally");     // the summary of the part's points, by hand

    QTest::newRow("every point passes: PASS, 0, standard output")
            << 1 << QByteArray() << QStringList() << false << 0
            << QStringList{"PASS", "PASS", "PASS", "PASS", "PASS"}
            << QByteArray("points 4: PASS 4, FAIL 0, UNSTABLE 0, not judged 0; Point yield 100.0 %");
    // A failed point does not end the part: the points after it are still touched.
    QTest::newRow("J3 high: FAIL, 7")
            << 2 << QByteArray() << QStringList() << true << 7
            << QStringList{"PASS", "PASS", "FAIL-HI", "PASS", "FAIL"}
            << QByteArray("points 4: PASS 3, FAIL 1, UNSTABLE 0, not judged 0; Point yield 75.0 %");
    // J2 times out in contact: the part ends there, J3 and J4 are never touched.
    QTest::newRow("J2 never settles: INCOMPLETE, 8")
            << 3 << QByteArray() << QStringList() << true << 8
            << QStringList{"PASS", "UNSTABLE", "INCOMPLETE"}
            << QByteArray("points 2: PASS 1, FAIL 0, UNSTABLE 1, not judged 0; Point yield 50.0 %");
    // At the reference temperature the correction is a factor 1: the same verdicts,
    // with the correction's columns filled and checked by the reader.
    QTest::newRow("temperature corrected at 20 °C: PASS, 0")
            << 1 << QByteArray(R"("temperature": {"material": "copper", "reference_c": 20},
  )") << QStringList{"--temperature", "20"} << true << 0
            << QStringList{"PASS", "PASS", "PASS", "PASS", "PASS"}
            << QByteArray("points 4: PASS 4, FAIL 0, UNSTABLE 0, not judged 0; Point yield 100.0 %");
}

void TestPlanCapture::parts()
{
    QFETCH(int, part);
    QFETCH(QByteArray, planExtra);
    QFETCH(QStringList, extraArguments);
    QFETCH(bool, toFile);
    QFETCH(int, status);
    QFETCH(QStringList, verdicts);
    QFETCH(QByteArray, tally);

    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    const QByteArray plan = planText(planExtra);
    QVERIFY(writeFile(planPath, plan));
    const QString results = dir.filePath(QStringLiteral("results.csv"));
    QStringList arguments{"capture", "--plan", planPath, "--dut", "EX-0042", "--operator", "Lin", "--interval", "100"};
    arguments += extraArguments;
    if (toFile)
        arguments += QStringList{"--output", results};

    const Run run = runCli(arguments, "probe-points=" + QByteArray::number(part));
    QVERIFY2(!run.crashed, run.err.constData());
    QVERIFY2(run.exitCode == status, run.err.constData());
    if (!toFile) {
        QVERIFY(writeFile(results, run.out));
    } else {
        QCOMPARE(run.out, QByteArray());
    }

    results::File file;
    QString why;
    QVERIFY2(readResults(results, file, why), qPrintable(why));
    QCOMPARE(verdictWords(file), verdicts);
    const int points = verdicts.size() - 1;
    const QStringList touched = QStringList{"J1", "J2", "J3", "J4"}.mid(0, points);
    QCOMPARE(pointNames(file), touched);
    for (int i = 0; i < file.rows.size(); ++i) {
        const results::Row &row = file.rows.at(i);
        QCOMPARE(row.number, qint64(i + 1));
        QCOMPARE(row.kind, i < points ? results::Kind::Point : results::Kind::Part);
        QCOMPARE(row.dut, QStringLiteral("EX-0042"));
        QCOMPARE(row.operatorName, QStringLiteral("Lin"));
        QCOMPARE(row.plan, QStringLiteral("Example busbar module"));
        QCOMPARE(row.planSha256, sha256Of(plan));
        // The correction's columns: in point rows under a corrected plan only.
        if (!planExtra.isEmpty() && row.kind == results::Kind::Point)
            QCOMPARE(row.temperatureC, 20.0);
        else
            QVERIFY(std::isnan(row.temperatureC));
    }
    // The point's lead zero is in J4's row.
    if (points == 4)
        QCOMPARE(file.rows.at(3).zeroOhms, 0.000015);

    // The operator is told each point to touch, and no point beyond the part's end.
    for (int i = 1; i <= 4; ++i) {
        const QByteArray touch = "touch J" + QByteArray::number(i) + " (" + QByteArray::number(i) + " of 4)";
        QVERIFY2(run.err.contains(touch) == (i <= points), run.err.constData());
    }
    QVERIFY2(run.err.contains("EX-0042 " + verdicts.last().toLatin1()), run.err.constData());
    QVERIFY2(run.err.contains("micro-ohm-meter-cli: " + tally + "\n"), run.err.constData());

    const Run verify = runCli({"verify", results});
    QVERIFY2(!verify.crashed && verify.exitCode == 0, verify.err.constData());
}

// Refused before the instrument is touched: exit status 2, the reason said, no rows.
void TestPlanCapture::refusals_data()
{
    QTest::addColumn<QByteArray>("plan"); // written to plan.json; empty: no file
    QTest::addColumn<QStringList>("arguments"); // after "capture --plan plan.json"
    QTest::addColumn<QByteArray>("said");

    const QByteArray plan = planText();
    const QByteArray corrected = planText(R"("temperature": {"material": "copper"},
  )");
    QByteArray swapped = plan;
    swapped.replace(R"("low": "24.5m", "high": "25.5m")", R"("low": "25.5m", "high": "24.5m")");

    QTest::newRow("plan with a point's limits swapped")
            << swapped << QStringList{"--dut", "EX-0001"} << QByteArray("point J3");
    QTest::newRow("no plan file") << QByteArray() << QStringList{"--dut", "EX-0001"} << QByteArray("plan.json");
    QTest::newRow("id not matching the pattern")
            << plan << QStringList{"--dut", "EX-12"} << QByteArray("EX-12");
    QTest::newRow("no id") << plan << QStringList() << QByteArray("--dut");
    QTest::newRow("--point with --plan")
            << plan << QStringList{"--dut", "EX-0001", "--point", "J1"} << QByteArray("--point");
    QTest::newRow("--low and --high with --plan")
            << plan << QStringList{"--dut", "EX-0001", "--low", "1m", "--high", "2m"} << QByteArray("--low");
    QTest::newRow("--accuracy with --plan")
            << plan << QStringList{"--dut", "EX-0001", "--accuracy", "0.1%+3"} << QByteArray("--accuracy");
    QTest::newRow("--decision-rule with --plan")
            << plan << QStringList{"--dut", "EX-0001", "--decision-rule", "simple"} << QByteArray("--decision-rule");
    QTest::newRow("corrected plan without --temperature")
            << corrected << QStringList{"--dut", "EX-0001"} << QByteArray("--temperature");
    QTest::newRow("corrected plan, temperature with a comma")
            << corrected << QStringList{"--dut", "EX-0001", "--temperature", "23,5"} << QByteArray("23,5");
    QTest::newRow("corrected plan, temperature out of range")
            << corrected << QStringList{"--dut", "EX-0001", "--temperature", "400"} << QByteArray("400");
    QTest::newRow("--temperature for a plan that does not correct")
            << plan << QStringList{"--dut", "EX-0001", "--temperature", "20"} << QByteArray("--temperature");
}

void TestPlanCapture::refusals()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);

    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    if (!plan.isEmpty())
        QVERIFY(writeFile(planPath, plan));
    const Run run = runCli(QStringList{"capture", "--plan", planPath, "--interval", "100"} + arguments);
    QVERIFY(!run.crashed);
    QVERIFY2(run.exitCode == 2, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(said), run.err.constData());
    QVERIFY2(!run.err.contains("touch"), run.err.constData());
}

// SIGTERM while J2 is awaited: J1's row and the part's (INCOMPLETE) are written, then
// the logger ends by the signal as a single capture does. The next part appended to
// the file continues its numbers and chain.
void TestPlanCapture::stoppedPartThenAppended()
{
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    QVERIFY(writeFile(planPath, planText()));
    const QString results = dir.filePath(QStringLiteral("results.csv"));

    QProcess process;
    process.setProcessEnvironment(scenarioEnvironment("probe-points=1"));
    process.start(SimulatedCli, {"capture", "--plan", planPath, "--dut", "EX-0001", "--interval", "100", "--output",
                                 results});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("touch J2 (2 of 4)"), 30000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // killed by the signal

    results::File file;
    QString why;
    QVERIFY2(readResults(results, file, why), qPrintable(why));
    QCOMPARE(verdictWords(file), (QStringList{"PASS", "INCOMPLETE"}));
    QCOMPARE(pointNames(file), QStringList{"J1"});

    // The third part of the cycle, appended: J1 PASS, J2 UNSTABLE, INCOMPLETE.
    const Run next = runCli({"capture", "--plan", planPath, "--dut", "EX-0002", "--interval", "100", "--output", results,
                             "--append"},
                            "probe-points=3");
    QVERIFY2(!next.crashed && next.exitCode == 8, next.err.constData());
    QVERIFY2(readResults(results, file, why), qPrintable(why));
    QCOMPARE(verdictWords(file), (QStringList{"PASS", "INCOMPLETE", "PASS", "UNSTABLE", "INCOMPLETE"}));
    QCOMPARE(file.rows.last().number, qint64(5));
    QCOMPARE(file.rows.last().dut, QStringLiteral("EX-0002"));
    const Run verify = runCli({"verify", results});
    QVERIFY2(!verify.crashed && verify.exitCode == 0, verify.err.constData());
}

void TestPlanCapture::phaseBalance()
{
    // The first part of the cycle: J1 12.150, J2 12.100 mΩ (each held within ±2 μΩ), every
    // point PASS; J1 and J2 as a group are 0.05 / 12.125 = 0.41 % apart (0.38 to 0.45 %
    // with the noise), above the 0.3 % allowed: the part is FAIL, exit 7, and says why.
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    QVERIFY(writeFile(planPath, planText(R"("balance": [{"points": ["J1", "J2"], "max_percent": 0.3}],
  )")));
    const QString results = dir.filePath(QStringLiteral("results.csv"));
    const Run run = runCli({"capture", "--plan", planPath, "--dut", "EX-0042", "--interval", "100", "--output", results},
                           "probe-points=1");
    QVERIFY2(!run.crashed && run.exitCode == 7, run.err.constData());
    QVERIFY2(run.err.contains("EX-0042 FAIL: 4 of 4 points passed"), run.err.constData());
    QVERIFY2(run.err.contains("J1, J2: imbalance 0.4"), run.err.constData());
    QVERIFY2(run.err.contains("%, above the 0.3 % allowed"), run.err.constData());
    // The part is recorded FAIL with the group's imbalance, limit and points, and the
    // file verifies.
    results::File file;
    QString why;
    QVERIFY2(readResults(results, file, why), qPrintable(why));
    QCOMPARE(verdictWords(file), (QStringList{"PASS", "PASS", "PASS", "PASS", "FAIL"}));
    const results::Row part = file.rows.last();
    QVERIFY2(part.imbalancePercent > 0.3 && part.imbalancePercent < 0.5, qPrintable(QString::number(part.imbalancePercent)));
    QCOMPARE(part.maxImbalancePercent, 0.3);
    QCOMPARE(part.balancePoints, (QStringList{"J1", "J2"}));
    const Run verify = runCli({"verify", results});
    QVERIFY2(!verify.crashed && verify.exitCode == 0, verify.err.constData());

    // The part row edited to pass with an imbalance within 0.3 %, and chained again as a
    // forger would: verify recomputes the imbalance from J1 and J2 and refuses the line.
    QFile in(results);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = in.readAll().split('\n');
    in.close();
    QCOMPARE(lines.size(), 7); // header, four points, the part, nothing after the last '\n'
    QList<QByteArray> fields = lines[5].split(',');
    const QByteArray previousChain = lines[4].mid(lines[4].lastIndexOf(',') + 1);
    fields[10] = "PASS";
    fields[27] = "0.25";
    fields.removeLast();
    const QByteArray body = fields.join(',');
    lines[5] = body + ',' + results::chainOf(previousChain, body);
    QVERIFY(writeFile(results, lines.join('\n')));
    const Run tampered = runCli({"verify", results});
    QVERIFY2(!tampered.crashed && tampered.exitCode == 9, tampered.err.constData());
    QVERIFY2(tampered.err.contains("line 6: imbalance 0.25 % does not agree with the points' values"),
             tampered.err.constData());
}

QTEST_GUILESS_MAIN(TestPlanCapture)
// The disk fills up after the part's four point rows: the part's row cannot be
// written. The part's verdict is not announced as if it counted; the operator is told
// it was not recorded, and the run fails.
void TestPlanCapture::partVerdictNotRecorded()
{
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    QVERIFY(writeFile(planPath, planText()));
    const auto capture = [&](const QString &results) {
        return runCli({"capture", "--plan", planPath, "--dut", "EX-0042", "--operator", "Lin", "--interval", "100",
                       "--output", results},
                      "probe-points=1");
    };
    // A first run to learn where the part's row begins and ends (the rows of this
    // scenario always have the same length).
    const QString whole = dir.filePath(QStringLiteral("whole.csv"));
    const Run first = capture(whole);
    QVERIFY2(!first.crashed && first.exitCode == 0, first.err.constData());
    const QByteArray bytes = testsupport::fileBytes(whole);
    const int partStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    QVERIFY(bytes.mid(partStart).contains(",part,"));

    const QString results = dir.filePath(QStringLiteral("results.csv"));
    Run run;
    {
        testsupport::FullDisk disk;
        QVERIFY(disk.limitTo(rlim_t(partStart + (bytes.size() - partStart) / 2)));
        run = capture(results); // the logger inherits the limit
    }
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("EX-0042: 4 of 4 points passed, but the part’s verdict was not recorded in the results file"),
             run.err.constData());
    QVERIFY2(!run.err.contains("EX-0042 PASS"), run.err.constData());
    // The header and the four point rows are whole lines; no whole line is a part's.
    const QByteArray written = testsupport::fileBytes(results);
    const QByteArray lines = written.left(written.lastIndexOf('\n') + 1);
    const QByteArray rows = lines.mid(lines.indexOf('\n') + 1); // after the header
    QCOMPARE(rows.count('\n'), 4);
    QCOMPARE(rows.count(",point,"), 4);
    QCOMPARE(rows.count(",part,"), 0);
}

#include "tst_plancapture.moc"
