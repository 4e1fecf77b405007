// The report of parts tested under test plans: the part counts, the part and first-pass
// yields, the failing parts with their failed points, the figures of every point (over
// the values judged, after the lead zero) and the plans with their SHA-256; computed from
// the rows, and once as the PDF shows them. A file whose point rows have no part row
// gets no parts page. The fixture files are written row by row through the results
// format's own line writer, so that they verify as a logger's would.

#include "report/partfigures.h"
#include "report/reportwriter.h"
#include "report/resultsfile.h"
#include "results/resultsformat.h"
#include "pdftext.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(report::Language)

namespace {

const QString BusbarPlan = QStringLiteral("A7 module busbar welds");
const QString BusbarSha = QStringLiteral("5d41402abc4b2a76b9719d911017c592aa7e1d3b4f9e0c7a2b5b2a9b8c7d6e5f");
const QString StrapPlan = QStringLiteral("B2 strap");
const QString StrapSha1 = QStringLiteral("1111111111111111111111111111111111111111111111111111111111111111");
const QString StrapSha2 = QStringLiteral("2222222222222222222222222222222222222222222222222222222222222222");

// A capture of `point` on part `dut` under a plan. `ohms` is the reading's value;
// `zero` the point's lead zero (the value judged is ohms - zero).
results::Row capture(const QString &plan, const QString &sha, const QString &dut, const QString &point,
                     const QString &reading, double ohms, results::Verdict verdict, double low, double high,
                     double zero = NAN)
{
    results::Row row;
    row.kind = results::Kind::Point;
    row.plan = plan;
    row.planSha256 = sha;
    row.dut = dut;
    row.point = point;
    row.operatorName = QStringLiteral("Li Wei");
    row.reading = reading;
    row.ohms = ohms;
    row.verdict = verdict;
    row.lowOhms = low;
    row.highOhms = high;
    row.samples = reading.isEmpty() ? 0 : 5;
    row.zeroOhms = zero;
    row.instrument = QStringLiteral("/dev/hidraw3");
    row.program = QStringLiteral("micro-ohm-meter 1.1.0");
    return row;
}

results::Row part(const QString &plan, const QString &sha, const QString &dut, results::Verdict verdict)
{
    results::Row row = capture(plan, sha, dut, QString(), QString(), NAN, verdict, NAN, NAN);
    row.kind = results::Kind::Part;
    row.samples = 0;
    return row;
}

// The rows numbered, a second apart, each line chained to the one before.
QByteArray fileOf(QVector<results::Row> rows)
{
    QByteArray bytes = results::header() + '\n';
    QByteArray chain = results::firstChain();
    const QDateTime start(QDate(2026, 12, 17), QTime(8, 0), Qt::OffsetFromUTC, 3600);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].number = i + 1;
        rows[i].time = start.addSecs(i).toString(Qt::ISODateWithMs);
        bytes += results::rowLine(rows[i], chain);
        chain = results::chainOf(chain, results::rowBody(rows[i]));
    }
    return bytes;
}

using V = results::Verdict;

// Four parts of a two-point plan. J1 is judged as read (11.900 .. 12.400 mΩ); J2 has a
// lead zero of 15 μΩ and is judged 15 μΩ below its reading (11.900 .. 12.300 mΩ).
//   A7-000001  J1 12.100, J2 12.215 (12.200)                   PASS, first time
//   A7-000002  J1 12.000, J2 12.415 (12.400) FAIL-HI, redone:
//              J2 12.165 (12.150)                               PASS after a redo
//   A7-000003  J1 12.200, J2 12.515 (12.500) FAIL-HI            FAIL
//   A7-000004  J1 UNSTABLE, ended                               INCOMPLETE
QVector<results::Row> busbarRows()
{
    const auto j1 = [](const QString &dut, const QString &reading, double ohms, V verdict) {
        return capture(BusbarPlan, BusbarSha, dut, QStringLiteral("J1"), reading, ohms, verdict, 0.0119, 0.0124);
    };
    const auto j2 = [](const QString &dut, const QString &reading, double ohms, V verdict) {
        return capture(BusbarPlan, BusbarSha, dut, QStringLiteral("J2"), reading, ohms, verdict, 0.0119, 0.0123,
                       0.000015);
    };
    const auto done = [](const QString &dut, V verdict) { return part(BusbarPlan, BusbarSha, dut, verdict); };
    return {j1("A7-000001", "12.100mΩ", 0.0121, V::Pass),      j2("A7-000001", "12.215mΩ", 0.012215, V::Pass),
            done("A7-000001", V::Pass),                        j1("A7-000002", "12.000mΩ", 0.012, V::Pass),
            j2("A7-000002", "12.415mΩ", 0.012415, V::FailHigh), j2("A7-000002", "12.165mΩ", 0.012165, V::Pass),
            done("A7-000002", V::Pass),                        j1("A7-000003", "12.200mΩ", 0.0122, V::Pass),
            j2("A7-000003", "12.515mΩ", 0.012515, V::FailHigh), done("A7-000003", V::Fail),
            j1("A7-000004", "", NAN, V::Unstable),             done("A7-000004", V::Incomplete)};
}

// Two versions of one plan (the same name, two SHA-256), limits 0.9 .. 1.1 mΩ in the
// first; the second's K1 limits changed between its parts.
//   B2-01 (v1)  K1 OL FAIL-HI, K2 0.850 FAIL-LO                 FAIL at two points
//   B2-02 (v1)  K1 0.850 FAIL-LO, redone 1.000; K2 1.050         PASS after a redo
//   B2-03 (v2)  K1 1.000 (0.95 .. 1.05)                          PASS
//   B2-04 (v2)  K1 1.020 (0.95 .. 1.06)                          PASS
QVector<results::Row> strapRows()
{
    const auto v1 = [](const QString &dut, const QString &point, const QString &reading, double ohms, V verdict) {
        return capture(StrapPlan, StrapSha1, dut, point, reading, ohms, verdict, 0.0009, 0.0011);
    };
    return {v1("B2-01", "K1", "OL", NAN, V::FailHigh),
            v1("B2-01", "K2", "0.850mΩ", 0.00085, V::FailLow),
            part(StrapPlan, StrapSha1, "B2-01", V::Fail),
            v1("B2-02", "K1", "0.850mΩ", 0.00085, V::FailLow),
            v1("B2-02", "K1", "1.000mΩ", 0.001, V::Pass),
            v1("B2-02", "K2", "1.050mΩ", 0.00105, V::Pass),
            part(StrapPlan, StrapSha1, "B2-02", V::Pass),
            capture(StrapPlan, StrapSha2, "B2-03", "K1", "1.000mΩ", 0.001, V::Pass, 0.00095, 0.00105),
            part(StrapPlan, StrapSha2, "B2-03", V::Pass),
            capture(StrapPlan, StrapSha2, "B2-04", "K1", "1.020mΩ", 0.00102, V::Pass, 0.00095, 0.00106),
            part(StrapPlan, StrapSha2, "B2-04", V::Pass)};
}

// Page 1's words with their boxes (points from the page's top left), by pdftotext -bbox.
struct Word {
    QRectF box;
    QString text;
};

QVector<Word> firstPageWords(const QString &pdf)
{
    const QString boxes = pdftext::poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                QStringLiteral("1"), QStringLiteral("-l"),
                                                                QStringLiteral("1"), pdf, QStringLiteral("-")});
    QVector<Word> words;
    const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      m.captured(5)});
    }
    return words;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The rows as the report reads them back (so every fixture row has passed the reader).
QVector<report::Result> readBack(const QTemporaryDir &dir, const QByteArray &bytes)
{
    report::ResultsFile file;
    report::ReadError error;
    if (!report::readResultsFile(writeFile(dir, QStringLiteral("parts.csv"), bytes), file, error,
                                 report::Texts(report::Language::English)))
        qFatal("fixture refused, line %d: %s", error.line, qPrintable(error.message));
    return file.results;
}

using pdftext::pdfText;
using pdftext::poppler;

} // namespace

class TestPartReport : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void reportPages_data();
    void reportPages();
    void balanceInTheReport();
    void pointTableOverPages();
    void noPartRowsNoPartsPage();
    void planFirstPagePerPoint();
    void histogramsAndFiguresWhole_data();
    void histogramsAndFiguresWhole();
    void histogramsNotDrawnSaidApart();
};

void TestPartReport::figures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QVector<qint64>>("counts"); // parts, PASS, FAIL, INCOMPLETE, first pass
    QTest::addColumn<QStringList>("yields");     // part yield, first-pass yield
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("plans");      // name + " " + SHA-256
    QTest::addColumn<QStringList>("points");     // point: n | mean | σ | min | max | limits | Cp | Cpk | Pp | Ppk

    // Judged: 3 (A7-000004 is INCOMPLETE). Yield 2 / 3; first pass 1 / 3 (A7-000002 redid J2).
    // J1: 12.100 12.000 12.200 mΩ (UNSTABLE has no value): mean 12.1000, σ = √(0.02 / 2) =
    //     0.1 mΩ; Pp = 0.5 / 0.6 = 0.833; Ppk = min(0.3, 0.2) / 0.3 = 0.667. Moving ranges
    //     0.1, 0.2: σ_within = 0.15 / 1.128; Cp = 0.5 · 1.128 / 0.9 = 0.627; Cpk = 0.2 ·
    //     1.128 / 0.45 = 0.501.
    // J2: judged 12.200 12.400 12.150 12.500 (the earlier capture of the redo counts; the
    //     readings less 15 μΩ, whose mean would be 12.3275): mean 12.3125; squared
    //     deviations 0.01265625 0.00765625 0.02640625 0.03515625 = 0.081875, / 3, σ =
    //     0.1652019 mΩ; Pp = 0.4 / 0.9912114 = 0.404; Ppk = min(-0.0125, 0.4125) / 0.4956057 = -0.025.
    //     Moving ranges 0.2 0.25 0.35: mean 0.26667; Cp = 0.4 · 1.128 / 1.6 = 0.282; Cpk =
    //     -0.0125 · 1.128 / 0.8 = -0.018.
    QTest::newRow("one plan: first pass, redo, fail, incomplete")
            << fileOf(busbarRows()) << QVector<qint64>{4, 2, 1, 1, 1} << QStringList{"66.7 %", "33.3 %"}
            << QStringList{"A7-000003: J2 FAIL-HI"} << QStringList{BusbarPlan + ' ' + BusbarSha}
            << QStringList{"J1: 3|12.1000mΩ|100.0μΩ|12.000mΩ|12.200mΩ|11.900mΩ ≤ R ≤ 12.400mΩ|0.63|0.50|0.83|0.67",
                           "J2: 4|12.3125mΩ|165.2μΩ|12.150mΩ|12.500mΩ|11.900mΩ ≤ R ≤ 12.300mΩ|0.28|-0.02|0.40|-0.03"};

    // The same rows with a control chart's acknowledgement and a new baseline among them:
    // neither is a point or a part, so every figure is as above.
    QVector<results::Row> withRecords = busbarRows();
    results::Row ack;
    ack.kind = results::Kind::Acknowledgement;
    ack.plan = BusbarPlan;
    ack.planSha256 = BusbarSha;
    ack.point = QStringLiteral("J1");
    ack.operatorName = QStringLiteral("Li Wei");
    ack.reading = QStringLiteral("WE1 1");
    results::Row newBaseline = ack;
    newBaseline.kind = results::Kind::Baseline;
    newBaseline.reading.clear();
    withRecords.insert(2, ack);
    withRecords.insert(4, newBaseline);
    QTest::newRow("one plan, with an ack and a baseline row among its rows")
            << fileOf(withRecords) << QVector<qint64>{4, 2, 1, 1, 1} << QStringList{"66.7 %", "33.3 %"}
            << QStringList{"A7-000003: J2 FAIL-HI"} << QStringList{BusbarPlan + ' ' + BusbarSha}
            << QStringList{"J1: 3|12.1000mΩ|100.0μΩ|12.000mΩ|12.200mΩ|11.900mΩ ≤ R ≤ 12.400mΩ|0.63|0.50|0.83|0.67",
                           "J2: 4|12.3125mΩ|165.2μΩ|12.150mΩ|12.500mΩ|11.900mΩ ≤ R ≤ 12.300mΩ|0.28|-0.02|0.40|-0.03"};

    // Judged: 4. Yield 3 / 4; first pass 2 / 4 (B2-02 redid K1). Each version of the plan
    // has its own points.
    // v1 K1: 0.850 1.000 (OL has no value): mean 0.925, σ = 0.1060660 mΩ; Pp = 0.2 /
    //        0.6363961 = 0.314; Ppk = min(0.175, 0.025) / 0.3181981 = 0.0786. One moving
    //        range 0.15: Cp = 0.2 · 1.128 / 0.9 = 0.251; Cpk = 0.025 · 1.128 / 0.45 = 0.063.
    // v1 K2: 0.850 1.050: mean 0.950, σ = 0.1414214 mΩ; Pp = 0.2 / 0.8485281 = 0.236;
    //        Ppk = min(0.15, 0.05) / 0.4242641 = 0.118. Range 0.2: Cp = 0.2 · 1.128 / 1.2 =
    //        0.188; Cpk = 0.05 · 1.128 / 0.6 = 0.094.
    // v2 K1: 1.000 1.020: mean 1.010, σ = 14.14 μΩ; the limits changed: the latest shown,
    //        no Cp, no Cpk.
    QTest::newRow("two versions of a plan, OL, two failed points, limits changed")
            << fileOf(strapRows()) << QVector<qint64>{4, 3, 1, 0, 2} << QStringList{"75.0 %", "50.0 %"}
            << QStringList{"B2-01: K1 FAIL-HI, K2 FAIL-LO"}
            << QStringList{StrapPlan + ' ' + StrapSha1, StrapPlan + ' ' + StrapSha2}
            << QStringList{"K1: 2|925.0μΩ|106.1μΩ|850μΩ|1.000mΩ|900μΩ ≤ R ≤ 1.100mΩ|0.25|0.06|0.31|0.08",
                           "K2: 2|950.0μΩ|141.4μΩ|850μΩ|1.050mΩ|900μΩ ≤ R ≤ 1.100mΩ|0.19|0.09|0.24|0.12",
                           "K1: 2|1.0100mΩ|14.1μΩ|1.000mΩ|1.020mΩ|950μΩ ≤ R ≤ 1.060mΩ *|—|—|—|—"};

    // A motor's phases all PASS (11 .. 13 mΩ) but 0.243 / 12.100333 = 2.008209 % apart,
    // above the 2 % allowed: FAIL, the group and its imbalance the reason.
    const auto phase = [](const QString &point, const QString &reading, double ohms) {
        return capture(QStringLiteral("Motor"), BusbarSha, QStringLiteral("M-7"), point, reading, ohms, V::Pass, 0.011,
                       0.013);
    };
    results::Row motor = part(QStringLiteral("Motor"), BusbarSha, QStringLiteral("M-7"), V::Fail);
    motor.imbalancePercent = 2.0082091402;
    motor.maxImbalancePercent = 2;
    motor.balancePoints = QStringList{"U1-U2", "V1-V2", "W1-W2"};
    QTest::newRow("failed on its phase balance alone")
            << fileOf({phase("U1-U2", "11.979mΩ", 0.011979), phase("V1-V2", "12.100mΩ", 0.0121),
                       phase("W1-W2", "12.222mΩ", 0.012222), motor})
            << QVector<qint64>{1, 0, 1, 0, 0} << QStringList{"0.0 %", "0.0 %"}
            << QStringList{QStringLiteral("M-7: ")}
            << QStringList{QStringLiteral("Motor ") + BusbarSha}
            << QStringList{"U1-U2: 1|11.9790mΩ|—|11.979mΩ|11.979mΩ|11.000mΩ ≤ R ≤ 13.000mΩ|—|—|—|—",
                           "V1-V2: 1|12.1000mΩ|—|12.100mΩ|12.100mΩ|11.000mΩ ≤ R ≤ 13.000mΩ|—|—|—|—",
                           "W1-W2: 1|12.2220mΩ|—|12.222mΩ|12.222mΩ|11.000mΩ ≤ R ≤ 13.000mΩ|—|—|—|—"};

    // No part judged: no yield. One value: no σ, so no Cp or Cpk although both limits are set.
    QTest::newRow("nothing judged, one value")
            << fileOf({capture(StrapPlan, StrapSha1, "B2-05", "K1", "1.000mΩ", 0.001, V::Pass, 0.0009, 0.0011),
                       capture(StrapPlan, StrapSha1, "B2-05", "K2", "", NAN, V::Unstable, 0.0009, 0.0011),
                       part(StrapPlan, StrapSha1, "B2-05", V::Incomplete)})
            << QVector<qint64>{1, 0, 0, 1, 0} << QStringList{"—", "—"} << QStringList{}
            << QStringList{StrapPlan + ' ' + StrapSha1}
            << QStringList{"K1: 1|1.0000mΩ|—|1.000mΩ|1.000mΩ|900μΩ ≤ R ≤ 1.100mΩ|—|—|—|—",
                           "K2: 0|—|—|—|—|900μΩ ≤ R ≤ 1.1mΩ|—|—|—|—"};
}

void TestPartReport::figures()
{
    QFETCH(QByteArray, file);
    QFETCH(QVector<qint64>, counts);
    QFETCH(QStringList, yields);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, points);
    QTemporaryDir dir;
    const report::PartFigures f = report::partFigures(readBack(dir, file), results::CurrentFormat);

    QCOMPARE((QVector<qint64>{f.parts, f.pass, f.fail, f.incomplete, f.firstPass}), counts);
    QCOMPARE((QStringList{report::percentText(f.yieldPercent), report::percentText(f.firstPassYieldPercent)}),
             yields);
    QStringList failingTexts;
    for (const report::FailingPart &part : f.failing)
        failingTexts.append(report::failingPartText(part));
    QCOMPARE(failingTexts, failing);
    QStringList planTexts;
    for (const report::PlanIdentity &plan : f.plans)
        planTexts.append(plan.name + ' ' + plan.sha256);
    QCOMPARE(planTexts, plans);
    QStringList pointTexts;
    for (const report::PointFigures &point : f.points)
        pointTexts.append(point.point + QStringLiteral(": ") + report::pointCells(point).join(QLatin1Char('|')));
    QCOMPARE(pointTexts, points);
}

void TestPartReport::reportPages_data()
{
    QTest::addColumn<report::Language>("language");
    QTest::addColumn<QStringList>("expected");
    // The busbar file's figures as the parts page prints them (see figures_data).
    QTest::newRow("English")
            << report::Language::English
            << QStringList{"Parts and points",
                           "Parts 4: PASS 2, FAIL 1, INCOMPLETE 1",
                           "Part yield 66.7 % (2 of 3 judged parts)",
                           "First-pass yield 33.3 % (1 of 3 judged parts)",
                           "Test plans",
                           BusbarPlan,
                           "SHA-256 " + BusbarSha,
                           "Failing parts",
                           "A7-000003: J2 FAIL-HI",
                           "Figures per point",
                           BusbarPlan + " (SHA-256 5d41402abc4b…)",
                           "Point n Mean σ Minimum Maximum Limits Cp Cpk",
                           "J1 3 12.1000mΩ 100.0μΩ 12.000mΩ 12.200mΩ 11.900mΩ ≤ R ≤ 12.400mΩ 0.63 0.50 0.83 0.67",
                           "J2 4 12.3125mΩ 165.2μΩ 12.150mΩ 12.500mΩ 11.900mΩ ≤ R ≤ 12.300mΩ 0.28 -0.02 0.40 -0.03",
                           "page 2 of 3",
                           "page 3 of 3"};
    QTest::newRow("Chinese")
            << report::Language::Chinese
            << QStringList{"零件与测点", "零件合格率 66.7 %（2 / 3 个已判定零件）",
                           "一次合格率 33.3 %（1 / 3 个已判定零件）", "不合格零件", "各测点统计",
                           "A7-000003: J2 FAIL-HI", "第 3 页，共 3 页"};
}

void TestPartReport::reportPages()
{
    QFETCH(report::Language, language);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    report::ReportOptions options;
    options.language = language;
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("parts.csv"), fileOf(busbarRows())), pdf, options,
                                 error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
    // The parts page comes between the summary and the results table.
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 3);
    QVERIFY(pages[1].contains(QStringLiteral("A7-000003: J2 FAIL-HI")));
    QVERIFY(pages[2].contains(QStringLiteral("A7-000004")));
}

// A part failed on its phase balance alone: the parts page names the group and its
// imbalance, and the results table shows it on the part's row.
void TestPartReport::balanceInTheReport()
{
    const auto phase = [](const QString &point, const QString &reading, double ohms) {
        return capture(QStringLiteral("Motor"), BusbarSha, QStringLiteral("M-7"), point, reading, ohms, V::Pass, 0.011,
                       0.013);
    };
    results::Row motor = part(QStringLiteral("Motor"), BusbarSha, QStringLiteral("M-7"), V::Fail);
    motor.imbalancePercent = 2.0082091402; // 0.243 / 12.100333 · 100
    motor.maxImbalancePercent = 2;
    motor.balancePoints = QStringList{"U1-U2", "V1-V2", "W1-W2"};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    report::ReportOptions options;
    options.language = report::Language::English;
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("motor.csv"),
                                           fileOf({phase("U1-U2", "11.979mΩ", 0.011979),
                                                   phase("V1-V2", "12.100mΩ", 0.0121),
                                                   phase("W1-W2", "12.222mΩ", 0.012222), motor})),
                                 pdf, options, error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString &snippet : {QStringLiteral("M-7: U1-U2/V1-V2/W1-W2 imbalance 2.01 %, above the 2 % allowed"),
                                   QStringLiteral("imbalance 2.01 % (2 % allowed)")})
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
}

void TestPartReport::pointTableOverPages()
{
    // One part of a plan of 120 points, then a failing one: the table of the points runs
    // over three pages, its header drawn again on each; every point in it once, and every
    // page counted in the footers.
    QVector<results::Row> rows;
    for (const QString dut : {QStringLiteral("A7-000001"), QStringLiteral("A7-000002")}) {
        for (int i = 1; i <= 120; ++i) {
            // The second part's P120 reads 12.500 mΩ and fails high.
            const bool high = i == 120 && dut.endsWith(QLatin1Char('2'));
            rows.append(capture(BusbarPlan, BusbarSha, dut, QStringLiteral("P%1").arg(i),
                                high ? QStringLiteral("12.500mΩ") : QStringLiteral("12.100mΩ"), high ? 0.0125 : 0.0121,
                                high ? V::FailHigh : V::Pass, 0.0119, 0.0124));
        }
        rows.append(part(BusbarPlan, BusbarSha, dut, dut.endsWith(QLatin1Char('2')) ? V::Fail : V::Pass));
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("long.csv"), fileOf(rows)), pdf, {}, error),
             qPrintable(error));
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int count = pages.size();
    // Page 1, three pages of parts (120 rows of 5 mm), then the chart and 242 results:
    // 28 + 49 * 4 + 18 on six pages.
    QCOMPARE(count, 10);
    for (int i = 0; i < count; ++i)
        QVERIFY2(pages[i].contains(QStringLiteral("page %1 of %2").arg(i + 1).arg(count)), qPrintable(pages[i]));
    const QString parts = pages[1] + pages[2] + pages[3];
    for (int i = 1; i <= 120; ++i) {
        // Two equal values: σ 0, so no capability. P120: 12.100 and 12.500, σ = 0.2828427 mΩ,
        // Pp = 0.5 / 1.6970563 = 0.295, Ppk = 0.1 / 0.8485281 = 0.118; one moving range 0.4:
        // Cp = 0.5 · 1.128 / 2.4 = 0.235 (0.23499999999999877 in binary: "0.23"), Cpk =
        // 0.1 · 1.128 / 1.2 = 0.094.
        const QString figures = i == 120 ? QStringLiteral("2 12.3000mΩ 282.8μΩ 12.100mΩ 12.500mΩ 11.900mΩ ≤ R ≤ 12.400mΩ 0.23 0.09 0.29 0.12")
                                         : QStringLiteral("2 12.1000mΩ 0.0μΩ 12.100mΩ 12.100mΩ 11.900mΩ ≤ R ≤ 12.400mΩ — — — —");
        QCOMPARE(parts.count(QRegularExpression(QStringLiteral("\\bP%1 %2").arg(i).arg(figures))), 1);
    }
    for (int page = 1; page <= 3; ++page)
        QCOMPARE(pages[page].count(QStringLiteral("Point n Mean")), 1);
    QVERIFY(pages[1].contains(QStringLiteral("A7-000002: P120 FAIL-HI")));
    QVERIFY(!pages[4].contains(QStringLiteral("Point n Mean")));
}

void TestPartReport::noPartRowsNoPartsPage()
{
    // The busbar captures without their part rows (a run stopped before a part ended):
    // the report is the one of a file of points.
    QVector<results::Row> points = busbarRows();
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const results::Row &r) { return r.kind == results::Kind::Part; }),
                 points.end());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("points.csv"), fileOf(points)), pdf, {}, error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("page 2 of 2")));
    QVERIFY(!text.contains(QStringLiteral("Parts and points")));
    QVERIFY(!text.contains(QStringLiteral("Part yield")));
    QCOMPARE(report::partFigures(readBack(dir, fileOf(points)), results::CurrentFormat).parts, 0);
}

// Page 1 of a plan's file: points and parts tallied apart with named yields, a row of
// figures per point (never pooled across points of different limits), the limits whole;
// the signers printed beside their lines.
void TestPartReport::planFirstPagePerPoint()
{
    // J1 11.9m-12.4m, K1 24.5m-25.5m; part A passes, part B's J1 is FAIL-HI.
    QVector<results::Row> rows{
            capture(BusbarPlan, BusbarSha, QStringLiteral("A7-000001"), QStringLiteral("J1"), QStringLiteral("12.100mΩ"),
                    0.0121, V::Pass, 0.0119, 0.0124),
            capture(BusbarPlan, BusbarSha, QStringLiteral("A7-000001"), QStringLiteral("K1"), QStringLiteral("25.000mΩ"),
                    0.025, V::Pass, 0.0245, 0.0255),
            part(BusbarPlan, BusbarSha, QStringLiteral("A7-000001"), V::Pass),
            capture(BusbarPlan, BusbarSha, QStringLiteral("A7-000002"), QStringLiteral("J1"), QStringLiteral("12.500mΩ"),
                    0.0125, V::FailHigh, 0.0119, 0.0124),
            capture(BusbarPlan, BusbarSha, QStringLiteral("A7-000002"), QStringLiteral("K1"), QStringLiteral("25.200mΩ"),
                    0.0252, V::Pass, 0.0245, 0.0255),
            part(BusbarPlan, BusbarSha, QStringLiteral("A7-000002"), V::Fail)};
    for (results::Row &row : rows)
        row.lot = QStringLiteral("WO-2027-0042"); // as capture --lot records it
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    report::ReportOptions options;
    options.preparedBy = QStringLiteral("Wang Fang, QA engineer");
    options.approvedBy = QStringLiteral("Li Ming, quality manager");
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("plan.csv"), fileOf(rows)), pdf, options, error),
             qPrintable(error));
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const QString first = pages.value(0).simplified(); // a long line may wrap
    // Points 4: 3 PASS of 4 judged; parts 2: 1 PASS of 2 judged.
    QVERIFY2(first.contains(QStringLiteral("Points 4: PASS 3, FAIL 1, UNSTABLE 0, Not judged 0 "
                                              "(FAIL-LO 0, FAIL-HI 1)")),
             qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("Point yield 75.0 % (PASS 3 / judged 4: PASS, FAIL, UNSTABLE)")));
    QVERIFY(first.contains(QStringLiteral("Part yield 50.0 % (PASS 1 / judged 2: PASS, FAIL; INCOMPLETE is not judged)")));
    // J1: 12.100 and 12.500 mΩ: σ = 282.8 μΩ, within σ = 0.4 mΩ / 1.128 = 0.3546 mΩ;
    // Cp = 0.5 / 2.1277 = 0.23, Cpk = 0.1 / 1.0638 = 0.09, Pp = 0.5 / 1.6971 = 0.29,
    // Ppk = 0.1 / 0.8485 = 0.12; 1 of 2 passed.
    // K1: 25.000 and 25.200 mΩ: σ = 141.4 μΩ, within σ = 0.1773 mΩ; Cp = 1.0 / 1.0638 = 0.94,
    // Cpk = 0.4 / 0.5319 = 0.75, Pp = 1.0 / 0.8485 = 1.18, Ppk = 0.4 / 0.4243 = 0.94; 2 of 2.
    QVERIFY2(first.contains(QStringLiteral("J1 11.900mΩ ≤ R ≤ 12.400mΩ — 2 12.3000mΩ 282.8μΩ 0.23 0.09 0.29 0.12 50.0 %")),
             qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("K1 24.500mΩ ≤ R ≤ 25.500mΩ — 2 25.1000mΩ 141.4μΩ 0.94 0.75 1.18 0.94 100.0 %")));
    QVERIFY(!first.contains(QStringLiteral("Std. deviation"))); // no statistics pooled over both points
    QVERIFY2(first.contains(QStringLiteral("Lot / work order WO-2027-0042")), qPrintable(first));
    const QString last = pages.value(pages.size() - 1);
    QVERIFY2(last.contains(QStringLiteral("Wang Fang, QA engineer")), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("Li Ming, quality manager")));
    // The limits whole after page 1: in the parts page's row of the point and in the
    // results table's two rows of it; the table's times without milliseconds.
    const QString after = pages.mid(1).join(QLatin1Char('\n'));
    QCOMPARE(after.count(QStringLiteral("11.900mΩ ≤ R ≤ 12.400mΩ")), 3);
    QCOMPARE(after.count(QStringLiteral("24.500mΩ ≤ R ≤ 25.500mΩ")), 3);
    QCOMPARE(after.count(QRegularExpression(QStringLiteral("\\b2026-12-17 08:00:0[0-9] A7-00000"))), 6);
    QVERIFY(!after.contains(QStringLiteral(".000+01:00")));
}

void TestPartReport::histogramsAndFiguresWhole_data()
{
    // J1's readings (mΩ) and limits; its histogram is the left one of page 1, K1's (all
    // inside 24.5 .. 25.5 mΩ) the right one. The labels as the table prints the limits.
    QTest::addColumn<report::Language>("language");
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("lowLabel");
    QTest::addColumn<QStringList>("highLabel");
    QTest::addColumn<QString>("figures"); // J1's row of the parts page, up to its limits
    const QStringList low{"Low", "11.900mΩ"};
    const QStringList high{"High", "12.400mΩ"};
    // The limits at the two ends of the axis: no room outside the plot on either side.
    QTest::newRow("readings inside the limits") << report::Language::English
                                                << QStringList{"12.000", "12.100", "12.200", "12.300"} << 11.9 << 12.4
                                                << low << high
                                                // mean 12.15, σ = √(0.05 / 3) = 0.1291 mΩ
                                                << "J1 4 12.1500mΩ 129.1μΩ 12.000mΩ 12.300mΩ";
    // Both limits at the left end, close together.
    QTest::newRow("readings far above the limits") << report::Language::English
                                                   << QStringList{"14.000", "15.000", "16.500"} << 11.9 << 12.4 << low
                                                   << high
                                                   // mean 45.5 / 3 = 15.16667; σ = √((1.16667² + 0.16667² +
                                                   // 1.33333²) / 2) = √1.58333 = 1.25831 mΩ
                                                   << "J1 3 15.1667mΩ 1.2583mΩ 14.000mΩ 16.500mΩ";
    // Both limits at the right end, close together.
    QTest::newRow("readings far below the limits") << report::Language::English
                                                   << QStringList{"9.000", "10.000", "11.500"} << 11.9 << 12.4 << low
                                                   << high
                                                   // mean 30.5 / 3 = 10.16667; σ 1.25831 mΩ as above
                                                   << "J1 3 10.1667mΩ 1.2583mΩ 9.000mΩ 11.500mΩ";
    // 50 μΩ apart in the middle of a 4 mΩ spread.
    QTest::newRow("close limits in a wide spread")
            << report::Language::English << QStringList{"10.000", "12.020", "14.000"} << 12.0 << 12.05
            << QStringList{"Low", "12.000mΩ"} << QStringList{"High", "12.050mΩ"}
            // mean 36.02 / 3 = 12.00667; σ = √((2.00667² + 0.01333² + 1.99333²) / 2) = 2.00003 mΩ
            << "J1 3 12.0067mΩ 2.0000mΩ 10.000mΩ 14.000mΩ";
    QTest::newRow("Chinese, readings far above the limits")
            << report::Language::Chinese << QStringList{"14.000", "15.000", "16.500"} << 11.9 << 12.4
            << QStringList{"下限", "11.900mΩ"} << QStringList{"上限", "12.400mΩ"}
            << "J1 3 15.1667mΩ 1.2583mΩ 14.000mΩ 16.500mΩ";
}

// Page 1 of a plan's file: each histogram's limit labels whole, wherever the limits fall on
// its axis, within the point's own histogram and clear of each other (they were cut to
// "Hi…" when the line stood near the edge); the value axis's labels clear of each other;
// and the parts page's figures of the point whole (a σ of 1 mΩ and more was cut to "1.00…").
void TestPartReport::histogramsAndFiguresWhole()
{
    QFETCH(report::Language, language);
    QFETCH(QStringList, readings);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, lowLabel);
    QFETCH(QStringList, highLabel);
    QFETCH(QString, figures);
    QVector<results::Row> rows;
    for (int i = 0; i < readings.size(); ++i) {
        const QString dut = QStringLiteral("A7-00000%1").arg(i + 1);
        const double mOhms = readings[i].toDouble();
        const V verdict = mOhms < low ? V::FailLow : mOhms > high ? V::FailHigh : V::Pass;
        rows << capture(BusbarPlan, BusbarSha, dut, QStringLiteral("J1"), readings[i] + QStringLiteral("mΩ"),
                        mOhms / 1000, verdict, low / 1000, high / 1000)
             << capture(BusbarPlan, BusbarSha, dut, QStringLiteral("K1"), QStringLiteral("25.000mΩ"), 0.025, V::Pass,
                        0.0245, 0.0255)
             << part(BusbarPlan, BusbarSha, dut, verdict == V::Pass ? V::Pass : V::Fail);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    report::ReportOptions options;
    options.language = language;
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("plan.csv"), fileOf(rows)), pdf, options, error),
             qPrintable(error));
    const QVector<Word> words = firstPageWords(pdf);
    QVERIFY(words.size() > 50);
    // The value axes' labels apart: two that touch read as one word ("11.7mΩ11.8mΩ").
    for (const Word &w : words)
        QVERIFY2(w.text.count(QStringLiteral("Ω")) <= 1, qPrintable(w.text));
    // A label: its two words side by side on one line.
    const auto labelBox = [&](const QStringList &label) {
        for (int i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == label[0] && words[i + 1].text == label[1]
                && qAbs(words[i].box.top() - words[i + 1].box.top()) < 0.5)
                return words[i].box.united(words[i + 1].box);
        return QRectF();
    };
    const QRectF lowBox = labelBox(lowLabel);
    const QRectF highBox = labelBox(highLabel);
    QVERIFY2(!lowBox.isNull(), qPrintable(lowLabel.join(QLatin1Char(' ')) + QStringLiteral(" not whole on page 1")));
    QVERIFY2(!highBox.isNull(), qPrintable(highLabel.join(QLatin1Char(' ')) + QStringLiteral(" not whole on page 1")));
    // J1's histogram spans the left half of the text width: 15 mm to 105 mm from the
    // page's left edge, 42.52 pt to 297.64 pt.
    for (const QRectF &box : {lowBox, highBox}) {
        QVERIFY2(box.left() >= 42.5 && box.right() <= 297.7,
                 qPrintable(QStringLiteral("label from %1 to %2 pt").arg(box.left()).arg(box.right())));
    }
    QVERIFY2(!lowBox.intersects(highBox), qPrintable(QStringLiteral("the labels meet: %1..%2 and %3..%4 pt")
                                                            .arg(lowBox.left())
                                                            .arg(lowBox.right())
                                                            .arg(highBox.left())
                                                            .arg(highBox.right())));
    const QString parts = pdfText(pdf).split(QLatin1Char('\f')).value(1);
    QVERIFY2(parts.contains(figures), qPrintable(parts));
}

// Page 1 of a plan with more points than histograms fit: the line that says how many are
// not drawn stands below the histograms, clear of their captions (it was written over the
// left one's "n values, k bins").
void TestPartReport::histogramsNotDrawnSaidApart()
{
    // As the simulated logger wrote it: one guarded capture with its accuracy, then a part
    // of the example plan (four points), so that the first page's tables leave room for two
    // histograms only.
    const QByteArray file = R"(number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain
1,2027-01-03T12:36:28.182+00:00,point,P-2,,,,,12.303mΩ,0.012303,PASS,0.0119,0.0124,5,0.000003162278,-0.000003,,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,0.000017895318,0.1%+3,guarded,,,,,ac5cb2c7f10c1292d5037a63b583c603a0ce1db4b654981035e93cb261fae4a8
2,2027-01-03T12:36:42.667+00:00,point,EX-0001,Example busbar module,9a4682f91c0fe8e3b62bdf973594e3ad3d21dd789150209c3df1968541b1cba2,J1,op,12.153mΩ,0.012153,PASS,0.0119,0.0124,5,0.000003162278,-0.000003000399,,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,,,simple,L1,,,,7561061d237a20b3348f76cfb6b10d96341a04d23e8f760d83cb3b0985a47cfc
3,2027-01-03T12:36:55.667+00:00,point,EX-0001,Example busbar module,9a4682f91c0fe8e3b62bdf973594e3ad3d21dd789150209c3df1968541b1cba2,J2,op,12.103mΩ,0.012103,PASS,0.011858,0.012342,5,0.000003162278,-0.000003,,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,,,simple,L1,,,,9b190e83c7c58af12bf9dde5f1028d9e89bd0df9c179d05921a86beead360b55
4,2027-01-03T12:37:08.667+00:00,point,EX-0001,Example busbar module,9a4682f91c0fe8e3b62bdf973594e3ad3d21dd789150209c3df1968541b1cba2,J3,op,25.005mΩ,0.025005,PASS,0.0245,0.0255,5,0.00000669328,-0.000007,,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,,,simple,L1,,,,c16760cc5d4be95d10c27f9f253c5764dce2b5752157edef67f61eabf3828751
5,2027-01-03T12:37:21.667+00:00,point,EX-0001,Example busbar module,9a4682f91c0fe8e3b62bdf973594e3ad3d21dd789150209c3df1968541b1cba2,J4,op,8.217mΩ,0.008217,PASS,0.007954,0.008446,5,0.000001923538,-0.0000016,0.000015,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,,,simple,L1,,,,f09953edb08c439ff90a2dae8604b6e5463d341e5eba461c23aa44e32e99e84d
6,2027-01-03T12:37:21.668+00:00,part,EX-0001,Example busbar module,9a4682f91c0fe8e3b62bdf973594e3ad3d21dd789150209c3df1968541b1cba2,,op,,,PASS,,,,,,,,,,simulated SN SIM-0001 (/dev/hidraw60),micro-ohm-meter 1.1.0,,,,,L1,,,,566bfe63ce12859b431210eda77789bcb288bfd74a6b93060182cbd85c8e5338
)";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    report::ReportOptions options;
    options.title = QStringLiteral("Monthly");
    options.preparedBy = QStringLiteral("Wang Fang");
    options.language = report::Language::English;
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("plan.csv"), file), pdf, options, error),
             qPrintable(error));
    const QVector<Word> words = firstPageWords(pdf);
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("The histograms of the other")), "no histogram was left out");
    // No two words of the page written over each other (a line's words only touch).
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j)
            QVERIFY2(!words[i].box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(words[j].box.adjusted(0.5, 0.5, -0.5, -0.5)),
                     qPrintable(QStringLiteral("“%1” and “%2” overlap").arg(words[i].text, words[j].text)));
}

QTEST_MAIN(TestPartReport)
#include "tst_partreport.moc"
