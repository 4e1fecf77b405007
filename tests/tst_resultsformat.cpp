// The results file's format: the chain against SHA-256 values computed apart (Python's
// hashlib), the reader's checks as a table of edited rows (each file re-chained, as a
// forger would, so that only the check itself can refuse it), part rows against their
// points, and the window's log continuing its chain or leaving a file edited behind it.

#include "inspection/resultsformat.h"
#include "inspection/resultslog.h"
#include "results/resultsformat.h"
#include "chainedresults.h"

#include <QtTest>

#include <cmath>
#include <limits>

using results::Column;
using results::Verdict;

namespace {

using testsupport::chained;

// Format 2's header: the files the earlier program wrote, read as they were.
const QByteArray Header =
        "number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
        "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program,chain";
// Format 3's, written now.
const QByteArray Header3 =
        "number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
        "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program,"
        "referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain";

// The builders put this one value beside any plan name, "busbar" and "other" alike. Rows of two
// plans therefore differ in the plan's name only.
const QByteArray PlanSha = "5d41402abc4b2a76b9719d911017c592aa7e1d3b4f9e0c7a2b5b2a9b8c7d6e5f";

// A point row up to its chain; the fields that matter here given. `corrections` are the
// zero_ohms, temperature_c, alpha_per_c and reference_c fields.
QByteArray point(int number, const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict,
                 const QByteArray &low = "0.012", const QByteArray &high = "0.0124", const QByteArray &dut = "C-1",
                 const QByteArray &plan = QByteArray(), const QByteArray &time = "2026-12-16T10:00:00.000+01:00",
                 const QByteArray &name = "J1", const QByteArray &corrections = ",,,")
{
    // The plan and its hash are filled together or left empty together. `corrections` brings its
    // own three commas, so it must hold exactly four fields. Nothing is quoted here: a comma or
    // quote in an argument would shift the columns after it.
    return QByteArray::number(number) + ',' + time + ",point," + dut + ',' + plan + ','
           + (plan.isEmpty() ? QByteArray() : PlanSha) + ',' + name + ",op," + reading + ',' + ohms + ',' + verdict
           + ',' + low + ',' + high + ",5,,," + corrections + ",sim,micro-ohm-meter 1.1.0";
}

// The same time as the default in point(), needed by name where a later argument is given. Rows
// built with it share one time, which the reader accepts: a time may repeat but not go back.
const QByteArray Time = "2026-12-16T10:00:00.000+01:00";

// A point of the plan "busbar" on the part C-1, limits 12.0 .. 12.4 mΩ.
QByteArray planPoint(int number, const QByteArray &name, const QByteArray &reading, const QByteArray &ohms,
                     const QByteArray &verdict, const QByteArray &corrections = ",,,")
{
    // Low, high, part, plan and time are passed only because name and corrections come after them
    // in point().
    return point(number, reading, ohms, verdict, "0.012", "0.0124", "C-1", "busbar", Time, name, corrections);
}

// A part row of a plan up to its chain.
QByteArray part(int number, const QByteArray &dut, const QByteArray &verdict, const QByteArray &plan = "busbar")
{
    // A part row has no point, reading or ohms, and the nine fields from low_ohms to reference_c
    // are empty too, so ten commas stand between the verdict and the instrument. An empty plan
    // drops the hash as well.
    return QByteArray::number(number) + ",2026-12-16T10:00:00.000+01:00,part," + dut + ',' + plan + ','
           + (plan.isEmpty() ? QByteArray() : PlanSha) + ",,op,,," + verdict + ",,,,,,,,,,sim,micro-ohm-meter 1.1.0";
}

// A format-3 point row up to its chain: limits 12.0 .. 12.4 mΩ unless given.
QByteArray point3(const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict, const QByteArray &rule,
                  const QByteArray &u, const QByteArray &corrections = ",,,", const QByteArray &k = QByteArray(),
                  const QByteArray &low = "0.012", const QByteArray &high = "0.0124")
{
    return "1,2026-12-16T10:00:00.000+01:00,point,C-1,,,J1,op," + reading + ',' + ohms + ',' + verdict + ',' + low + ','
           + high + ",5,,," + corrections + ",sim,micro-ohm-meter 1.2.0," + k + ',' + u + ','
           + (u.isEmpty() ? QByteArray() : QByteArray("0.1%+3")) + ',' + rule + ",L-1,,,";
}

// A format-3 point of the plan "busbar" numbered `number`: J1 of C-1, 12.200 mΩ, PASS.
QByteArray planPoint3(int number)
{
    return QByteArray::number(number) + ',' + Time + ",point,C-1,busbar," + PlanSha
           + ",J1,op,12.200mΩ,0.0122,PASS,0.012,0.0124,5,,,,,,,sim,micro-ohm-meter 1.2.0,,,,simple,L-1,,,";
}

// A control chart's record (ack or baseline) up to its chain, every other field empty.
QByteArray chartRecord(int number, const QByteArray &kind, const QByteArray &operatorName, const QByteArray &reading,
                       const QByteArray &point = "J1", const QByteArray &plan = "busbar")
{
    return QByteArray::number(number) + ',' + Time + ',' + kind + ",," + plan + ','
           + (plan.isEmpty() ? QByteArray() : PlanSha) + ',' + point + ',' + operatorName + ',' + reading
           + ",,,,,,,,,,,,,micro-ohm-meter 1.2.0,,,,,,,,";
}

QString english(const char *source)
{
    static QTranslator *const translator = [] {
        auto *t = new QTranslator;
        if (!t->load(QStringLiteral(":/lang_en.qm")))
            qFatal("no English catalogue");
        return t;
    }();
    const QString text = translator->translate(results::ReaderContext, source);
    return text.isEmpty() ? QString::fromUtf8(source) : text;
}

} // namespace

class TestResultsFormat : public QObject
{
    Q_OBJECT

private slots:
    void judgedPointRows_data();
    void judgedPointRows();
    void chainOfTwoRows();
    void rowTimeNeverBeforeTheRowBefore_data();
    void rowTimeNeverBeforeTheRowBefore();
    void editedRowsRefused_data();
    void editedRowsRefused();
    void partsAndPlansReadBack();
    void manyPartsWithDistinctIds();
    void fileReadInPieces();
    void formatOne();
    void savedByAnotherProgram_data();
    void savedByAnotherProgram();
    void formatThreeRecomputesUnderItsRule_data();
    void partBalanceRecomputed_data();
    void partBalanceRecomputed();
    void formatThreeRecomputesUnderItsRule();
    void chartRecordsReadOrRefused_data();
    void chartRecordsReadOrRefused();
    void chartRecordsWrittenAsRead();
    void windowLogContinuesOrLeaves();
};

void TestResultsFormat::judgedPointRows_data()
{
    // A judged point in; its row's fields from the reading to the decision rule out, the
    // program's name and version as P. Figures given as the capture and the judgement
    // left them; the texts are the file's numbers (twelve decimals at most, no trailing
    // zeros) worked out by hand.
    QTest::addColumn<QString>("reading");
    QTest::addColumn<double>("readingOhms");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("limitsOn");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("zero");
    QTest::addColumn<double>("temperature"); // NaN: not corrected; else k 234.5 to 20 °C
    QTest::addColumn<QString>("accuracy");
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("u");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("std");
    QTest::addColumn<double>("slope");
    QTest::addColumn<QByteArray>("fields");

    const double none = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const int simple = int(judgement::DecisionRule::Simple);
    const int guarded = int(judgement::DecisionRule::Guarded);
    QTest::newRow("single result within its limits")
            << "12.200mΩ" << 0.0122 << int(Verdict::Pass) << true << 0.012 << 0.0124 << 0.0 << none << QString() << simple
            << none << 5 << none << none
            << QByteArray("12.200mΩ,0.0122,PASS,0.012,0.0124,5,,,,,,,sim,P,,,,simple");
    QTest::newRow("limits off: not judged, no limits written")
            << "12.200mΩ" << 0.0122 << int(Verdict::NotJudged) << false << 0.012 << 0.0124 << 0.0 << none << QString()
            << simple << none << 5 << 0.0000012 << -0.00000025
            << QByteArray("12.200mΩ,0.0122,NONE,,,5,0.0000012,-0.00000025,,,,,sim,P,,,,simple");
    // alpha = 1 / (234.5 + 20) = 0.003929273084|479...
    QTest::newRow("zero, temperature and U under the guarded rule")
            << "12.345mΩ" << 0.012345 << int(Verdict::Pass) << true << 0.012 << 0.0125 << 0.00005 << 23.5
            << QStringLiteral("0.1%+3") << guarded << 0.0000246 << 10 << 0.0000012 << 0.0000003
            << QByteArray("12.345mΩ,0.012345,PASS,0.012,0.0125,10,0.0000012,0.0000003,0.00005,23.5,0.003929273084,20,"
                          "sim,P,234.5,0.0000246,0.1%+3,guarded");
    QTest::newRow("unstable without a reading")
            << QString() << none << int(Verdict::Unstable) << true << 0.012 << 0.0124 << 0.0 << none << QString() << simple
            << none << 2 << none << none << QByteArray(",,UNSTABLE,0.012,0.0124,2,,,,,,,sim,P,,,,simple");
    QTest::newRow("a limit that is no value is written empty")
            << "12.200mΩ" << 0.0122 << int(Verdict::Pass) << true << 0.012 << infinity << 0.0 << none << QString()
            << simple << none << 5 << none << none
            << QByteArray("12.200mΩ,0.0122,PASS,0.012,,5,,,,,,,sim,P,,,,simple");
}

void TestResultsFormat::judgedPointRows()
{
    QFETCH(QString, reading);
    QFETCH(double, readingOhms);
    QFETCH(int, verdict);
    QFETCH(bool, limitsOn);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, zero);
    QFETCH(double, temperature);
    QFETCH(QString, accuracy);
    QFETCH(int, rule);
    QFETCH(double, u);
    QFETCH(int, samples);
    QFETCH(double, std);
    QFETCH(double, slope);
    QFETCH(QByteArray, fields);

    inspection::JudgedPoint point;
    point.dut = QStringLiteral("C-1");
    point.point = QStringLiteral("J1");
    point.reading = reading;
    point.readingOhms = readingOhms;
    point.verdict = Verdict(verdict);
    point.limits.enabled = limitsOn;
    point.limits.low = low;
    point.limits.high = high;
    point.zeroOhms = zero;
    if (!std::isnan(temperature)) {
        point.temperatureCorrected = true;
        point.temperatureC = temperature;
        point.k = 234.5;
        point.alpha = 1 / (234.5 + 20);
        point.referenceC = 20;
    }
    if (!accuracy.isEmpty())
        QVERIFY(judgement::parseAccuracy(accuracy, point.accuracy));
    point.decisionRule = judgement::DecisionRule(rule);
    point.uOhms = u;
    point.capture.stable = Verdict(verdict) != Verdict::Unstable;
    point.capture.figures.samples = samples;
    point.capture.figures.standardDeviation = std;
    point.capture.figures.slopePerSecond = slope;

    const results::Row row = inspection::pointRow(point, {QStringLiteral("op"), QStringLiteral("sim"), QStringLiteral("L-1")});
    // A limit that is no value is none in the row too, not only in its text.
    QVERIFY(!std::isinf(row.lowOhms) && !std::isinf(row.highOhms));
    QList<QByteArray> body = results::rowBody(row).split(',');
    QCOMPARE(body.size(), results::ColumnCount - 1);
    // Who and what: the point, the bench, this program; no plan, number or time yet.
    QCOMPARE(body[0], QByteArray("0"));
    QCOMPARE(body[1], QByteArray());
    QCOMPARE(body[2], QByteArray("point"));
    QCOMPARE(body[3] + ',' + body[4] + ',' + body[5] + ',' + body[6] + ',' + body[7], QByteArray("C-1,,,J1,op"));
    QCOMPARE(body[26], QByteArray("L-1"));
    QVERIFY2(body[21].startsWith("micro-ohm-meter "), body[21].constData());
    body[21] = "P";
    QCOMPARE(body.mid(8, 18).join(','), fields);
    // The part's columns stay empty on a point's row.
    QCOMPARE(body.mid(27).join(','), QByteArray(",,"));
}

void TestResultsFormat::chainOfTwoRows()
{
    QCOMPARE(results::header(2), Header);
    QCOMPARE(results::header(), Header3);
    QCOMPARE(results::firstChain(2), QByteArray("770dcc8887a177715578c5a77af6242affce8aaa1606eea7e11cd01883b25ce2"));
    // sha256(header), then sha256(previous + "\n" + body) for each row (sha256sum).
    const QByteArray c0 = "b16fc0a6377262ebc2a48e55ce351d7d07a2c4b158fe13636ff95f6e09c33d63";
    const QByteArray c1 = "72bfe36d819ab6ef97117d77c4f82814263f349795df001e5274cb1622f81475";
    const QByteArray c2 = "7b39c263a24c6a4beb20d4b80eb4c16e9e84cec45a449e015435d6ba4c4c1e0c";
    QCOMPARE(results::firstChain(), c0);

    results::Row first;
    first.number = 1;
    first.time = QStringLiteral("2026-12-16T10:15:02.123+08:00");
    first.dut = QStringLiteral("C-1001");
    first.point = QStringLiteral("J1");
    first.operatorName = QStringLiteral("Li Wei");
    first.reading = QStringLiteral("12.303mΩ");
    first.ohms = 0.012303;
    first.verdict = Verdict::Pass;
    first.lowOhms = 0.012;
    first.highOhms = 0.0124;
    first.samples = 5;
    first.stdOhms = 0.000002345208;
    first.slopeOhmsPerSecond = -0.0000026;
    first.instrument = QStringLiteral("/dev/hidraw3");
    first.program = QStringLiteral("micro-ohm-meter 1.1.0");
    first.uOhms = 0.000018;
    QVERIFY(judgement::parseAccuracy(QStringLiteral("0.1%+3"), first.accuracy));
    first.decisionRule = judgement::DecisionRule::Guarded;
    first.lot = QStringLiteral("L-7");
    results::Row second = first;
    second.uOhms = NAN;
    second.decisionRule = judgement::DecisionRule::Simple;
    second.number = 2;
    second.time = QStringLiteral("2026-12-16T10:15:09.870+08:00");
    second.dut = QStringLiteral("C-1002, rev \"B\"");
    second.reading = QStringLiteral("OL");
    second.ohms = NAN;
    second.verdict = Verdict::FailHigh;
    second.stdOhms = second.slopeOhmsPerSecond = NAN;

    const QByteArray line1 = results::rowLine(first, c0);
    const QByteArray line2 = results::rowLine(second, c1);
    QCOMPARE(line1, QString::fromUtf8("1,2026-12-16T10:15:02.123+08:00,point,C-1001,,,J1,Li Wei,12.303mΩ,0.012303,PASS,"
                                      "0.012,0.0124,5,0.000002345208,-0.0000026,,,,,/dev/hidraw3,"
                                      "micro-ohm-meter 1.1.0,,0.000018,0.1%+3,guarded,L-7,,,,")
                            .toUtf8() + c1 + '\n');
    QCOMPARE(line2, QString::fromUtf8("2,2026-12-16T10:15:09.870+08:00,point,\"C-1002, rev \"\"B\"\"\",,,J1,Li Wei,OL,,"
                                      "FAIL-HI,0.012,0.0124,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0,,,0.1%+3,simple,L-7,,,,")
                            .toUtf8() + c2 + '\n');

    results::File file;
    results::Problem problem;
    QVERIFY2(results::parse(Header3 + '\n' + line1 + line2, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.format, 3);
    QCOMPARE(file.rows[0].uOhms, 0.000018);
    QCOMPARE(file.rows[0].decisionRule, judgement::DecisionRule::Guarded);
    QCOMPARE(file.rows[0].lot, QStringLiteral("L-7"));
    QCOMPARE(file.chainHead, c2);
    QCOMPARE(file.rows.size(), 2);
    QCOMPARE(file.rows[1].dut, second.dut);
    QCOMPARE(file.rows[1].verdict, Verdict::FailHigh);
    QCOMPARE(file.rows[0].chain, c1);
}

// A row is stamped no earlier than the row before it (the reader refuses one that is):
// the instants compared, whatever offsets they were written with.
void TestResultsFormat::rowTimeNeverBeforeTheRowBefore_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("before"); // empty: no row before
    QTest::addColumn<QString>("stamped");
    QTest::newRow("later") << "2026-12-16T10:00:01.000+01:00" << "2026-12-16T10:00:00.000+01:00"
                           << "2026-12-16T10:00:01.000+01:00";
    QTest::newRow("earlier: the row before's") << "2026-12-16T09:59:00.000+01:00" << "2026-12-16T10:00:00.000+01:00"
                                               << "2026-12-16T10:00:00.000+01:00";
    QTest::newRow("a millisecond earlier") << "2026-12-16T09:59:59.999+01:00" << "2026-12-16T10:00:00.000+01:00"
                                           << "2026-12-16T10:00:00.000+01:00";
    QTest::newRow("the same instant") << "2026-12-16T10:00:00.000+01:00" << "2026-12-16T09:00:00.000+00:00"
                                      << "2026-12-16T10:00:00.000+01:00";
    // 10:30 at +02:00 is 08:30 UTC, before 09:00 UTC.
    QTest::newRow("earlier, other offsets") << "2026-12-16T10:30:00.000+02:00" << "2026-12-16T09:00:00.000+00:00"
                                            << "2026-12-16T09:00:00.000+00:00";
    QTest::newRow("no row before") << "2026-12-16T10:00:00.000+01:00" << "" << "2026-12-16T10:00:00.000+01:00";
}

void TestResultsFormat::rowTimeNeverBeforeTheRowBefore()
{
    QFETCH(QString, time);
    QFETCH(QString, before);
    QFETCH(QString, stamped);
    const auto at = [](const QString &text) { return QDateTime::fromString(text, Qt::ISODateWithMs); };
    const QDateTime result = results::rowTime(at(time), before.isEmpty() ? QDateTime() : at(before));
    QVERIFY(result.isValid());
    QCOMPARE(result.toMSecsSinceEpoch(), at(stamped).toMSecsSinceEpoch());
}

void TestResultsFormat::editedRowsRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason"); // in the message

    const QByteArray good = point(1, "12.303mΩ", "0.012303", "PASS");
    const auto row = [](std::initializer_list<QByteArray> rows) { return QList<QByteArray>(rows); };
    // Verdicts recomputed from ohms and the limits 12.0 .. 12.4 mΩ.
    QTest::newRow("13.000 mΩ marked PASS") << row({point(1, "13.000mΩ", "0.013", "PASS")}) << 2
                                           << "the verdict should be FAIL-HI, not PASS";
    QTest::newRow("below the low limit marked PASS") << row({good, point(2, "11.999mΩ", "0.011999", "PASS")}) << 3
                                                     << "should be FAIL-LO";
    QTest::newRow("OL marked PASS") << row({point(1, "OL", "", "PASS")}) << 2 << "should be FAIL-HI";
    QTest::newRow("NONE although limits are set") << row({point(1, "12.303mΩ", "0.012303", "NONE")}) << 2
                                                  << "should be PASS";
    QTest::newRow("PASS without limits") << row({point(1, "12.303mΩ", "0.012303", "PASS", "", "")}) << 2
                                         << "should be NONE";
    QTest::newRow("PASS without any reading") << row({point(1, "", "", "PASS")}) << 2 << "should be UNSTABLE";
    QTest::newRow("the old dash for not judged") << row({point(1, "12.303mΩ", "0.012303", "—", "", "")}) << 2
                                                 << "is not PASS, FAIL-LO";
    QTest::newRow("a part's verdict on a point") << row({point(1, "12.303mΩ", "0.012303", "FAIL")}) << 2
                                                 << "is not PASS, FAIL-LO";
    // The conditional words came with format 3: a file of format 2 never held one.
    QTest::newRow("a conditional word in format 2") << row({point(1, "12.303mΩ", "0.012303", "CONDITIONAL-PASS")}) << 2
                                                    << "is not PASS, FAIL-LO";
    // Reading and ohms: the same value at the reading's digits.
    QTest::newRow("ohms 0.5 for a reading of 12.303 mΩ") << row({point(1, "12.303mΩ", "0.5", "FAIL-HI")}) << 2
                                                         << "does not match";
    QTest::newRow("ohms a thousandth of the reading")
            << row({point(1, "10.119mΩ", "0.0010119", "FAIL-HI", "0.0099", "0.0101")}) << 2 << "does not match";
    QTest::newRow("ohms more than half a digit off") << row({point(1, "12.303mΩ", "0.0123036", "PASS")}) << 2
                                                     << "does not match";
    QTest::newRow("OL with ohms") << row({point(1, "OL", "0.5", "FAIL-HI")}) << 2 << "does not match";
    // Limits.
    QTest::newRow("limits out of order") << row({point(1, "12.303mΩ", "0.012303", "PASS", "0.0124", "0.012")}) << 2
                                         << "limit";
    QTest::newRow("negative limit") << row({point(1, "12.303mΩ", "0.012303", "PASS", "-0.001", "0.0124")}) << 2
                                    << "limit";
    // Numbers 1, 2, 3; times never backwards (offsets taken into account).
    QTest::newRow("first number 2") << row({point(2, "12.303mΩ", "0.012303", "PASS")}) << 2
                                    << "the number should be 1, not 2";
    QTest::newRow("number repeated") << row({good, point(1, "12.303mΩ", "0.012303", "PASS")}) << 3
                                     << "the number should be 2, not 1";
    QTest::newRow("number skipped") << row({good, point(3, "12.303mΩ", "0.012303", "PASS")}) << 3
                                    << "the number should be 2, not 3";
    QTest::newRow("time going backwards")
            << row({good, point(2, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", "C-2", "",
                                "2026-12-16T09:30:00.000+00:00"),
                    point(3, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", "C-3", "",
                          "2026-12-16T09:29:59.999+00:00")})
            << 4 << "earlier than the row before";
    // Kind and plan.
    QTest::newRow("unknown kind") << row({QByteArray(good).replace(",point,", ",assembly,")}) << 2 << "kind";
    QTest::newRow("plan without its SHA-256") << row({QByteArray(good).replace("C-1,,", "C-1,busbar,")}) << 2
                                              << "plan";
    // Part rows against their points: the points of the same part and plan before them.
    const QByteArray pass1 = point(1, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", "C-1", "busbar");
    const QByteArray high2 = point(2, "12.500mΩ", "0.0125", "FAIL-HI", "0.012", "0.0124", "C-1", "busbar");
    const QByteArray pass2 = point(2, "12.100mΩ", "0.0121", "PASS", "0.012", "0.0124", "C-1", "busbar");
    QTest::newRow("part PASS with a failed point") << row({pass1, high2, part(3, "C-1", "PASS")}) << 4
                                                   << "part verdict PASS does not agree with its 2 points";
    QTest::newRow("part FAIL with every point passed") << row({pass1, pass2, part(3, "C-1", "FAIL")}) << 4
                                                       << "does not agree";
    QTest::newRow("part FAIL with an UNSTABLE point and none failed")
            << row({pass1, planPoint(2, "J2", "", "", "UNSTABLE"), part(3, "C-1", "FAIL")}) << 4 << "does not agree";
    // A point captured again: its newer row counts for the part, the earlier one stays.
    QTest::newRow("part PASS after a redo that failed again")
            << row({planPoint(1, "J1", "12.303mΩ", "0.012303", "PASS"), planPoint(2, "J2", "11.000mΩ", "0.011", "FAIL-LO"),
                    planPoint(3, "J2", "12.500mΩ", "0.0125", "FAIL-HI"), part(4, "C-1", "PASS")})
            << 5 << "does not agree with its 3 points";
    QTest::newRow("part FAIL although the failed point was redone and passed")
            << row({planPoint(1, "J1", "12.500mΩ", "0.0125", "FAIL-HI"), planPoint(2, "J1", "12.303mΩ", "0.012303", "PASS"),
                    part(3, "C-1", "FAIL")})
            << 4 << "does not agree";
    // Corrections: the value judged is the reading less the lead zero, then brought to
    // the reference temperature.
    QTest::newRow("PASS by the reading, FAIL-LO after the zero")
            << row({planPoint(1, "J1", "12.010mΩ", "0.01201", "PASS", "0.00002,,,")}) << 2 << "should be FAIL-LO";
    QTest::newRow("PASS by the reading, FAIL-LO at 40 °C")
            << row({planPoint(1, "J1", "12.390mΩ", "0.01239", "PASS", "0,40,0.00393,20")}) << 2
            << "should be FAIL-LO";
    QTest::newRow("part PASS without points") << row({part(1, "C-1", "PASS")}) << 2 << "does not agree";
    QTest::newRow("part FAIL from a point failed under another plan")
            << row({point(1, "12.500mΩ", "0.0125", "FAIL-HI", "0.012", "0.0124", "C-1", "other"), pass2,
                    part(3, "C-1", "FAIL")})
            << 4 << "does not agree";
    QTest::newRow("part without a plan") << row({good, part(2, "C-1", "PASS", "")}) << 3 << "without a plan";
    QTest::newRow("part with a reading") << row({QByteArray(part(1, "C-1", "PASS")).replace(",op,,,", ",op,OL,,")})
                                         << 2 << "with a reading";
}

void TestResultsFormat::editedRowsRefused()
{
    QFETCH(QList<QByteArray>, rows);
    QFETCH(int, line);
    QFETCH(QString, reason);
    results::File file;
    results::Problem problem;
    // chained() computes valid hashes over the edited rows, so the chain check passes and the
    // check named in the table has to refuse the file.
    QVERIFY(!results::parse(chained(rows), file, problem, english));
    QCOMPARE(problem.line, line);
    QVERIFY2(problem.message.contains(reason), qPrintable(problem.message));
    // A refused file gives no rows at all, not even the good ones before the bad line.
    QVERIFY(file.rows.isEmpty());
}

void TestResultsFormat::partsAndPlansReadBack()
{
    // Parts under a plan with an unplanned point between them: what the test plans write,
    // read back field by field.
    const QList<QByteArray> bodies{
            point(1, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", "C-1", "busbar"),
            point(2, "12.400mΩ", "0.0124", "PASS", "0.012", "0.0124", "C-1", "busbar", Time, "J2"), // on the limit
            point(3, "13.000mΩ", "0.013", "NONE", "", "", "C-9"),
            part(4, "C-1", "PASS"),
            point(5, "12.500mΩ", "0.0125", "FAIL-HI", "0.012", "0.0124", "C-2", "busbar"),
            point(6, "12.900mΩ", "0.0129", "UNSTABLE", "0.012", "0.0124", "C-2", "busbar", Time, "J2"), // as written
            part(7, "C-2", "FAIL"),
            point(8, "", "", "UNSTABLE", "0.012", "0.0124", "C-3", "busbar"),
            part(9, "C-3", "INCOMPLETE"),
            point(10, "12.100mΩ", "0.0121", "PASS", "0.012", "0.0124", "C-1", "busbar"), // C-1 again
            part(11, "C-1", "INCOMPLETE"),
            // J1 failed, redone and passed; J2 passes after its zero (12.410m less 20 μΩ)
            // and, on a copper part at 25 °C, at 20 °C.
            planPoint(12, "J1", "11.000mΩ", "0.011", "FAIL-LO"),
            planPoint(13, "J1", "12.303mΩ", "0.012303", "PASS"),
            planPoint(14, "J2", "12.410mΩ", "0.01241", "PASS", "0.00002,,,"),
            planPoint(15, "J3", "12.500mΩ", "0.0125", "PASS", "0,25,0.00393,20"),
            part(16, "C-1", "PASS"),
            // A failed point, then the part aborted.
            planPoint(17, "J1", "12.500mΩ", "0.0125", "FAIL-HI"),
            part(18, "C-1", "INCOMPLETE")};
    const QByteArray bytes = chained(bodies);
    results::File file;
    results::Problem problem;
    QVERIFY2(results::parse(bytes, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows.size(), 18);
    QCOMPARE(file.chainHead, bytes.right(65).left(64));
    QCOMPARE(file.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const Verdict verdicts[] = {Verdict::Pass, Verdict::Pass, Verdict::NotJudged, Verdict::Pass, Verdict::FailHigh,
                                Verdict::Unstable, Verdict::Fail, Verdict::Unstable, Verdict::Incomplete,
                                Verdict::Pass, Verdict::Incomplete, Verdict::FailLow, Verdict::Pass,
                                Verdict::Pass, Verdict::Pass, Verdict::Pass, Verdict::FailHigh, Verdict::Incomplete};
    for (int i = 0; i < 18; ++i) {
        const results::Row &r = file.rows[i];
        QCOMPARE(r.verdict, verdicts[i]);
        QCOMPARE(r.kind, bodies[i].contains(",part,") ? results::Kind::Part : results::Kind::Point);
        QCOMPARE(r.plan, i == 2 ? QString() : QStringLiteral("busbar"));
        QCOMPARE(r.planSha256.toLatin1(), i == 2 ? QByteArray() : PlanSha);
        QCOMPARE(file.lines[i], i + 2);
    }
    QVERIFY(std::isnan(file.rows[3].ohms));
    QCOMPARE(file.rows[1].highOhms, 0.0124);
    // Format 2 referred by its own linear rule (12.5 mΩ / (1 + 0.00393 · 5) = 12.2590 mΩ),
    // and only a reference other than 20 °C is pointed out as its approximation.
    QVERIFY(std::fabs(results::judgedOhms(file.rows[14], 2) - 0.0125 / 1.01965) < 1e-15);
    QVERIFY(!results::referredByOldApproximation(file.rows[14], 2));
    results::Row at75 = file.rows[14];
    at75.referenceC = 75;
    QVERIFY(results::referredByOldApproximation(at75, 2));
    QVERIFY(!results::referredByOldApproximation(at75, 3));
}

// Two thousand parts, each with its own id, each part's row written after the next
// part's points (two parts open at a time), every seventh part failed at J2, and at the
// end the first part tested again. A part row is judged by the points of its own id since
// that id's last part row, however far back and whatever lies between; one part row
// written wrong among them is refused at its own line.
void TestResultsFormat::manyPartsWithDistinctIds()
{
    const int parts = 2000;
    const auto dut = [](int k) { return "P-" + QByteArray::number(k); };
    const auto partOf = [](int number, const QByteArray &id, const QByteArray &verdict) {
        return part(number, id, verdict);
    };
    const auto pointOf = [](int number, const QByteArray &id, const QByteArray &name, bool high) {
        return high ? point(number, "12.500mΩ", "0.0125", "FAIL-HI", "0.012", "0.0124", id, "busbar", Time, name)
                    : point(number, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", id, "busbar", Time, name);
    };
    const auto verdictOf = [](int k) { return QByteArray(k % 7 == 0 ? "FAIL" : "PASS"); };
    QList<QByteArray> bodies;
    QVector<int> partLine(parts + 2); // the line of each part's row
    for (int k = 1; k <= parts + 1; ++k) {
        if (k <= parts) {
            bodies << pointOf(bodies.size() + 1, dut(k), "J1", false);
            bodies << pointOf(bodies.size() + 1, dut(k), "J2", k % 7 == 0);
        }
        if (k > 1) {
            bodies << partOf(bodies.size() + 1, dut(k - 1), verdictOf(k - 1));
            partLine[k - 1] = bodies.size() + 1;
        }
    }
    // P-1 again: one point since its part row, which passed.
    bodies << pointOf(bodies.size() + 1, dut(1), "J1", false);
    bodies << partOf(bodies.size() + 1, dut(1), "PASS");

    results::File file;
    results::Problem problem;
    QVERIFY2(results::parse(chained(bodies), file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows.size(), 3 * parts + 2);
    QCOMPARE(file.rows[partLine[7] - 2].dut, QStringLiteral("P-7"));
    QCOMPARE(file.rows[partLine[7] - 2].verdict, Verdict::Fail);
    QCOMPARE(file.rows[partLine[1234] - 2].verdict, Verdict::Pass);

    // P-1234's row says FAIL although its two points passed.
    QList<QByteArray> forged = bodies;
    QByteArray &row = forged[partLine[1234] - 2];
    row.replace(",PASS,", ",FAIL,");
    QVERIFY(!results::parse(chained(forged), file, problem, english));
    QCOMPARE(problem.line, partLine[1234]);
    QVERIFY2(problem.message.contains("part verdict FAIL does not agree with its 2 points"), qPrintable(problem.message));
    // P-1 tested again judged by its one new point, not by the first test's points.
    forged = bodies;
    forged.last().replace(",PASS,", ",FAIL,");
    QVERIFY(!results::parse(chained(forged), file, problem, english));
    QCOMPARE(problem.line, bodies.size() + 1);
    QVERIFY2(problem.message.contains("does not agree with its 1 points"), qPrintable(problem.message));
    // P-7 (failed) written PASS.
    forged = bodies;
    forged[partLine[7] - 2].replace(",FAIL,", ",PASS,");
    QVERIFY(!results::parse(chained(forged), file, problem, english));
    QCOMPARE(problem.line, partLine[7]);
}

// A file is read a megabyte at a time: a row whose quoted part id (3,000 bytes, with
// commas, doubled quotes and ten line feeds) holds the first megabyte's end comes out
// whole, the rows after it on their lines, and a row after it written wrong is refused
// at its own line, as when the file is read as one piece of bytes.
void TestResultsFormat::fileReadInPieces()
{
    const int megabyte = 1 << 20;
    QByteArray longId = "\"";
    for (int i = 0; i < 10; ++i)
        longId += QByteArray(296, 'x') + ",\"\"\n";
    longId += '"';
    QCOMPARE(longId.size(), 3002);
    const auto pass = [](int number, const QByteArray &dut) {
        return point(number, "12.303mΩ", "0.012303", "PASS", "0.012", "0.0124", dut);
    };
    QList<QByteArray> bodies;
    // Rows up to somewhere between 2,900 and 100 bytes before the megabyte's end (each
    // line is its body, a comma, 64 digits of chain and its line end).
    int size = Header.size() + 1;
    while (size < megabyte - 2900) {
        bodies << pass(bodies.size() + 1, "C-1");
        size += bodies.last().size() + 66;
    }
    QCOMPARE(testsupport::chained(bodies).size(), size);
    QVERIFY(size <= megabyte - 100);
    const int special = bodies.size() + 1; // its number
    bodies << pass(special, longId);
    for (int i = 0; i < 8000; ++i)
        bodies << pass(bodies.size() + 1, "C-2");
    const QByteArray bytes = testsupport::chained(bodies);
    QVERIFY(bytes.size() > 2 * megabyte);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.csv"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    results::File file;
    results::Problem problem;
    QVERIFY2(results::readFile(path, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows.size(), bodies.size());
    QCOMPARE(file.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QCOMPARE(file.chainHead, bytes.right(65).left(64));
    QString expectedId;
    for (int i = 0; i < 10; ++i)
        expectedId += QString(296, QLatin1Char('x')) + QStringLiteral(",\"\n");
    QCOMPARE(file.rows[special - 1].dut, expectedId);
    QCOMPARE(file.lines[special - 1], special + 1);
    QCOMPARE(file.lines[special], special + 12); // after the ten line feeds inside
    QCOMPARE(file.rows.last().dut, QStringLiteral("C-2"));
    QCOMPARE(file.lines.last(), bodies.size() + 11);

    // The row after the long one says FAIL-HI for a reading inside its limits.
    bodies[special].replace(",PASS,", ",FAIL-HI,");
    const QByteArray forged = testsupport::chained(bodies);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(forged) == forged.size());
    out.close();
    QVERIFY(!results::readFile(path, file, problem, english));
    QCOMPARE(problem.line, special + 12);
    QVERIFY2(problem.message.contains("should be PASS"), qPrintable(problem.message));
}

void TestResultsFormat::formatOne()
{
    // The first format: nineteen columns, "—" for no limits, no chain to check; every
    // other check holds.
    const QByteArray header1 = "number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
                               "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                               "instrument,program\n";
    const QByteArray rows = "1,2026-12-16T10:15:02.123+08:00,C-1,J1,op,10.070mΩ,0.01007,PASS,0.0099,0.0101,5,,,,,,,"
                            "/dev/hidraw3,micro-ohm-meter 1.1.0\n"
                            "2,2026-12-16T10:15:09.870+08:00,C-2,J1,op,1.000Ω,1,—,,,5,,,,,,,/dev/hidraw3,x\n"
                            "3,2026-12-16T10:15:19.870+08:00,C-3,,,,,UNSTABLE,,,0,,,,,,,/dev/hidraw3,x\n";
    results::File file;
    results::Problem problem;
    QVERIFY2(results::parse(header1 + rows, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.format, 1);
    // Without a chain column there is no head to report; an empty one tells this format apart from
    // a verified file.
    QVERIFY(file.chainHead.isEmpty());
    QCOMPARE(file.rows.size(), 3);
    QCOMPARE(file.rows[1].verdict, Verdict::NotJudged);
    QCOMPARE(file.rows[2].samples, 0);

    QVERIFY(!results::parse(header1 + QByteArray(rows).replace("0.01007,PASS", "0.01007,FAIL-LO"), file, problem,
                            english));
    QCOMPARE(problem.line, 2);
    // The second row has no limits, so NONE has the right meaning but is not a word of this
    // format.
    QVERIFY(!results::parse(header1 + QByteArray(rows).replace(",—,", ",NONE,"), file, problem, english));
    QCOMPARE(problem.line, 3);
}

// A file saved again by an editor or a spreadsheet looks the same, but its bytes are not
// the ones chained: refused at line 1, saying what was added.
void TestResultsFormat::savedByAnotherProgram_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    const QByteArray good = chained({point3("12.200mΩ", "0.0122", "PASS", "simple", "")}, 3);
    QTest::newRow("a byte order mark") << "\xEF\xBB\xBF" + good << "starts with a byte order mark (BOM)";
    QTest::newRow("CRLF line ends") << QByteArray(good).replace("\n", "\r\n") << "its lines end in CRLF";
    QTest::newRow("both") << "\xEF\xBB\xBF" + QByteArray(good).replace("\n", "\r\n")
                          << "starts with a byte order mark (BOM)";
    QTest::newRow("another header") << QByteArray(good).replace("number,time", "nummer,time")
                                    << "the header is not the header of a results file";
}

void TestResultsFormat::savedByAnotherProgram()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    results::File read;
    results::Problem problem;
    QVERIFY(!results::parse(file, read, problem, english));
    QCOMPARE(problem.line, 1);
    QVERIFY2(problem.message.contains(reason), qPrintable(problem.message));
}

void TestResultsFormat::formatThreeRecomputesUnderItsRule_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("refusal"); // empty: the row verifies

    // Limits 12.0 .. 12.4 mΩ. Under simple acceptance U is stated but moves nothing.
    QTest::newRow("simple: 12.390 ± 0.030 is PASS") << point3("12.390mΩ", "0.01239", "PASS", "simple", "0.00003") << "";
    QTest::newRow("simple: not CONDITIONAL-PASS")
            << point3("12.390mΩ", "0.01239", "CONDITIONAL-PASS", "simple", "0.00003") << "should be PASS";
    // Non-binary: 12.390 + 0.030 = 12.420 reaches over 12.4.
    QTest::newRow("non-binary: 12.390 ± 0.030 is CONDITIONAL-PASS")
            << point3("12.390mΩ", "0.01239", "CONDITIONAL-PASS", "non-binary", "0.00003") << "";
    QTest::newRow("non-binary: PASS refused")
            << point3("12.390mΩ", "0.01239", "PASS", "non-binary", "0.00003") << "should be CONDITIONAL-PASS";
    // 12.410 - 0.030 = 12.380: inside, so not a plain FAIL-HI.
    QTest::newRow("non-binary: 12.410 ± 0.030 is CONDITIONAL-FAIL-HI")
            << point3("12.410mΩ", "0.01241", "CONDITIONAL-FAIL-HI", "non-binary", "0.00003") << "";
    // 11.990 + 0.005 = 11.995 < 12.0: wholly below.
    QTest::newRow("non-binary: 11.990 ± 0.005 is FAIL-LO")
            << point3("11.990mΩ", "0.01199", "FAIL-LO", "non-binary", "0.000005") << "";
    // 11.990 + 0.010 = 12.000: the interval reaches the (inclusive) low limit.
    QTest::newRow("non-binary: R + U on the low limit is CONDITIONAL-FAIL-LO")
            << point3("11.990mΩ", "0.01199", "CONDITIONAL-FAIL-LO", "non-binary", "0.00001") << "";
    // 12.380 + 0.020 = 12.400: the interval ends on the limit, every value in it conforms.
    QTest::newRow("non-binary: R + U on the high limit is PASS")
            << point3("12.380mΩ", "0.01238", "PASS", "non-binary", "0.00002") << "";
    // Guarded: accepted only inside 12.0 + U .. 12.4 - U.
    QTest::newRow("guarded: 12.390 ± 0.030 is FAIL-HI")
            << point3("12.390mΩ", "0.01239", "FAIL-HI", "guarded", "0.00003") << "";
    QTest::newRow("guarded: on the narrowed edge 12.030 is PASS")
            << point3("12.030mΩ", "0.01203", "PASS", "guarded", "0.00003") << "";
    QTest::newRow("guarded: 12.020 ± 0.030 is FAIL-LO")
            << point3("12.020mΩ", "0.01202", "FAIL-LO", "guarded", "0.00003") << "";
    QTest::newRow("guarded without U") << point3("12.200mΩ", "0.0122", "PASS", "guarded", "") << "needs";
    QTest::newRow("U without its accuracy")
            << QByteArray(point3("12.200mΩ", "0.0122", "PASS", "simple", "0.00003")).replace(",0.1%+3,", ",,")
            << "accuracy";
    QTest::newRow("an accuracy not as written")
            << QByteArray(point3("12.200mΩ", "0.0122", "PASS", "simple", "0.00003")).replace(",0.1%+3,", ",0.10%+3,")
            << "0.10%+3";
    QTest::newRow("unknown rule") << point3("12.200mΩ", "0.0122", "PASS", "lenient", "") << "lenient";
    QTest::newRow("negative U") << point3("12.200mΩ", "0.0122", "PASS", "simple", "-0.00001") << "-0.00001";
    // Copper (k 234.5) measured at 25 °C, referred to 75 °C by the conductor's law:
    // 10.000 mΩ · (234.5 + 75) / (234.5 + 25) = 11.9268 mΩ, inside 11.9 .. 12.0 mΩ. (The
    // linear form gave 10.000 / (1 - 0.00393 · 50) = 12.4456 mΩ: FAIL-HI.)
    const QByteArray copper = "0,25,0.003929273084,75";
    QTest::newRow("copper 25 °C referred to 75 °C is PASS")
            << point3("10.000mΩ", "0.01", "PASS", "simple", "", copper, "234.5", "0.0119", "0.012") << "";
    QTest::newRow("copper 25 °C referred to 75 °C, FAIL-HI refused")
            << point3("10.000mΩ", "0.01", "FAIL-HI", "simple", "", copper, "234.5", "0.0119", "0.012")
            << "should be PASS";
    // Measured hot (80 °C) and referred down to 40 °C: 12.000 · 274.5 / 314.5 = 10.4738 mΩ.
    QTest::newRow("copper 80 °C referred to 40 °C is FAIL-HI")
            << point3("12.000mΩ", "0.012", "FAIL-HI", "simple", "", "0,80,0.003929273084,40", "234.5", "0.010",
                      "0.0104")
            << "";
    // The program takes -60 to 300 °C. At 300 °C, referred to 20 °C:
    // 10.000 · 254.5 / 534.5 = 4.7614 mΩ; a row at 400 °C (10.000 · 309.5 / 634.5 = 4.8779 mΩ,
    // FAIL-LO as written) or referred to -100 °C was not written by the program.
    QTest::newRow("copper at 300 °C referred to 20 °C is FAIL-LO")
            << point3("10.000mΩ", "0.01", "FAIL-LO", "simple", "", "0,300,0.003929273084,20", "234.5", "0.0119", "0.012")
            << "";
    QTest::newRow("copper at 400 °C refused")
            << point3("10.000mΩ", "0.01", "FAIL-LO", "simple", "", "0,400,0.003929273084,75", "234.5", "0.0119", "0.012")
            << "temperature 400 °C is outside -60 to 300 °C";
    QTest::newRow("a reference of -100 °C refused")
            << point3("10.000mΩ", "0.01", "FAIL-LO", "simple", "", "0,25,0.003929273084,-100", "234.5", "0.0119",
                      "0.012")
            << "temperature -100 °C is outside -60 to 300 °C";
    QTest::newRow("a temperature without k") << point3("10.000mΩ", "0.01", "PASS", "simple", "", copper, "", "0.0119",
                                                       "0.012")
                                             << "k";
    QTest::newRow("alpha that is not 1 / (k + 20)")
            << point3("10.000mΩ", "0.01", "PASS", "simple", "", "0,25,0.00393,75", "234.5", "0.0119", "0.012") << "α";
}

void TestResultsFormat::formatThreeRecomputesUnderItsRule()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, refusal);
    results::File file;
    results::Problem problem;
    const bool read = results::parse(chained({row}, 3), file, problem, english);
    if (refusal.isEmpty()) {
        QVERIFY2(read, qPrintable(problem.message));
        QCOMPARE(file.format, 3);
        QCOMPARE(file.rows[0].lot, QStringLiteral("L-1"));
    } else {
        QVERIFY(!read);
        QCOMPARE(problem.line, 2);
        QVERIFY2(problem.message.contains(refusal), qPrintable(problem.message));
    }
}

// A motor's three phases under a plan, every one PASS within 11 .. 13 mΩ, then the part
// row with its verdict and balance fields (imbalance_percent, max_imbalance_percent,
// balance_points as written).
QList<QByteArray> motorRows(const QByteArray &verdict, const QByteArray &balance)
{
    const QByteArray plan = ",M-7,motor,5d41402abc4b2a76b9719d911017c592aa7e1d3b4f9e0c7a2b5b2a9b8c7d6e5f,";
    const auto phase = [&](int n, const QByteArray &point, const QByteArray &reading, const QByteArray &ohms) {
        return QByteArray::number(n) + ",2026-12-16T10:00:0" + QByteArray::number(n) + ".000+01:00,point" + plan
               + point + ",op," + reading + ',' + ohms + ",PASS,0.011,0.013,5,,,,,,,sim,micro-ohm-meter 1.2.0,,,,simple,,,,";
    };
    return {phase(1, "U1-U2", "11.979mΩ", "0.011979"), phase(2, "V1-V2", "12.100mΩ", "0.0121"),
            phase(3, "W1-W2", "12.222mΩ", "0.012222"),
            "4,2026-12-16T10:00:04.000+01:00,part" + plan + ",op,,," + verdict
                    + ",,,,,,,,,,sim,micro-ohm-meter 1.2.0,,,,,," + balance};
}

void TestResultsFormat::partBalanceRecomputed_data()
{
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<QByteArray>("balance");
    QTest::addColumn<QString>("refusal"); // empty: read
    // 11.979, 12.100, 12.222 mΩ: (12.222 − 11.979) / 12.100333 · 100 = 2.0082091 %.
    const QByteArray phases = R"("[""U1-U2"",""V1-V2"",""W1-W2""]")";
    QTest::newRow("FAIL on the balance alone, above 2 %") << QByteArray("FAIL") << "2.0082091402,2," + phases << "";
    QTest::newRow("PASS within 2.5 %") << QByteArray("PASS") << "2.0082091402,2.5," + phases << "";
    QTest::newRow("INCOMPLETE above 2 % (as a failed point allows)")
            << QByteArray("INCOMPLETE") << "2.0082091402,2," + phases << "";
    QTest::newRow("no balance recorded: the part is PASS") << QByteArray("PASS") << QByteArray(",,") << "";
    QTest::newRow("no balance recorded: FAIL refused") << QByteArray("FAIL") << QByteArray(",,") << "FAIL";
    QTest::newRow("PASS above its limit refused") << QByteArray("PASS") << "2.0082091402,2," + phases << "PASS";
    QTest::newRow("FAIL within its limit refused") << QByteArray("FAIL") << "2.0082091402,2.5," + phases << "FAIL";
    // The figure edited to pass (or to fail more): not the points' figure.
    QTest::newRow("imbalance edited down") << QByteArray("PASS") << "1.5,2," + phases << "2.008209";
    QTest::newRow("imbalance edited up") << QByteArray("FAIL") << "2.5,2," + phases << "2.008209";
    QTest::newRow("a point the part has no row of")
            << QByteArray("FAIL") << QByteArray(R"(2.0082091402,2,"[""U1-U2"",""X1-X2""]")") << "X1-X2";
    QTest::newRow("names that are no JSON array") << QByteArray("FAIL") << QByteArray("2.0082091402,2,U1-U2") << "U1-U2";
    QTest::newRow("a single point") << QByteArray("FAIL") << QByteArray(R"(0,2,"[""U1-U2""]")") << "U1-U2";
    QTest::newRow("a figure without its points") << QByteArray("FAIL") << QByteArray("2.0082091402,2,") << "";
    QTest::newRow("a limit of 0") << QByteArray("FAIL") << "2.0082091402,0," + phases << "0 %";
    QTest::newRow("a negative imbalance") << QByteArray("PASS") << "-1,2," + phases << "-1 %";
}

void TestResultsFormat::partBalanceRecomputed()
{
    QFETCH(QByteArray, verdict);
    QFETCH(QByteArray, balance);
    QFETCH(QString, refusal);
    results::File file;
    results::Problem problem;
    const bool read = results::parse(chained(motorRows(verdict, balance), 3), file, problem, english);
    // A figure without its points is refused too, by the message on the fields' pairing.
    const bool refused = !refusal.isEmpty() || QTest::currentDataTag() == QByteArray("a figure without its points");
    if (!refused) {
        QVERIFY2(read, qPrintable(problem.message));
        QCOMPARE(file.rows.size(), 4);
        return;
    }
    QVERIFY(!read);
    QCOMPARE(problem.line, 5);
    QVERIFY2(problem.message.contains(refusal), qPrintable(problem.message));
}

// Ack and baseline rows after three points of J1: read with their fields, or refused at
// their line (line 5: the header, three points, the record) when anything but the chart,
// the name and the signal is filled in, or the signal names no rows before it.
void TestResultsFormat::chartRecordsReadOrRefused_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("refusal"); // empty: the file verifies

    QTest::newRow("ack of WE2 on rows 1-3") << chartRecord(4, "ack", "Li Wei", "WE2 1 2 3") << "";
    QTest::newRow("ack of MR on one row") << chartRecord(4, "ack", "Li Wei", "MR 3") << "";
    QTest::newRow("baseline") << chartRecord(4, "baseline", "Li Wei", "") << "";
    QTest::newRow("baseline without a plan") << chartRecord(4, "baseline", "Ann", "", "J1", "") << "";
    QTest::newRow("ack without a name") << chartRecord(4, "ack", "", "WE1 3") << "operator";
    QTest::newRow("ack with a blank name") << chartRecord(4, "ack", "  ", "WE1 3") << "operator";
    QTest::newRow("baseline without a point") << chartRecord(4, "baseline", "Ann", "", "") << "point";
    QTest::newRow("ack of an unknown rule") << chartRecord(4, "ack", "Ann", "WE5 3") << "WE5 3";
    QTest::newRow("ack without rows") << chartRecord(4, "ack", "Ann", "WE1") << "WE1";
    QTest::newRow("ack of rows not ascending") << chartRecord(4, "ack", "Ann", "WE2 2 1 3") << "WE2 2 1 3";
    QTest::newRow("ack of row 0") << chartRecord(4, "ack", "Ann", "WE1 0") << "WE1 0";
    QTest::newRow("ack of itself") << chartRecord(4, "ack", "Ann", "WE1 4") << "not before";
    QTest::newRow("ack of a later row") << chartRecord(4, "ack", "Ann", "WE3 2 3 4 5 6") << "not before";
    QTest::newRow("baseline with a signal") << chartRecord(4, "baseline", "Ann", "WE1 3") << "only";
    QTest::newRow("ack with a verdict")
            << QByteArray(chartRecord(4, "ack", "Ann", "WE1 3")).replace("WE1 3,,,", "WE1 3,,PASS,") << "PASS";
    QTest::newRow("ack with a value")
            << QByteArray(chartRecord(4, "ack", "Ann", "WE1 3")).replace("WE1 3,,", "WE1 3,0.0122,") << "only";
    QTest::newRow("baseline with samples")
            << QByteArray(chartRecord(4, "baseline", "Ann", "")).replace("Ann,,,,,,", "Ann,,,,,,30") << "only";
    QTest::newRow("baseline with a part id")
            << QByteArray(chartRecord(4, "baseline", "Ann", "")).replace(",baseline,,", ",baseline,C-1,") << "only";
    QTest::newRow("baseline with a decision rule")
            << QByteArray(chartRecord(4, "baseline", "Ann", "")).append("").replace("1.2.0,,,,,", "1.2.0,,,,simple,")
            << "simple";
    QTest::newRow("an unknown kind") << QByteArray(chartRecord(4, "ack", "Ann", "WE1 3")).replace(",ack,", ",note,")
                                     << "note";
}

void TestResultsFormat::chartRecordsReadOrRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, refusal);
    const QByteArray bytes = chained({planPoint3(1), planPoint3(2), planPoint3(3), record}, 3);
    results::File file;
    results::Problem problem;
    const bool read = results::parse(bytes, file, problem, english);
    if (!refusal.isEmpty()) {
        QVERIFY(!read);
        QCOMPARE(problem.line, 5);
        QVERIFY2(problem.message.contains(refusal), qPrintable(problem.message));
        return;
    }
    QVERIFY2(read, qPrintable(problem.message));
    QCOMPARE(file.rows.size(), 4);
    const results::Row &r = file.rows[3];
    QVERIFY(!results::isResult(r.kind));
    QCOMPARE(r.point, QStringLiteral("J1"));
    QVERIFY(!r.operatorName.isEmpty());
    if (r.kind == results::Kind::Acknowledgement) {
        results::AcknowledgedSignal signal;
        QVERIFY(results::parseAcknowledgedSignal(r.reading, signal));
        QVERIFY(signal.numbers.last() <= 3);
    } else {
        QCOMPARE(r.kind, results::Kind::Baseline);
        QVERIFY(r.reading.isEmpty());
    }
    // The row by row reader agrees, and counts the record as a row of the file.
    results::Facts facts;
    QVERIFY(results::readRows(bytes, facts, problem, english, results::RowVisitor()));
    QCOMPARE(facts.rows, qint64(4));
    QCOMPARE(facts.chainHead, file.chainHead);

    // Chained like any row: the record edited and the file re-chained from it is refused,
    // as is a record edited in place.
    const int last = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    QByteArray edited = bytes.left(last) + bytes.mid(last).replace(",micro-ohm-meter 1.2.0,", ",micro-ohm-meter 9.9.9,");
    QVERIFY(edited != bytes);
    QVERIFY(!results::parse(edited, file, problem, english));
    QCOMPARE(problem.line, 5);
    QVERIFY2(problem.message.contains(QStringLiteral("chain")), qPrintable(problem.message));
    // A format-2 file knows neither kind.
    QByteArray two = record;
    two.chop(8); // the eight fields format 3 added: empty in a record
    QVERIFY(!results::parse(chained({two}, 2), file, problem, english));
    QVERIFY2(problem.message.contains(QStringLiteral("point or part")), qPrintable(problem.message));
}

// The writer's line of an ack row and of a baseline row is the line the tests above write
// by hand (so a file the program writes verifies), and reads back as it was made.
void TestResultsFormat::chartRecordsWrittenAsRead()
{
    results::Row ack;
    ack.number = 4;
    ack.time = QString::fromLatin1(Time);
    ack.kind = results::Kind::Acknowledgement;
    ack.plan = QStringLiteral("busbar");
    ack.planSha256 = QString::fromLatin1(PlanSha);
    ack.point = QStringLiteral("J1");
    ack.operatorName = QStringLiteral("Li Wei");
    ack.program = QStringLiteral("micro-ohm-meter 1.2.0");
    results::AcknowledgedSignal signal;
    signal.rule = "WE2";
    signal.numbers = {1, 2, 3};
    ack.reading = results::acknowledgedSignalText(signal);
    QCOMPARE(ack.reading, QStringLiteral("WE2 1 2 3"));
    QCOMPARE(results::rowBody(ack), chartRecord(4, "ack", "Li Wei", "WE2 1 2 3"));
    results::Row baseline = ack;
    baseline.number = 5;
    baseline.kind = results::Kind::Baseline;
    baseline.reading.clear();
    QCOMPARE(results::rowBody(baseline), chartRecord(5, "baseline", "Li Wei", ""));

    const QByteArray bytes = chained({planPoint3(1), planPoint3(2), planPoint3(3), results::rowBody(ack),
                                      results::rowBody(baseline)},
                                     3);
    results::File file;
    results::Problem problem;
    QVERIFY2(results::parse(bytes, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows[3].kind, results::Kind::Acknowledgement);
    QCOMPARE(file.rows[3].reading, QStringLiteral("WE2 1 2 3"));
    QCOMPARE(file.rows[3].operatorName, QStringLiteral("Li Wei"));
    QCOMPARE(file.rows[4].kind, results::Kind::Baseline);
    QCOMPARE(results::kindWord(results::Kind::Baseline), QByteArray("baseline"));
    QCOMPARE(results::kindWord(results::Kind::Acknowledgement), QByteArray("ack"));
}

// Drives the log as the window would, one append per result, and reads each file back with the
// same reader that checks results files elsewhere.
void TestResultsFormat::windowLogContinuesOrLeaves()
{
    QTemporaryDir dir;
    inspection::ResultsLog log(dir.path());
    inspection::ResultRecord record;
    record.time = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::OffsetFromUTC, 3600);
    record.dut = QStringLiteral("C-1");
    record.instrument = QStringLiteral("simulated /dev/hidraw60");
    // This number must not reach the file: the rows read back are numbered 1 and 2.
    record.number = 41; // the log numbers its own file's rows
    QVERIFY(log.append(record));
    QVERIFY(log.append(record));
    const QString first = log.filePath();
    results::File file;
    results::Problem problem;
    QVERIFY2(results::readFile(first, file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows.size(), 2);
    QCOMPARE(file.rows[1].number, 2);
    // The record was given no reading, and a point without one is UNSTABLE.
    QCOMPARE(file.rows[1].verdict, Verdict::Unstable);

    // Someone cuts the last row away: the log does not write after a row it did not
    // write last, but starts a new file, chained from its own header.
    QFile edited(first);
    QVERIFY(edited.open(QIODevice::ReadWrite));
    const QByteArray bytes = edited.readAll();
    // The search starts before the final line end, so it finds the one that closes row 1, and
    // everything up to and including it is kept. Header and row 1 still form a valid chain, so
    // verifying the file alone would not reveal the cut.
    QVERIFY(edited.resize(bytes.lastIndexOf('\n', bytes.size() - 2) + 1));
    edited.close();
    // The append succeeds even so: the record goes into the new file and is not lost.
    QVERIFY(log.append(record));
    // leftFile names the file that this append turned away from.
    QCOMPARE(log.leftFile(), first);
    QVERIFY(log.filePath() != first);
    QVERIFY2(results::readFile(log.filePath(), file, problem, english), qPrintable(problem.message));
    // The same File object is used again, so reading must replace the earlier rows, not add to
    // them.
    QCOMPARE(file.rows.size(), 1);
    QCOMPARE(file.rows[0].number, 1);
    QVERIFY(log.append(record));
    // The name is kept for one append only. This one stayed in its file, so there is nothing to
    // report, and the new file now holds two rows in one chain.
    QVERIFY(log.leftFile().isEmpty());
    QVERIFY2(results::readFile(log.filePath(), file, problem, english), qPrintable(problem.message));
    QCOMPARE(file.rows.size(), 2);
}

// Runs with a core application only, so the test needs no display. The .moc include below is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestResultsFormat)
#include "tst_resultsformat.moc"
