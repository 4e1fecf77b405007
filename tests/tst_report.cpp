// The PDF report of a results file: the figures of a small batch, the SHA-256 and chain
// head lines, the counts with unjudged results, the simulated instrument's mark on every
// page, the limits beside each result when they changed, the signature block, the pages
// a long batch takes, the same bytes from the same file, and the refusal of a file that
// is not a results file or does not verify. The PDF is read back with poppler's
// pdftotext and pdfinfo.

#include "report/reportwriter.h"
#include "report/resultsfile.h"
#include "results/resultsformat.h"
#include "chainedresults.h"
#include "pdftext.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(report::Language)

namespace {

using testsupport::chained;

const QByteArray Header =
        "number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,std_ohms,"
        "slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program\n";

// Nine parts against 9.9 mΩ .. 10.1 mΩ: five PASS, one FAIL-HI above the limit, one OL
// (FAIL-HI, no value), one FAIL-LO and one UNSTABLE (its value is no capture). Two
// operators, the second one's name holding a comma (a quoted field).
const QByteArray Batch = Header +
        "1,2026-12-16T10:15:02.123+08:00,C-1001,J1,Li Wei,10.070mΩ,0.01007,PASS,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "2,2026-12-16T10:15:09.870+08:00,C-1002,J1,Li Wei,10.020mΩ,0.01002,PASS,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "3,2026-12-16T10:15:17.002+08:00,C-1003,J1,Li Wei,9.980mΩ,0.00998,PASS,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "4,2026-12-16T10:15:25.450+08:00,C-1004,J1,Li Wei,10.150mΩ,0.01015,FAIL-HI,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "5,2026-12-16T10:15:40.000+08:00,C-1005,J1,\"Anna, QA\",OL,,FAIL-HI,0.0099,0.0101,5,,,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "6,2026-12-16T10:15:48.310+08:00,C-1006,J1,\"Anna, QA\",10.040mΩ,0.01004,PASS,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "7,2026-12-16T10:15:55.700+08:00,C-1007,J1,\"Anna, QA\",9.850mΩ,0.00985,FAIL-LO,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "8,2026-12-16T10:16:09.000+08:00,C-1008,J1,\"Anna, QA\",10.010mΩ,0.01001,UNSTABLE,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "9,2026-12-16T10:16:15.505+08:00,C-1009,J1,\"Anna, QA\",9.960mΩ,0.00996,PASS,0.0099,0.0101,5,0.0000004,0.00000002,0.00012,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n";
// sha256sum of Batch's bytes.
const char BatchSha256[] = "6eaf80286257370a82274b203905a107dc6346f9799e61f171eec1d3e1aa2afd";
const char BatchName[] = "results_20261216_101502.csv";

// A result row with the fields that matter here; the rest empty.
QByteArray row(int number, const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict,
               const QByteArray &low = QByteArray(), const QByteArray &high = QByteArray(),
               const QByteArray &dut = "P")
{
    return QByteArray::number(number) + ",2026-12-16T09:00:00.000+01:00," + dut + ",,op," + reading + ',' + ohms
           + ',' + verdict + ',' + low + ',' + high + ",5,,,,,,,/dev/hidraw0,micro-ohm-meter 1.1.0\n";
}

// A format-2 point row up to its chain.
QByteArray point(int number, const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict,
                 const QByteArray &low, const QByteArray &high, const QByteArray &instrument = "/dev/hidraw3")
{
    return QByteArray::number(number) + ",2026-12-16T09:00:0" + QByteArray::number(number % 10)
           + ".000+01:00,point,P-" + QByteArray::number(number) + ",,,J1,op," + reading + ',' + ohms + ',' + verdict
           + ',' + low + ',' + high + ",5,,,,,,," + instrument + ",micro-ohm-meter 1.1.0";
}

// Six results of the simulated instrument: two without limits (NONE), then limits of
// 0.9 .. 1.1 Ω, changed to 0.95 .. 1.05 Ω for the last two.
const QList<QByteArray> SimulatedRows{
        point(1, "1.000Ω", "1", "NONE", "", "", "simulated /dev/hidraw60"),
        point(2, "1.200Ω", "1.2", "NONE", "", "", "simulated /dev/hidraw60"),
        point(3, "1.000Ω", "1", "PASS", "0.9", "1.1", "simulated /dev/hidraw60"),
        point(4, "1.150Ω", "1.15", "FAIL-HI", "0.9", "1.1", "simulated /dev/hidraw60"),
        point(5, "0.940Ω", "0.94", "FAIL-LO", "0.95", "1.05", "simulated /dev/hidraw60"),
        point(6, "", "", "UNSTABLE", "0.95", "1.05", "simulated /dev/hidraw60")};

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

using pdftext::pdfText;
using pdftext::poppler;

int pdfPages(const QString &path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                         QRegularExpression::MultilineOption)
                                              .match(poppler(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool sameFigure(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::fabs(actual - expected) <= 1e-9 * std::fabs(expected);
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void summaryFigures_data();
    void summaryFigures();
    void reportText_data();
    void reportText();
    void tableOverPages_data();
    void tableOverPages();
    void sameFileSameBytes();
    void brokenFileRefused_data();
    void brokenFileRefused();
    void signableReport_data();
    void signableReport();
    void decisionRulesStated_data();
    void decisionRulesStated();
};

void TestReport::summaryFigures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QVector<qint64>>("counts"); // count, PASS, FAIL-LO, FAIL-HI, UNSTABLE, not judged, values
    QTest::addColumn<QVector<double>>("figures"); // yield %, mean, sd, min, max, Cp, Cpk, Pp, Ppk
    QTest::addColumn<QVector<qint64>>("parts");   // parts, PASS, FAIL, INCOMPLETE
    const QVector<qint64> noParts{0, 0, 0, 0};

    // Seven captured values (mΩ) 10.070 10.020 9.980 10.150 10.040 9.850 9.960: sum 70.070,
    // mean 10.010; squared deviations 0.0036 0.0001 0.0009 0.0196 0.0009 0.0256 0.0025 =
    // 0.0532, / 6 = 0.0088667, σ_overall = 0.0941630 mΩ: Pp = 0.2 / (6 σ) = 0.353996;
    // Ppk = min(0.090, 0.110) / (3 σ) = 0.318597. Moving ranges 0.050 0.040 0.170 0.110
    // 0.190 0.110: mean 0.67 / 6, σ_within = 0.111667 / 1.128 = 0.0989953 mΩ: Cp = 0.2 ·
    // 1.128 / 0.67 = 0.336716, Cpk = 0.09 · 1.128 / 0.335 = 0.303045. Yield 5 of 9 = 55.556 %.
    QTest::newRow("batch with limits") << Batch << QVector<qint64>{9, 5, 1, 2, 1, 0, 7}
                                       << QVector<double>{500.0 / 9.0, 0.01001, 0.0000941629792788,
                                                          0.00985, 0.01015, 0.336716417910, 0.303044776119,
                                                          0.353996162702, 0.318596546432} << noParts;
    // No limits: nothing judged (no yield), no Cp/Cpk. 1.000 1.002 1.004 Ω: σ = 0.002.
    QTest::newRow("no limits") << Header + row(1, "1.000Ω", "1", "—") + row(2, "1.002Ω", "1.002", "—")
                                          + row(3, "1.004Ω", "1.004", "")
                               << QVector<qint64>{3, 0, 0, 0, 0, 3, 3}
                               << QVector<double>{NAN, 1.002, 0.002, 1.0, 1.004, NAN, NAN, NAN, NAN} << noParts;
    // One value: no deviation, so no Cp/Cpk although both limits are set.
    QTest::newRow("one value") << Header + row(1, "5.00Ω", "5", "PASS", "4.5", "5.5")
                               << QVector<qint64>{1, 1, 0, 0, 0, 0, 1}
                               << QVector<double>{100, 5, NAN, 5, 5, NAN, NAN, NAN, NAN} << noParts;
    // The limits changed between the parts: no single pair to judge the capability by.
    QTest::newRow("limits changed") << Header + row(1, "1.000Ω", "1", "PASS", "0.9", "1.1")
                                               + row(2, "1.010Ω", "1.01", "PASS", "0.95", "1.05")
                                    << QVector<qint64>{2, 2, 0, 0, 0, 0, 2}
                                    << QVector<double>{100, 1.005, 0.00707106781187, 1.0, 1.01, NAN, NAN, NAN, NAN} << noParts;
    // Only a low limit: judged, but no capability.
    QTest::newRow("low limit only") << Header + row(1, "1.000Ω", "1", "PASS", "0.9", "")
                                               + row(2, "0.800Ω", "0.8", "FAIL-LO", "0.9", "")
                                    << QVector<qint64>{2, 1, 1, 0, 0, 0, 2}
                                    << QVector<double>{50, 0.9, 0.141421356237, 0.8, 1.0, NAN, NAN, NAN, NAN} << noParts;
    // Format 2, judged and unjudged together: the counts add up to the results, the yield
    // is PASS over the four judged ones, the figures over the five values (UNSTABLE has
    // none). 1, 1.2, 1, 1.15, 0.94: mean 1.058, σ = 0.1109955.
    QTest::newRow("unjudged among judged") << chained(SimulatedRows) << QVector<qint64>{6, 1, 1, 1, 1, 2, 5}
                                           << QVector<double>{25, 1.058, 0.110995495404, 0.94, 1.2, NAN, NAN, NAN, NAN} << noParts;
    // Parts under a test plan are counted apart from their points: the figures and the
    // verdict counts stay those of the points.
    const QByteArray plan = ",busbar,5d41402abc4b2a76b9719d911017c592aa7e1d3b4f9e0c7a2b5b2a9b8c7d6e5f,";
    const auto planned = [&](QByteArray row) { return row.replace(",,,J1,", plan + "J1,"); };
    const auto part = [&](int number, const QByteArray &dut, const QByteArray &verdict) {
        return QByteArray::number(number) + ",2026-12-16T09:00:0" + QByteArray::number(number) + ".000+01:00,part,"
               + dut + plan + ",op,,," + verdict
               + ",,,,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0";
    };
    QTest::newRow("parts of a plan")
            << chained({planned(point(1, "1.000Ω", "1", "PASS", "0.9", "1.1")), part(2, "P-1", "PASS"),
                        planned(point(3, "1.150Ω", "1.15", "FAIL-HI", "0.9", "1.1")), part(4, "P-3", "FAIL"),
                        planned(point(5, "", "", "UNSTABLE", "0.9", "1.1")), part(6, "P-5", "INCOMPLETE")})
            << QVector<qint64>{3, 1, 0, 1, 1, 0, 2}
            // Pp 0.2 / (6 · 0.1060660) = 0.314270, Ppk 0.025 / (3 · 0.1060660) = 0.078567; one
            // moving range 0.15: Cp = 0.2 · 1.128 / 0.9 = 0.250667, Cpk = 0.025 · 1.128 / 0.45 = 0.062667.
            << QVector<double>{100.0 / 3.0, 1.075, 0.106066017178, 1.0, 1.15, 0.250666666667, 0.0626666666667,
                               0.314269680527, 0.0785674201318}
            << QVector<qint64>{3, 1, 1, 1};
}

void TestReport::summaryFigures()
{
    QFETCH(QByteArray, file);
    QFETCH(QVector<qint64>, counts);
    QFETCH(QVector<double>, figures);
    QFETCH(QVector<qint64>, parts);
    QTemporaryDir dir;
    report::ResultsFile results;
    report::ReadError error;
    QVERIFY2(report::readResultsFile(writeFile(dir, QStringLiteral("r.csv"), file), results, error,
                                     report::Texts(report::Language::English)),
             qPrintable(error.message));
    const report::Summary s = report::summarize(results.results);
    QCOMPARE((QVector<qint64>{s.count, s.pass, s.failLow, s.failHigh, s.unstable, s.notJudged, s.values}), counts);
    QCOMPARE(s.pass + s.failLow + s.failHigh + s.unstable + s.notJudged, s.count);
    QCOMPARE((QVector<qint64>{s.parts, s.partPass, s.partFail, s.partIncomplete}), parts);
    const double actual[] = {s.yieldPercent, s.mean, s.standardDeviation, s.minimum, s.maximum,
                             s.cp,           s.cpk,  s.pp,                s.ppk};
    const char *names[] = {"yield", "mean", "sd", "min", "max", "Cp", "Cpk", "Pp", "Ppk"};
    for (int i = 0; i < 9; ++i)
        QVERIFY2(sameFigure(actual[i], figures[i]),
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(QLatin1String(names[i])).arg(actual[i], 0, 'g', 12)
                                    .arg(figures[i], 0, 'g', 12)));
}

void TestReport::reportText_data()
{
    QTest::addColumn<report::Language>("language");
    QTest::addColumn<QStringList>("expected");
    // The figures as printed: yield one decimal, mean and σ one digit below the readings'
    // 1 μΩ, extremes with the readings' digits, Cp and Cpk two decimals.
    const QString sha = QLatin1String(BatchSha256) + QLatin1Char(' ') + QLatin1String(BatchName);
    QTest::newRow("English") << report::Language::English
                             << QStringList{QStringLiteral("SHA-256 ") + sha, QStringLiteral("Yield 55.6 %"),
                                            QStringLiteral("Mean 10.0100mΩ"), QStringLiteral("94.2μΩ"),
                                            QStringLiteral("Minimum 9.850mΩ"), QStringLiteral("Maximum 10.150mΩ"),
                                            QStringLiteral("Cp (n=7) 0.34"), QStringLiteral("Cpk (n=7) 0.30"),
                                            QStringLiteral("Pp (n=7) 0.35"), QStringLiteral("Ppk (n=7) 0.32"),
                                            QStringLiteral("Li Wei, Anna, QA"), QStringLiteral("/dev/hidraw3"),
                                            QStringLiteral("9.900mΩ ≤ R ≤ 10.100mΩ"), QStringLiteral("N = 5"),
                                            QStringLiteral("120.0μΩ"), QStringLiteral("page 1 of 2"),
                                            QStringLiteral("page 2 of 2"), QStringLiteral("C-1009"),
                                            QStringLiteral("Chain head format 1: rows not chained"),
                                            QStringLiteral("Not judged 0")};
    QTest::newRow("Chinese") << report::Language::Chinese
                             << QStringList{QStringLiteral("SHA-256 ") + sha, QStringLiteral("合格率 55.6 %"),
                                            QStringLiteral("平均值 10.0100mΩ"), QStringLiteral("Cp (n=7) 0.34"),
                                            QStringLiteral("Ppk (n=7) 0.32"), QStringLiteral("检验报告"),
                                            QStringLiteral("第 1 页，共 2 页"), QStringLiteral("第 2 页，共 2 页"),
                                            QStringLiteral("格式 1：行未链接")};
}

void TestReport::reportText()
{
    QFETCH(report::Language, language);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    report::ReportOptions options;
    options.language = language;
    QVERIFY2(report::writeReport(writeFile(dir, QLatin1String(BatchName), Batch), pdf, options, error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
}

void TestReport::tableOverPages_data()
{
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("pages");
    // 28 rows below the chart on page 2, then 49 a page; the signatures below the last
    // row when 40 mm are left, on a page of their own otherwise.
    QTest::newRow("empty") << 0 << 2;
    QTest::newRow("signatures below the table") << 20 << 2;
    // Page 2 full: the signature block goes to a page of its own.
    QTest::newRow("page 2 full") << 28 << 3;
    QTest::newRow("one more") << 29 << 3;
    QTest::newRow("page 3 full") << 77 << 4;
    // 43 rows on page 4 leave no room for the signatures.
    QTest::newRow("120 results") << 120 << 5;
}

void TestReport::tableOverPages()
{
    QFETCH(int, results);
    QFETCH(int, pages);
    QByteArray file = Header;
    for (int i = 1; i <= results; ++i)
        file += row(i, "1.000Ω", "1", "PASS", "0.9", "1.1", "PART-" + QByteArray::number(i));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("many.csv"), file), pdf, {}, error), qPrintable(error));
    QCOMPARE(pdfPages(pdf), pages);
    // Every result is in the table once, on some page, and the last page says so.
    const QString text = pdfText(pdf);
    for (int i = 1; i <= results; ++i)
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bPART-%1\\b").arg(i))), 1);
    QVERIFY(text.contains(QStringLiteral("page %1 of %1").arg(pages)));
}

void TestReport::sameFileSameBytes()
{
    QTemporaryDir dir;
    const QString results = writeFile(dir, QLatin1String(BatchName), Batch);
    QByteArray bytes[2];
    for (int run = 0; run < 2; ++run) {
        const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(run));
        QString error;
        QVERIFY2(report::writeReport(results, pdf, {}, error), qPrintable(error));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes[run] = file.readAll();
        // The creation date is the one part that differs from run to run: blank it out.
        const QByteArray date = "/CreationDate (D:";
        const int at = bytes[run].indexOf(date);
        QVERIFY(at > 0);
        QCOMPARE(bytes[run].indexOf(date, at + 1), -1);
        const int end = bytes[run].indexOf(')', at);
        QVERIFY(end > at);
        bytes[run].remove(at + date.size(), end - at - date.size());
    }
    QVERIFY(bytes[0].size() > 10000);
    QVERIFY(bytes[0] == bytes[1]);
}

void TestReport::brokenFileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    const QByteArray good = row(1, "1.000Ω", "1", "PASS", "0.9", "1.1");
    QByteArray dottedTime = good;
    dottedTime.replace("2026-12-16T09:00:00.000", "16.12.2026 09:00");
    QTest::newRow("session log header") << QByteArray("number,time,mode,range,reading,ohms\n") + good << 1;
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("header with BOM") << QByteArray("\xEF\xBB\xBF") + Header + good << 1;
    QTest::newRow("extra field") << Header + good + "2,2026-12-16T09:00:00.000+01:00,P,,op,1.000Ω,1,PASS,,,5,,,,,,,/dev/hidraw0,x,y\n" << 3;
    QTest::newRow("time not ISO") << Header + good + dottedTime << 3;
    QTest::newRow("unknown verdict") << Header + row(1, "1.000Ω", "1", "OK") << 2;
    // Rows that are not what they say: a verdict against the limits, ohms that are not
    // the reading's.
    QTest::newRow("13.000 mΩ marked PASS") << Header + row(1, "13.000mΩ", "0.013", "PASS", "0.012", "0.0124") << 2;
    QTest::newRow("OL marked PASS") << Header + good + row(2, "OL", "", "PASS", "0.9", "1.1") << 3;
    QTest::newRow("ohms 0.5 for 12.303 mΩ") << Header + row(1, "12.303mΩ", "0.5", "PASS", "0.012", "0.0124") << 2;
    // Format 2: a row edited, removed or inserted breaks the chain at that line.
    const QByteArray intact = chained(SimulatedRows);
    QList<QByteArray> lines = intact.split('\n');
    QTest::newRow("chain: verdict edited") << QByteArray(intact).replace(",FAIL-HI,", ",PASS,") << 5;
    QList<QByteArray> removed = lines;
    removed.removeAt(2);
    QTest::newRow("chain: row removed") << removed.join('\n') << 3;
    QList<QByteArray> swapped = lines;
    swapped.swapItemsAt(3, 4);
    QTest::newRow("chain: rows reordered") << swapped.join('\n') << 4;
    QTest::newRow("number zero") << Header + row(0, "1.000Ω", "1", "PASS") << 2;
    QTest::newRow("ohms nan") << Header + row(1, "1.000Ω", "nan", "PASS") << 2;
    QTest::newRow("OL with ohms") << Header + row(1, "OL", "1", "FAIL-HI") << 2;
    QTest::newRow("reading not a reading") << Header + row(1, "1,000Ω", "1", "PASS") << 2;
    QTest::newRow("limit not a number") << Header + row(1, "1.000Ω", "1", "PASS", "0.9", "1.1x") << 2;
    // A quoted field that runs over two lines and never ends: refused at its record.
    QTest::newRow("open quote") << Header + good + good + "3,2026-12-16T09:00:00.000+01:00,\"P\nQ,,op\n" << 4;
    QTest::newRow("torn last line") << Header + good + good.left(20) << 3;
}

void TestReport::brokenFileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QTemporaryDir dir;
    const QString results = writeFile(dir, QStringLiteral("broken.csv"), file);
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    report::ReportOptions options;
    bool refused = false;
    QVERIFY(!report::writeReport(results, pdf, options, error, &refused));
    QVERIFY(refused);
    QVERIFY2(error.contains(QStringLiteral(", line %1: ").arg(line)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("broken.csv")});
}

void TestReport::signableReport_data()
{
    QTest::addColumn<report::Language>("language");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QStringList>("expected");
    const QByteArray bytes = chained(SimulatedRows);
    const QString head = QString::fromLatin1(bytes.right(65).left(64));
    QTest::newRow("English") << report::Language::English << "SIMULATED INSTRUMENT — NOT A MEASUREMENT"
                             << QStringList{QStringLiteral("Chain head ") + head, QStringLiteral("Results 6"),
                                            QStringLiteral("Not judged 2"), QStringLiteral("Yield 25.0 %"),
                                            QStringLiteral("simulated /dev/hidraw60"),
                                            // The limits beside each result, as they changed.
                                            QStringLiteral("P-3 J1 1.000Ω PASS 900mΩ ≤ R ≤ 1.100Ω"),
                                            QStringLiteral("P-5 J1 0.940Ω FAIL-LO 950mΩ ≤ R ≤ 1.050Ω"),
                                            QStringLiteral("P-1 J1 1.000Ω NONE"), QStringLiteral("Signatures"),
                                            QStringLiteral("Prepared by"), QStringLiteral("Approved by")};
    QTest::newRow("Chinese") << report::Language::Chinese << "模拟仪器 — 不是测量结果"
                             << QStringList{QStringLiteral("链头 ") + head, QStringLiteral("未判定 2"),
                                            QStringLiteral("签字"), QStringLiteral("编制人"), QStringLiteral("批准人")};
}

void TestReport::signableReport()
{
    QFETCH(report::Language, language);
    QFETCH(QString, mark);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    report::ReportOptions options;
    options.language = language;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("simulated.csv"), chained(SimulatedRows)), pdf, options,
                                 error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
    // The mark on every page, and the signature block once, after the last result.
    const int pages = pdfPages(pdf);
    QCOMPARE(pages, 2);
    QCOMPARE(text.count(mark), pages);
    const QString signature = language == report::Language::English ? QStringLiteral("Approved by")
                                                                     : QStringLiteral("批准人");
    QCOMPARE(text.count(signature), 1);
    QVERIFY(text.indexOf(signature) > text.indexOf(QStringLiteral("P-6")));

    // A file of the instrument itself carries no mark.
    QList<QByteArray> measured = SimulatedRows;
    for (QByteArray &row : measured)
        row.replace("simulated /dev/hidraw60", "/dev/hidraw3");
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("measured.csv"), chained(measured)), pdf, options, error),
             qPrintable(error));
    QCOMPARE(pdfText(pdf).count(mark), 0);
}

void TestReport::decisionRulesStated_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");

    // Format 3 under non-binary statements: 12.390 ± 0.0178 mΩ crosses 12.4 mΩ
    // (CONDITIONAL-PASS), 12.200 ± 0.0176 mΩ lies inside (PASS).
    const auto point3 = [](int number, const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict,
                           const QByteArray &u) {
        return QByteArray::number(number) + ",2026-12-16T09:00:0" + QByteArray::number(number)
               + ".000+01:00,point,P-" + QByteArray::number(number) + ",,,J1,op," + reading + ',' + ohms + ','
               + verdict + ",0.012,0.0124,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.2.0,," + u
               + ",0.1%+3,non-binary,L-1,,,";
    };
    QTest::newRow("format 3, non-binary")
            << testsupport::chained({point3(1, "12.390mΩ", "0.01239", "CONDITIONAL-PASS", "0.0000178"),
                                     point3(2, "12.200mΩ", "0.0122", "PASS", "0.0000176")},
                                    3)
            << QStringList{"CONDITIONAL-PASS 1", "U (k=2)", "12.390mΩ 0.018mΩ CONDITIONAL-PASS",
                           "Accuracy ±(0.1%+3)", "non-binary (non-binary statements)", "Yield 100.0 %"}
            << QStringList{"approximation"};
    // Format 2 referred to 75 °C by the linear form: 12.000 mΩ / (1 - 0.00393 · 50) =
    // 14.934 mΩ, judged as written; the report points the approximation out.
    QTest::newRow("format 2 referred to 75 °C")
            << testsupport::chained({QByteArray("1,2026-12-16T09:00:01.000+01:00,point,P-1,,,J1,op,12.000mΩ,0.012,PASS,"
                                                "0.014,0.016,5,,,0,25,0.00393,75,/dev/hidraw3,micro-ohm-meter 1.1.0")})
            << QStringList{"approximation", "α = 0.00393 /°C, 25.0 °C referred to 75.0 °C"}
            << QStringList{"U (k=2)", "CONDITIONAL"};
    // Format 2 referred to 20 °C: exact, nothing pointed out.
    QTest::newRow("format 2 referred to 20 °C")
            << testsupport::chained({QByteArray("1,2026-12-16T09:00:01.000+01:00,point,P-1,,,J1,op,12.000mΩ,0.012,PASS,"
                                                "0.011,0.012,5,,,0,25,0.00393,20,/dev/hidraw3,micro-ohm-meter 1.1.0")})
            << QStringList{"a value on a limit passes"} << QStringList{"approximation"};
}

void TestReport::decisionRulesStated()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    report::ReportOptions options;
    options.language = report::Language::English;
    QVERIFY2(report::writeReport(writeFile(dir, QStringLiteral("r.csv"), file), pdf, options, error), qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
    for (const QString &snippet : absent)
        QVERIFY2(!text.contains(snippet), qPrintable(QStringLiteral("“%1” in:\n%2").arg(snippet, text)));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
