// The report's control chart page of a plan point: the limits, the baseline, Cp/Cpk from
// the within sigma beside Pp/Ppk from the overall one, and the signals, read back from
// the PDF. OHM_SCREENSHOT_DIR=DIR also keeps the PDF there (spc-report.pdf).
//
// The file: J1 of the example plan (11.9m-12.4m), 25 results alternating 12.150 and
// 12.160 mΩ, then 12.190. By hand, over the 26: mean 316.06 / 26 = 12.156154 mΩ; moving
// ranges 24 × 0.010 and 0.040, mean 0.28 / 25 = 0.0112 mΩ, within sigma 0.0112 / 1.128
// = 0.0099291 mΩ: Cp = 0.5 / (6 × 0.0099291) = 8.39, Cpk = (12.156154 - 11.9) / (3 ×
// 0.0099291) = 8.19 (the lower side is the nearer: 0.256154 against 0.243846 above...
// the upper: 12.4 - 12.156154 = 0.243846, so Cpk = 0.243846 / 0.0297872 = 8.19).
// Overall: squares 13 × 0.006154² + 12 × 0.003846² + 0.033846² = 0.0018154 (mΩ²), over
// 25: s = 0.0085215 mΩ; Pp = 0.5 / 0.051129 = 9.78, Ppk = 0.243846 / 0.0255645 = 9.54.
// The baseline (the first 25): centre 12.1548, UCL 12.1814 mΩ; #26 is beyond it (WE1)
// and 0.040 from #25, beyond the MR UCL 0.03267 (MR).

#include "report/reportwriter.h"
#include "results/resultsformat.h"
#include "tests/pdftext.h"
#include "tests/spcfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using spcfixture::resultsFile;

} // namespace

class TestSpcReport : public QObject
{
    Q_OBJECT

private slots:
    void controlChartPage();
};

void TestSpcReport::controlChartPage()
{
    QTemporaryDir dir;
    QVector<int> values;
    for (int i = 0; i < 25; ++i)
        values << (i % 2 ? 12160 : 12150);
    values << 12190;
    const QString csv = dir.filePath(QStringLiteral("j1.csv"));
    {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(resultsFile(values));
    }
    const QString pdf = dir.filePath(QStringLiteral("j1.pdf"));
    QString error;
    QVERIFY2(report::writeReport(csv, pdf, {}, error), qPrintable(error));
    const QString text = pdftext::pdfText(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'));
    int page = -1;
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(QStringLiteral("Control chart: J1 (Example busbar module)")))
            page = i;
    QVERIFY2(page == 1, qPrintable(text)); // right after the summary
    const QString chart = pages[page];
    for (const char *expected :
         // ("first" is left out: the PDF's text may hold it with the "fi" ligature)
         {"Results 26", "25 results (rows 1 to 25), not changed after", "centre 12.1548mΩ, UCL 12.1814mΩ, LCL 12.1282mΩ",
          "MR̄ 10.0μΩ, UCL 32.7μΩ", "Cp 8.39, Cpk 8.19", "Pp 9.78, Ppk 9.54",
          "Western Electric 1-4 and MR", "Signals (2)", "WE1 row 26 EX-0026 1 point beyond 3σ",
          "MR row 26 EX-0025, EX-0026 a moving range above its upper control limit", "page 2 of 4"})
        QVERIFY2(chart.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral("\n---\n") + chart));
    if (!qEnvironmentVariableIsEmpty("OHM_SCREENSHOT_DIR"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("OHM_SCREENSHOT_DIR")).filePath(QStringLiteral("spc-report.pdf")));
}

QTEST_MAIN(TestSpcReport)
#include "tst_spcreport.moc"
