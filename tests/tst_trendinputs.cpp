// What the user types and asks for in the trend window: a field refused by the one rule
// for typed values (tests/tst_typedvalue.cpp) marked while the last valid value stays in
// force, a low limit above the high one refused on both fields and never swapped, the
// lead zero of each tab, and the process capability beside the verdicts.

#include "device/shownvalue.h"
#include "trend/trendpane.h"
#include "trend/trendstats.h"
#include "trend/trendwindow.h"

#include <qcustomplot.h>

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>

#include <cmath>
#include <ctime>

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

QString figure(const TrendWindow &window, const char *name)
{
    auto *label = window.findChild<QLabel *>(QString::fromLatin1(name));
    if (!label)
        qFatal("no label %s", name);
    return label->text();
}

void feed(TrendPane *pane, const QStringList &readings)
{
    for (const QString &reading : readings)
        pane->addReading(pane->series().size() + 1, protocol::parseShownValue(reading));
    pane->refresh();
}

// Records of an upload, as the stored-record worker hands them on.
QVector<protocol::StoredRecord> records(const QStringList &texts)
{
    QVector<protocol::StoredRecord> made;
    for (const QString &text : texts)
        made << protocol::StoredRecord{text, protocol::parseShownValue(text)};
    return made;
}

void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestTrendInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedFieldKeepsLastValidValue();
    void zeroBelongsToItsTab();
    void capability_data();
    void capability();
    void histogramBins_data();
    void histogramBins();
    void histogramCounts_data();
    void histogramCounts();
    void histogramOfTheTab();
    void savedChartCarriesItsContext();
    void timeTicksShowTheirDecimals();
    void logarithmicAxis();
};

// The window starts in English, as the program does.
void TestTrendInputs::initTestCase()
{
    // Times in this file are read in UTC.
    qputenv("TZ", "UTC");
    tzset();
    auto *english = new QTranslator(this);
    QVERIFY(english->load(QStringLiteral(":/lang_en.qm")));
    QCoreApplication::installTranslator(english);
}

// Bad text never changes a verdict: the field is marked with the reason and the limits or
// the zero in force stay as they were.
void TestTrendInputs::refusedFieldKeepsLastValidValue()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    feed(window.livePane(), {"9.899mΩ", "9.900mΩ", "10.000mΩ", "10.100mΩ", "10.101mΩ"});
    window.findChild<QComboBox *>("limitsMode")->setCurrentIndex(1);
    auto *low = window.findChild<QLineEdit *>("lowEdit");
    auto *high = window.findChild<QLineEdit *>("highEdit");
    auto *zero = window.findChild<QLineEdit *>("zeroEdit");
    type(low, "9.9m");
    type(high, "10.1m");
    QCOMPARE(figure(window, "statPass"), QStringLiteral("3"));
    QCOMPARE(low->styleSheet(), QString());

    struct Case {
        QLineEdit *edit;
        const char *text;
        const char *reason;
    };
    const Case cases[] = {{high, "abc", "not a number"},
                          {high, "1,5m", "decimal point"},
                          {high, "nan", "not a number"},
                          {low, "1e400", "out of range"},
                          {high, "", "a value is needed"},
                          {zero, "inf", "not a number"}};
    for (const Case &c : cases) {
        type(c.edit, QString::fromUtf8(c.text));
        window.livePane()->refresh();
        QVERIFY2(c.edit->property("refused").toBool(), c.text);
        QVERIFY2(c.edit->styleSheet().contains(QStringLiteral("border")), c.text);
        QVERIFY2(c.edit->toolTip().contains(QLatin1String(c.reason), Qt::CaseInsensitive), qPrintable(c.edit->toolTip()));
        QCOMPARE(c.edit->text(), QString::fromUtf8(c.text)); // the text stays for correcting
        QCOMPARE(figure(window, "statPass"), QStringLiteral("3"));
        QCOMPARE(figure(window, "statFailLow"), QStringLiteral("1"));
        QCOMPARE(figure(window, "statMean"), QStringLiteral("10.0000mΩ"));
        type(c.edit, c.edit == low ? "9.9m" : c.edit == high ? "10.1m" : "");
        QVERIFY(!c.edit->property("refused").toBool());
        QCOMPARE(c.edit->toolTip(), QString());
    }

    // A low limit above the high one: both fields say so, the pair in force stays (never
    // swapped into 10.1 .. 10.2 mΩ, which would pass nothing here and judge all else).
    type(low, "10.2m");
    window.livePane()->refresh();
    for (QLineEdit *edit : {low, high}) {
        QVERIFY(edit->property("refused").toBool());
        QVERIFY2(edit->toolTip().contains(QStringLiteral("above the high limit")), qPrintable(edit->toolTip()));
    }
    QCOMPARE(figure(window, "statPass"), QStringLiteral("3"));
    QCOMPARE(figure(window, "statFailLow"), QStringLiteral("1"));
    type(low, "9.9m");
    QVERIFY(!low->property("refused").toBool());
    QVERIFY(!high->property("refused").toBool());

    // A negative limit is refused with its reason.
    type(low, "-1m");
    QVERIFY(low->toolTip().contains(QStringLiteral("negative")));
    QCOMPARE(figure(window, "statPass"), QStringLiteral("3"));
    type(low, "9.9m");

    // Nominal ± percent: a percent outside (0, 100) is refused, the band stays.
    window.findChild<QComboBox *>("limitsMode")->setCurrentIndex(2);
    auto *nominal = window.findChild<QLineEdit *>("nominalEdit");
    auto *percent = window.findChild<QLineEdit *>("percentEdit");
    type(nominal, "10m");
    type(percent, "0.5");
    QCOMPARE(figure(window, "statPass"), QStringLiteral("1")); // 9.95 .. 10.05 mΩ
    type(percent, "150");
    QVERIFY(percent->property("refused").toBool());
    QVERIFY(percent->toolTip().contains(QStringLiteral("above 0 and below 100")));
    QCOMPARE(figure(window, "statPass"), QStringLiteral("1"));
    QCOMPARE(figure(window, "statFailLow"), QStringLiteral("2"));
    QVERIFY(!low->property("refused").toBool()); // the other mode's fields are not in use
}

// Zero on one tab takes the mean of that tab's last ten readings and acts on it alone.
void TestTrendInputs::zeroBelongsToItsTab()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList live, stored;
    for (int i = 0; i < 12; ++i)
        live << QStringLiteral("12.345mΩ");
    // The last ten stored records: 150.00 .. 159.00 μΩ, mean 154.500 μΩ.
    stored << QStringLiteral("900.00μΩ") << QStringLiteral("900.00μΩ");
    for (int i = 0; i < 10; ++i)
        stored << QStringLiteral("%1.00μΩ").arg(150 + i);
    feed(window.livePane(), live);
    window.showStoredRecords(records(stored));
    window.storedPane()->refresh();
    auto *tabs = window.findChild<QTabWidget *>("trendTabs");
    auto *zero = window.findChild<QLineEdit *>("zeroEdit");
    auto *zeroButton = window.findChild<QPushButton *>("zeroBtn");

    tabs->setCurrentIndex(1);
    QTest::mouseClick(zeroButton, Qt::LeftButton);
    window.storedPane()->refresh();
    window.livePane()->refresh();
    QCOMPARE(zero->text(), QStringLiteral("154.500μΩ"));
    QCOMPARE(window.storedPane()->series().correction().zeroOhms, 0.0001545);
    QCOMPARE(window.livePane()->series().correction().zeroOhms, 0.0);
    QCOMPARE(figure(window, "statMin"), QStringLiteral("12.345mΩ")); // live untouched
    QCOMPARE(figure(window, "storedStatMin"), QStringLiteral("-4.500μΩ"));

    // The live tab shows its own zero (none), takes its own, and keeps it apart.
    tabs->setCurrentIndex(0);
    QCOMPARE(zero->text(), QString());
    QTest::mouseClick(zeroButton, Qt::LeftButton);
    window.livePane()->refresh();
    QCOMPARE(zero->text(), QStringLiteral("12.3450mΩ"));
    QCOMPARE(window.livePane()->series().correction().zeroOhms, 0.012345);
    QCOMPARE(window.storedPane()->series().correction().zeroOhms, 0.0001545);
    tabs->setCurrentIndex(1);
    QCOMPARE(zero->text(), QStringLiteral("154.500μΩ"));

    // Cancel acts on the tab in view.
    QTest::mouseClick(window.findChild<QPushButton *>("zeroClearBtn"), Qt::LeftButton);
    QCOMPARE(window.storedPane()->series().correction().zeroOhms, 0.0);
    QCOMPARE(window.livePane()->series().correction().zeroOhms, 0.012345);
}

void TestTrendInputs::capability_data()
{
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("cp");  // within σ: mean moving range / 1.128
    QTest::addColumn<QString>("cpk");
    QTest::addColumn<QString>("pp");  // overall σ (n - 1)
    QTest::addColumn<QString>("ppk");

    // 9.98, 10.00, 10.02 mΩ: moving ranges 0.02, 0.02, σ_within = 0.02 / 1.128 = 0.01773 mΩ:
    // Cp = 0.2 / (6 · 0.01773) = 1.88, Cpk = 0.1 / (3 · 0.01773) = 1.88. σ_overall 0.02 mΩ:
    // Pp = 0.2 / 0.12 = 1.67, Ppk = 0.1 / 0.06 = 1.67.
    QTest::newRow("centred") << QStringList{"9.980mΩ", "10.000mΩ", "10.020mΩ"} << "9.9m" << "10.1m" << 3 << "1.88"
                             << "1.88" << "1.67" << "1.67";
    // Mean 10.04 mΩ: Cpk = 0.06 · 1.128 / 0.06 = 1.13, Ppk = min(0.06, 0.14) / 0.06 = 1.00.
    QTest::newRow("off centre") << QStringList{"10.020mΩ", "10.040mΩ", "10.060mΩ"} << "9.9m" << "10.1m" << 3
                                << "1.88" << "1.13" << "1.67" << "1.00";
    // Mean 10.12 mΩ above the high limit: Cpk = -0.02 · 1.128 / 0.06 = -0.38, Ppk =
    // (10.1 - 10.12) / 0.06 = -0.33. OL has no value: the range skips it.
    QTest::newRow("mean outside") << QStringList{"10.100mΩ", "10.120mΩ", "OL", "10.140mΩ"} << "9.9m" << "10.1m" << 3
                                  << "1.88" << "-0.38" << "1.67" << "-0.33";
    // A drift of 0.01 mΩ per reading: moving ranges 0.01, σ_within = 0.008865 mΩ, but
    // σ_overall = √(10e-4 / 4) = 0.01581 mΩ. Cp = 0.2 · 1.128 / 0.06 = 3.76, Cpk = 0.08 ·
    // 1.128 / 0.03 = 3.01; Pp = 0.2 / 0.09487 = 2.11, Ppk = 0.08 / 0.04743 = 1.69.
    QTest::newRow("drifting") << QStringList{"10.000mΩ", "10.010mΩ", "10.020mΩ", "10.030mΩ", "10.040mΩ"} << "9.9m"
                              << "10.1m" << 5 << "3.76" << "3.01" << "2.11" << "1.69";
    QTest::newRow("no limits") << QStringList{"9.980mΩ", "10.000mΩ", "10.020mΩ"} << "" << "" << 3 << "—" << "—"
                               << "—" << "—";
    QTest::newRow("one value") << QStringList{"10.000mΩ", "OL"} << "9.9m" << "10.1m" << 1 << "—" << "—" << "—" << "—";
    QTest::newRow("no spread") << QStringList{"10.000mΩ", "10.000mΩ"} << "9.9m" << "10.1m" << 2 << "—" << "—" << "—"
                               << "—";
}

void TestTrendInputs::capability()
{
    QFETCH(QStringList, readings);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(int, n);
    QFETCH(QString, cp);
    QFETCH(QString, cpk);
    QFETCH(QString, pp);
    QFETCH(QString, ppk);
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    feed(window.livePane(), readings);
    window.showStoredRecords(records(readings));
    window.findChild<QComboBox *>("limitsMode")->setCurrentIndex(1);
    type(window.findChild<QLineEdit *>("lowEdit"), low);
    type(window.findChild<QLineEdit *>("highEdit"), high);
    window.livePane()->refresh();
    window.storedPane()->refresh();
    QCOMPARE(figure(window, "statCp"), cp);
    QCOMPARE(figure(window, "statCpk"), cpk);
    QCOMPARE(figure(window, "statPp"), pp);
    QCOMPARE(figure(window, "statPpk"), ppk);
    QCOMPARE(figure(window, "storedStatCp"), cp);
    QCOMPARE(figure(window, "storedStatCpk"), cpk);
    QCOMPARE(figure(window, "storedStatPp"), pp);
    QCOMPARE(figure(window, "storedStatPpk"), ppk);
    // Copied with their names and n.
    const QString text = window.statisticsText();
    QVERIFY2(text.contains(QStringLiteral("Cpk (n=%1)\t%2").arg(n).arg(cpk)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ppk (n=%1)\t%2").arg(n).arg(ppk)), qPrintable(text));
}

void TestTrendInputs::histogramBins_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<int>("bins");
    std::vector<double> ramp(512);
    for (int i = 0; i < 512; ++i)
        ramp[std::size_t(i)] = i;
    // 0 .. 511: quartiles 127.75 and 383.25, width 2 × 255.5 / 8 = 63.875, 511 / 63.875 = 8.
    QTest::newRow("ramp of 512") << ramp << 8;
    std::vector<double> withNan = ramp;
    withNan.push_back(qQNaN());
    QTest::newRow("NaN skipped") << withNan << 8;
    std::vector<double> outlier(1000);
    for (int i = 0; i < 1000; ++i)
        outlier[std::size_t(i)] = i;
    outlier.push_back(1e9);
    QTest::newRow("far outlier: at most 100") << outlier << 100;
    QTest::newRow("eight values: at least 5") << std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8} << 5;
    QTest::newRow("all alike") << std::vector<double>{2, 2, 2} << 5;
    QTest::newRow("one value") << std::vector<double>{2} << 5;
}

void TestTrendInputs::histogramBins()
{
    QFETCH(std::vector<double>, values);
    QFETCH(int, bins);
    QCOMPARE(trend::freedmanDiaconisBins(values), bins);
}

// The bins the trend window and the report draw, with every value counted once.
void TestTrendInputs::histogramCounts_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("alikeWidth");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("width");
    QTest::addColumn<QVector<int>>("counts"); // bin, count, bin, count, ...: the bins not named are empty
    QTest::addColumn<int>("bins");
    // Sorted 0 4 4.5 5 5 5 5 5.5 6 20: quartiles 4.625 and 5.375, FD width 1.5 / 10^(1/3) =
    // 0.69624, 20 / 0.69624 = 28.7: 29 bins 20/29 wide. v · 29/20: 4 → 5.8, 4.5 → 6.525,
    // 5 → 7.25, 5.5 → 7.975, 6 → 8.7, and 20 → 29 is the last bin's (28).
    QTest::newRow("narrow middle, wide range") << std::vector<double>{5, 0, 4, 4.5, 5, 20, 5, 5, 5.5, 6} << 0.5 << 0.0
                                               << 20.0 / 29 << QVector<int>{0, 1, 5, 1, 6, 1, 7, 5, 8, 1, 28, 1} << 29;
    // 5 bins of 9/5 = 1.8 from 1: two values in each.
    QTest::newRow("1 to 10") << std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0.5 << 1.0 << 1.8
                             << QVector<int>{0, 2, 1, 2, 2, 2, 3, 2, 4, 2} << 5;
    // No spread: 5 bins of 0.5 centred on 7 (from 7 - 1.25), the values in bin 2; NaN skipped.
    QTest::newRow("all alike") << std::vector<double>{7, qQNaN(), 7, 7} << 0.5 << 5.75 << 0.5 << QVector<int>{2, 3} << 5;
    QTest::newRow("none") << std::vector<double>{qQNaN()} << 0.5 << 0.0 << 0.0 << QVector<int>{} << 0;
}

void TestTrendInputs::histogramCounts()
{
    QFETCH(std::vector<double>, values);
    QFETCH(double, alikeWidth);
    QFETCH(double, from);
    QFETCH(double, width);
    QFETCH(QVector<int>, counts);
    QFETCH(int, bins);
    const trend::Histogram h = trend::histogram(values, alikeWidth);
    QCOMPARE(int(h.counts.size()), bins);
    QCOMPARE(h.from, from);
    QCOMPARE(h.width, width);
    std::vector<int> expected(std::size_t(bins), 0);
    for (int i = 0; i + 1 < counts.size(); i += 2)
        expected[std::size_t(counts[i])] = counts[i + 1];
    QCOMPARE(h.counts, expected);
}

void TestTrendInputs::histogramOfTheTab()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList readings;
    for (int i = 0; i < 10; ++i)
        readings << QStringLiteral("10.00%1mΩ").arg(i);
    readings << QStringLiteral("OL");
    feed(window.livePane(), readings);
    window.findChild<QComboBox *>("limitsMode")->setCurrentIndex(1);
    type(window.findChild<QLineEdit *>("lowEdit"), "10.001m");
    type(window.findChild<QLineEdit *>("highEdit"), "10.008m");
    QCustomPlot *histogram = window.findChild<QCustomPlot *>("histogramPlot");
    QVERIFY(histogram);
    QCOMPARE(window.findChild<QCustomPlot *>("storedHistogramPlot"), window.storedPane()->histogram());
    // Ten values 0 .. 9 μΩ apart: too few for more than the 5 bins of 1.8 μΩ, two in each.
    auto *bars = qobject_cast<QCPBars *>(histogram->plottable(0));
    QVERIFY(bars);
    QCOMPARE(bars->dataCount(), 5);
    for (int b = 0; b < 5; ++b)
        QCOMPARE(bars->data()->at(b)->value, 2.0);
    QList<double> limitLines;
    for (int i = 0; i < histogram->itemCount(); ++i)
        if (auto *line = qobject_cast<QCPItemStraightLine *>(histogram->item(i)); line && line->visible())
            limitLines << line->point1->coords().x();
    std::sort(limitLines.begin(), limitLines.end());
    QCOMPARE(limitLines, (QList<double>{0.010001, 0.010008}));
}

void TestTrendInputs::savedChartCarriesItsContext()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 1750000000 s is 2025-06-15 15:06:40 UTC.
    window.addLiveReading(QDateTime::fromMSecsSinceEpoch(1750000000000), protocol::parseShownValue("10.000mΩ"));
    window.addLiveReading(QDateTime::fromMSecsSinceEpoch(1750000062500), protocol::parseShownValue("10.050mΩ"));
    window.findChild<QComboBox *>("limitsMode")->setCurrentIndex(1);
    type(window.findChild<QLineEdit *>("lowEdit"), "9.9m");
    type(window.findChild<QLineEdit *>("highEdit"), "10.1m");
    type(window.findChild<QLineEdit *>("zeroEdit"), "12u");
    window.setInstrumentNodeSource([] { return QStringLiteral("/dev/hidraw7"); });
    QCOMPARE(window.chartContext(),
             (QStringList{"Trend and statistics — Live readings",
                          "2025-06-15 15:06:40.000 to 2025-06-15 15:07:42.500, 2 readings",
                          "Limits: Low 9.9m, High 10.1m; Lead zero: 12u; Temperature correction: —",
                          "Instrument: /dev/hidraw7"}));

    QTemporaryDir dir;
    QVERIFY(window.saveChart(dir.filePath("chart.png")));
    const QImage image(dir.filePath("chart.png"));
    QCOMPARE(image.width(), 2400);
    QCOMPARE(image.height(), 1500);
    // The heading goes again after the save.
    QCOMPARE(window.livePane()->plot()->plotLayout()->rowCount(), 2);

    QVERIFY(window.saveChart(dir.filePath("chart.pdf")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {dir.filePath("chart.pdf")});
    QVERIFY(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Title:\\s+Trend and statistics — Live readings\\n"))),
             qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Creator:\\s+micro-ohm-meter \\d+\\.\\d+\\.\\d+\\n"))),
             qPrintable(text));
}

// Ticks a tenth of a second apart read with their tenths, each label its own.
void TestTrendInputs::timeTicksShowTheirDecimals()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCustomPlot *plot = window.livePane()->plot();
    plot->xAxis->setRange(1750000007.3, 1750000007.7);
    plot->replot();
    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
    QVERIFY(labels.contains(QStringLiteral("15:06:47.5")));
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    // Whole seconds stay whole.
    plot->xAxis->setRange(1750000000, 1750000060);
    plot->replot();
    QVERIFY(plot->xAxis->tickVectorLabels().contains(QStringLiteral("15:07:00")));
}

// Readings from 1 mΩ to 1 kΩ on a logarithmic axis: each decade labelled with its prefix.
void TestTrendInputs::logarithmicAxis()
{
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    feed(window.livePane(), {"1.000mΩ", "20.00mΩ", "3.000Ω", "400.0Ω", "1.000kΩ", "OL"});
    window.findChild<QCheckBox *>("logAxisCheck")->setChecked(true);
    for (TrendPane *pane : {window.livePane(), window.storedPane()})
        QCOMPARE(pane->plot()->yAxis->scaleType(), QCPAxis::stLogarithmic);
    QCustomPlot *plot = window.livePane()->plot();
    plot->replot();
    QVERIFY(plot->yAxis->range().lower < 0.001 && plot->yAxis->range().lower > 0);
    QVERIFY(plot->yAxis->range().upper > 1000);
    const QVector<QString> labels = plot->yAxis->tickVectorLabels();
    for (const char *decade : {"1mΩ", "10mΩ", "100mΩ", "1Ω", "10Ω", "100Ω", "1kΩ"})
        QVERIFY2(labels.contains(QString::fromUtf8(decade)), decade);
    window.findChild<QCheckBox *>("logAxisCheck")->setChecked(false);
    QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLinear);
}

QTEST_MAIN(TestTrendInputs)
#include "tst_trendinputs.moc"
