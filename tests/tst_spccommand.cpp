// `micro-ohm-meter-cli spc FILE...`: the chart figures and the signals of a results file's
// history, in words and as JSON, exit 0 without a signal and 10 with one; and `capture
// --plan --append`, which says on standard error the signals its new rows complete.
//
// The file: the 25 J1 results of tests/spcfixture.h (the baseline, its limits worked out
// there), then the results under test.

#include "results/resultsformat.h"
#include "tests/spcfixture.h"
#include "tests/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QString Cli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli");
const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");
using spcfixture::PlanName;
using spcfixture::resultsFile;
using spcfixture::writeFile;

QVector<int> baseline()
{
    return spcfixture::baselineValues();
}

} // namespace

class TestSpcCommand : public QObject
{
    Q_OBJECT

private slots:
    void chartsOfAFile_data();
    void chartsOfAFile();
    void jsonSignals();
    void refusals_data();
    void refusals();
    void newBaselineRecorded();
    void captureAppendSaysTheSignal();

private:
    QTemporaryDir dir;
};

void TestSpcCommand::chartsOfAFile_data()
{
    QTest::addColumn<QVector<int>>("after"); // the results after the baseline, μΩ
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outHas");

    QTest::newRow("inside the limits: no signal, exit 0")
            << QVector<int>{12170, 12140} << QStringList{} << 0
            << QStringList{"J1 (Example busbar module): 27 results, baseline: the first 25 results",
                           "centre 0.0121548 Ω, σ 0.000008865248 Ω, UCL 0.0121814 Ω, LCL 0.0121282 Ω; "
                           "mean MR 0.00001 Ω, MR UCL 0.00003267 Ω; rules western-electric"};
    // 12.190 mΩ is beyond UCL 12.1814; 0.040 mΩ from the 25th (12.150) is beyond 0.03267.
    QTest::newRow("beyond UCL: WE1 and MR, exit 10")
            << QVector<int>{12190} << QStringList{} << 10
            << QStringList{"J1 (Example busbar module): WE1, row 26, part EX-0026: 1 point beyond 3σ",
                           "J1 (Example busbar module): MR, row 26, parts EX-0025, EX-0026: "
                           "a moving range above its upper control limit"};
    QTest::newRow("another point: nothing to chart")
            << QVector<int>{12190} << QStringList{"--point", "J2"} << 0 << QStringList{"point J2 has no results to chart"};
    // With a baseline of 30 the 26 results are still the baseline's.
    QTest::newRow("--baseline 30: still collecting")
            << QVector<int>{12190} << QStringList{"--baseline", "30"} << 0
            << QStringList{"26 results, collecting the baseline (30 needed)"};
    // 8 above the centre 12.1548, within 1 sigma (12.1637): WE4, not N2 (9 needed).
    QTest::newRow("8 above: WE4") << QVector<int>(8, 12.158e3) << QStringList{} << 10
                                  << QStringList{"WE4, row 33, parts EX-0026 … EX-0033: 8 points in a row"};
    QTest::newRow("8 above under Nelson: no signal")
            << QVector<int>(8, 12.158e3) << QStringList{"--rules", "nelson"} << 0 << QStringList{"rules nelson"};
}

void TestSpcCommand::chartsOfAFile()
{
    QFETCH(QVector<int>, after);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outHas);
    const QString file = dir.filePath(QStringLiteral("chart.csv"));
    QVERIFY(writeFile(file, resultsFile(baseline() + after)));
    const testsupport::Run run = testsupport::runProgram(Cli, QStringList{"spc", file} + arguments);
    QVERIFY(!run.crashed);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.exitCode, exitCode);
    for (const QString &text : outHas)
        QVERIFY2(out.contains(text), qPrintable(out));
}

void TestSpcCommand::jsonSignals()
{
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    QVERIFY(writeFile(first, resultsFile(baseline() + QVector<int>{12190})));
    const testsupport::Run run = testsupport::runProgram(Cli, {"spc", first, "--json"});
    QCOMPARE(run.exitCode, 10);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject we1 = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(we1.value("point").toString(), QStringLiteral("J1"));
    QCOMPARE(we1.value("plan").toString(), PlanName);
    QCOMPARE(we1.value("rule").toString(), QStringLiteral("WE1"));
    QCOMPARE(we1.value("number").toInt(), 26);
    QCOMPARE(we1.value("file").toString(), first);
    QVERIFY(qAbs(we1.value("centre").toDouble() - 0.0121548) < 1e-12);
    QVERIFY(qAbs(we1.value("ucl").toDouble() - 0.0121814) < 1e-12);
    QVERIFY(qAbs(we1.value("lcl").toDouble() - 0.0121282) < 1e-12);
    const QJsonObject mr = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(mr.value("rule").toString(), QStringLiteral("MR"));
    QCOMPARE(mr.value("numbers").toVariant().toList(), (QVariantList{25, 26}));
}

// `spc FILE --new-baseline J1 --operator NAME`: a baseline row after row 26 (WE1 and MR,
// see chartsOfAFile); the history keeps those signals, and J1's chart after it collects a
// new baseline from nothing. The row is chained: edited, the file no longer verifies.
void TestSpcCommand::newBaselineRecorded()
{
    const QString file = dir.filePath(QStringLiteral("rebased.csv"));
    QVERIFY(writeFile(file, resultsFile(baseline() + QVector<int>{12190})));
    testsupport::Run run = testsupport::runProgram(Cli, {"spc", file, "--new-baseline", "J1", "--operator", "Li Wei"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(QString::fromUtf8(run.out).contains(QStringLiteral("row 27")), run.out.constData());
    results::File read;
    results::Problem problem;
    QVERIFY2(results::readFile(file, read, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(read.rows.size(), 27);
    QCOMPARE(read.rows.last().kind, results::Kind::Baseline);
    QCOMPARE(read.rows.last().point, QStringLiteral("J1"));
    QCOMPARE(read.rows.last().plan, PlanName);
    QCOMPARE(read.rows.last().operatorName, QStringLiteral("Li Wei"));

    run = testsupport::runProgram(Cli, {"spc", file});
    QCOMPARE(run.exitCode, 10);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QStringLiteral("WE1, row 26")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("0 results, collecting the baseline (25 needed)")), qPrintable(out));

    // Refused: no such point, no name, a point's row edited.
    run = testsupport::runProgram(Cli, {"spc", file, "--new-baseline", "J9", "--operator", "Li Wei"});
    QCOMPARE(run.exitCode, 1);
    run = testsupport::runProgram(Cli, {"spc", file, "--new-baseline", "J1"});
    QCOMPARE(run.exitCode, 2);
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    QByteArray edited = bytes.readAll();
    bytes.close();
    QVERIFY(edited.contains(",Li Wei,"));
    edited.replace(",Li Wei,", ",Li Wie,");
    QVERIFY(writeFile(file, edited));
    run = testsupport::runProgram(Cli, {"spc", file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("line 28")), run.err.constData());
}

void TestSpcCommand::refusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // <file> stands for a good file's path
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("no file") << QStringList{"spc"} << 2 << "usage: spc FILE...";
    QTest::newRow("unknown rules") << QStringList{"spc", "<file>", "--rules", "nelsen"} << 2
                                   << "--rules must be western-electric or nelson, not “nelsen”";
    QTest::newRow("baseline 4") << QStringList{"spc", "<file>", "--baseline", "4"} << 2
                                << "--baseline must be a whole number from 5 to 1000, not “4”";
    QTest::newRow("an option of another command") << QStringList{"spc", "<file>", "--dut", "X"} << 2
                                                  << "does not apply to the spc command";
    QTest::newRow("a file that does not verify") << QStringList{"spc", "<broken>"} << 1 << "line 3";
    // Its results would enter the history twice: the second 25 judged against the first's
    // limits.
    QTest::newRow("the same file twice") << QStringList{"spc", "<file>", "<file>"} << 2
                                         << "is the same file as";
    QTest::newRow("a copy of a file beside it") << QStringList{"spc", "<file>", "<copy>"} << 2
                                                << "copy.csv is the same file as";
    QTest::newRow("a copy of its first 20 rows") << QStringList{"spc", "<start>", "<file>"} << 2
                                                 << "good.csv is the same file as";
    // The baseline row's operator is recorded as capture's --operator is.
    QTest::newRow("a formula as the baseline's operator")
            << QStringList{"spc", "<file>", "--new-baseline", "J1", "--operator", "=HYPERLINK(\"x\")"} << 2
            << "--operator “=HYPERLINK(\"x\")” cannot be recorded";
    QTest::newRow("a line end in the baseline's operator")
            << QStringList{"spc", "<file>", "--new-baseline", "J1", "--operator", "Li\nWei"} << 2
            << "--operator “LiWei” cannot be recorded";
    QTest::newRow("a right-to-left override in the baseline's operator")
            << QStringList{"spc", "<file>", "--new-baseline", "J1", "--operator", QStringLiteral("Li\u202EWei")} << 2
            << "--operator “LiWei” cannot be recorded";
}

void TestSpcCommand::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    QVERIFY(writeFile(good, resultsFile(baseline())));
    QByteArray broken = resultsFile(baseline());
    broken.replace("12.160mΩ,0.01216", "12.161mΩ,0.012161"); // row 2 edited: its chain breaks
    const QString brokenFile = dir.filePath(QStringLiteral("broken.csv"));
    QVERIFY(writeFile(brokenFile, broken));
    const QString copy = dir.filePath(QStringLiteral("copy.csv"));
    QVERIFY(writeFile(copy, resultsFile(baseline())));
    const QString start = dir.filePath(QStringLiteral("start.csv"));
    QVERIFY(writeFile(start, resultsFile(baseline().mid(0, 20))));
    arguments.replaceInStrings(QStringLiteral("<file>"), good);
    arguments.replaceInStrings(QStringLiteral("<broken>"), brokenFile);
    arguments.replaceInStrings(QStringLiteral("<copy>"), copy);
    arguments.replaceInStrings(QStringLiteral("<start>"), start);
    const testsupport::Run run = testsupport::runProgram(Cli, arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // Nothing was written: the good file holds its 25 rows alone.
    QFile after(good);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), resultsFile(baseline()));
}

void TestSpcCommand::captureAppendSaysTheSignal()
{
    // The example plan; the electrode-wear scenario from its 101st part, whose J1 settles at
    // round(12150 × 1.005) - 8 = 12203 μΩ (captured a few μΩ above): beyond UCL 12.1814 and
    // more than 0.03267 mΩ from the 25th result (12.150).
    QFile example(QStringLiteral(":/plans/example.json"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QString plan = dir.filePath(QStringLiteral("example.json"));
    QVERIFY(writeFile(plan, example.readAll()));
    const QString file = dir.filePath(QStringLiteral("append.csv"));
    QVERIFY(writeFile(file, resultsFile(baseline())));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QStringLiteral("electrode-wear=101"));
    const testsupport::Run run = testsupport::runProgram(
            SimulatedCli,
            {"capture", "--plan", plan, "--dut", "EX-0101", "--operator", "test", "--interval", "100", "--output", file,
             "--append"},
            env, 120000);
    const QString err = QString::fromUtf8(run.err);
    QCOMPARE(run.exitCode, 0); // the part passes
    QVERIFY2(err.contains("control chart signal: J1 (Example busbar module): WE1, row 26, part EX-0101: 1 point beyond 3σ"),
             qPrintable(err));
    QVERIFY2(err.contains("control chart signal: J1 (Example busbar module): MR, row 26"), qPrintable(err));
    // The other points have no baseline yet: nothing said of them.
    QVERIFY2(!err.contains("J2 (Example"), qPrintable(err));
    // The alarms' journal beside the file, the source of TOPIC/alarm.
    QFile journal(dir.filePath(QStringLiteral("append.alarms.csv")));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = journal.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two alarms, the empty piece after the last line end
    QCOMPARE(lines[0], QByteArray("number,time,kind,plan,point,rule,rule_text,row,rows,parts,operator,centre,ucl,lcl,"
                                  "results_file"));
    QVERIFY2(lines[1].startsWith("1,") && lines[1].contains(",alarm,Example busbar module,J1,WE1,1 point beyond 3σ,26,26,"
                                                            "EX-0101,,0.0121548,0.0121814,0.0121282,append.csv"),
             lines[1].constData());
    QVERIFY2(lines[2].startsWith("2,") && lines[2].contains(",J1,MR,") && lines[2].contains(",26,25 26,EX-0025 EX-0101,,"),
             lines[2].constData());
    // And the file's history says the same.
    const testsupport::Run spc = testsupport::runProgram(Cli, {"spc", file, "--point", "J1", "--json"});
    QCOMPARE(spc.exitCode, 10);
    QVERIFY(spc.out.startsWith(R"({"centre":)"));
}

QTEST_MAIN(TestSpcCommand)
#include "tst_spccommand.moc"
