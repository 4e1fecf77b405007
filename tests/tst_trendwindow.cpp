// The trend window beside the main window, driven through the real main window and the
// simulated instrument: opened from the Tools menu, the same readings as the tables,
// restarted by clear, disconnect and the language switch; the plot's marks for OL and
// failing readings, following the newest reading, the zero and the temperature
// correction that leave the tables raw, saving the chart and copying the figures.

#include "testsupport.h"
#include "trend/trendpane.h"
#include "trend/trendplotitems.h"
#include "trend/trendwindow.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

QString text(QWidget *root, const char *labelName)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(labelName));
    if (!label)
        qFatal("no label %s", labelName);
    return label->text();
}

// Feeds the live tab directly: readings one second apart from a fixed start.
void feed(TrendWindow &trend, const QStringList &values, int firstSecond = 0)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1750000000);
    for (int i = 0; i < values.size(); ++i)
        trend.addLiveReading(start.addSecs(firstSecond + i), protocol::parseShownValue(values.at(i)));
    trend.livePane()->refresh();
}

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineBreaksAtOverloads_data();
    void lineBreaksAtOverloads();
    void opensFromToolsMenuAndHidesOnClose();
    void sameReadingsAsTheTablesAndRestartsWithThem();
    void followsTheLanguageSwitch();
    void plotMarksOverloadAndFailuresWithLimits();
    void denseLineShowsEveryExtreme_data();
    void denseLineShowsEveryExtreme();
    void followsNewestUntilTheUserMovesTheView();
    void zeroAndTemperatureActHereOnly();
    void savesChartAndCopiesFigures();

private:
    TrendWindow *trendWindow() { return testsupport::widget<TrendWindow>(*window, "trendWindow"); }
    template <typename T>
    T *trendChild(const char *name)
    {
        T *w = trendWindow()->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the trend window", name);
        return w;
    }
    // Starts sampling every 100 ms and waits for `rows` rows.
    void sampleRows(int rows)
    {
        testsupport::widget<QSpinBox>(*window, "spinBox")->setValue(100);
        QTest::mouseClick(testsupport::widget<QPushButton>(*window, "readbackBtn"), Qt::LeftButton);
        QStandardItemModel *table = testsupport::tableModel(*window, "tableView");
        QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() >= rows, 20000);
    }

    MainWindow *window = nullptr;
};

void TestTrendWindow::initTestCase()
{
    testsupport::configureOnce();
    // The save dialog as a widget the test can answer (Windows would show its own,
    // which nothing here can reach: the test would wait on it for ever).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestTrendWindow::init()
{
    sim::SimInstrument::instance().reset();
    sim::SimInstrument::instance().setTimeScale(0.02);
    window = new MainWindow;
    QCoreApplication::processEvents(); // the start-up switch to English
}

void TestTrendWindow::cleanup()
{
    delete window;
    window = nullptr;
}

void TestTrendWindow::opensFromToolsMenuAndHidesOnClose()
{
    auto *menubar = testsupport::widget<QMenuBar>(*window, "menubar");
    auto *languageMenu = testsupport::widget<QMenu>(*window, "menu");
    auto *toolsMenu = testsupport::widget<QMenu>(*window, "toolsMenu");
    QCOMPARE(menubar->actions().indexOf(toolsMenu->menuAction()),
             menubar->actions().indexOf(languageMenu->menuAction()) + 1);
    QCOMPARE(toolsMenu->title(), QStringLiteral("Tools"));
    auto *trendAct = testsupport::widget<QAction>(*window, "trendAct");
    QVERIFY(toolsMenu->actions().contains(trendAct));
    QCOMPARE(trendAct->text(), QStringLiteral("Trend and statistics"));

    TrendWindow *trend = trendWindow();
    QVERIFY(trend->isWindow());
    QVERIFY(trend->isHidden());
    window->show();
    trendAct->trigger();
    QVERIFY(trend->isVisible());
    QCOMPARE(trend->windowModality(), Qt::NonModal);
    QCOMPARE(trend->windowTitle(), QStringLiteral("Trend and statistics"));

    QVERIFY(trend->close());
    QVERIFY(trend->isHidden());
    QCOMPARE(trendWindow(), trend); // hidden, not destroyed
    trendAct->trigger();
    QVERIFY(trend->isVisible());
    // The main window keeps working while it is open.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestTrendWindow::sameReadingsAsTheTablesAndRestartsWithThem()
{
    using sim::SimInstrument;
    SimInstrument &instrument = SimInstrument::instance();
    std::atomic<int> k{0};
    // 12.3xx mΩ with an OL every fifth reading; after ten readings the instrument falls
    // silent, which ends sampling as a lost link: the table has exactly those ten rows.
    instrument.setReadingGenerator([&k, &instrument] {
        const int i = k++;
        if (i == 10)
            instrument.setPersistentFault(sim::Command::ReadMeasurement, sim::Fault::silent());
        return i % 5 == 4 ? SimInstrument::encodeReading(11000, 1, 1, 1)
                          : SimInstrument::encodeReading(std::uint32_t(12300 + (i * 7) % 40), 4, 3, 1);
    });
    instrument.setStoredRecords({SimInstrument::encodeReading(12345, 4, 3, 1), SimInstrument::encodeReading(11000, 1, 1, 1),
                                 SimInstrument::encodeReading(1500, 4, 3, 2), SimInstrument::encodeReading(7, 8, 1, 0)});
    testsupport::ModalAnswerer answerer;
    QWidget *trend = trendWindow();

    sampleRows(10);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!window->isSampling(), 20000);
    QStandardItemModel *table = testsupport::tableModel(*window, "tableView");
    QCOMPARE(testsupport::columnTexts(table, 4),
             (QStringList{"12.300mΩ", "12.307mΩ", "12.314mΩ", "12.321mΩ", "OL", "12.335mΩ", "12.302mΩ",
                          "12.309mΩ", "12.316mΩ", "OL"}));
    // Eight values, 12.300 mΩ plus 0, 7, 14, 21, 35, 2, 9, 16 μΩ: their sum is 104 μΩ, the
    // mean 13 μΩ above 12.300 mΩ; the squared deviations from it add up to
    // 169 + 36 + 1 + 64 + 484 + 121 + 16 + 9 = 900, so the sample deviation is
    // sqrt(900 / 7) = 11.339 μΩ. The extremes are readings, shown as the instrument shows
    // them; the derived figures of readings of 1 μΩ steps go to 0.1 μΩ.
    QTRY_COMPARE(text(trend, "statCount"), QStringLiteral("8"));
    QCOMPARE(text(trend, "statOverload"), QStringLiteral("2"));
    QCOMPARE(text(trend, "statMin"), QStringLiteral("12.300mΩ"));
    QCOMPARE(text(trend, "statMax"), QStringLiteral("12.335mΩ"));
    QCOMPARE(text(trend, "statMean"), QStringLiteral("12.3130mΩ"));
    QCOMPARE(text(trend, "statStd"), QStringLiteral("11.3μΩ"));
    QCOMPARE(text(trend, "statSpan"), QStringLiteral("35.0μΩ"));
    QVERIFY(text(trend, "statSlope").endsWith(QStringLiteral("Ω/h")));

    // The stored tab has the uploaded records, by record number.
    QStandardItemModel *storedTable = testsupport::tableModel(*window, "backTableView");
    QCOMPARE(testsupport::columnTexts(storedTable, 1),
             (QStringList{"12.345mΩ", "OL", "1.500Ω", "0.0μΩ"}));
    QTRY_COMPARE(text(trend, "storedStatCount"), QStringLiteral("3"));
    QCOMPARE(text(trend, "storedStatOverload"), QStringLiteral("1"));
    // The extremes are readings: shown as the table shows them, with their own digits.
    QCOMPARE(text(trend, "storedStatMin"), QStringLiteral("0.0μΩ"));
    QCOMPARE(text(trend, "storedStatMax"), QStringLiteral("1.500Ω"));
    QCOMPARE(trendWindow()->storedPane()->plot()->graph(0)->dataCount(), 3);

    // Clear empties both tables: both tabs restart.
    testsupport::widget<QAction>(*window, "clearAct")->trigger();
    QTRY_COMPARE(text(trend, "statCount"), QStringLiteral("0"));
    QCOMPARE(text(trend, "statOverload"), QStringLiteral("0"));
    QCOMPARE(text(trend, "statMean"), QStringLiteral("—"));
    QCOMPARE(text(trend, "storedStatCount"), QStringLiteral("0"));
    QCOMPARE(trendWindow()->livePane()->plot()->graph(0)->dataCount(), 0);

    // New readings, then the disconnect action: the live tab restarts again.
    instrument.clearFaults();
    sampleRows(3);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(text(trend, "statCount") != QStringLiteral("0"));
    testsupport::widget<QAction>(*window, "closeAct")->trigger();
    QTRY_COMPARE(text(trend, "statCount"), QStringLiteral("0"));
    QCOMPARE(testsupport::tableModel(*window, "tableView")->rowCount(), 0);
    QVERIFY(answerer.seen.isEmpty());
}

void TestTrendWindow::followsTheLanguageSwitch()
{
    TrendWindow *trend = trendWindow();
    feed(*trend, {QStringLiteral("1.000Ω"), QStringLiteral("1.002Ω")});
    QCOMPARE(text(trend, "statCount"), QStringLiteral("2"));
    auto *tabs = trendChild<QTabWidget>("trendTabs");

    struct Texts {
        QString title, liveTab, storedTab, save, material;
    };
    auto current = [&] {
        return Texts{trend->windowTitle(), tabs->tabText(0), tabs->tabText(1),
                     trendChild<QPushButton>("saveChartBtn")->text(),
                     trendChild<QComboBox>("materialCombo")->itemText(0)};
    };
    const Texts english = current();
    QCOMPARE(english.title, QStringLiteral("Trend and statistics"));
    QCOMPARE(english.liveTab, QStringLiteral("Live readings"));
    QCOMPARE(english.storedTab, QStringLiteral("Stored records"));
    QCOMPARE(english.save, QStringLiteral("Save chart..."));
    QCOMPARE(english.material, QStringLiteral("Copper"));

    testsupport::widget<QAction>(*window, "ChineseAct")->trigger();
    QCoreApplication::processEvents();
    const Texts chinese = current();
    QCOMPARE(chinese.title, QStringLiteral("趋势与统计"));
    QCOMPARE(chinese.liveTab, QStringLiteral("实时数据"));
    QCOMPARE(chinese.storedTab, QStringLiteral("本地数据"));
    QCOMPARE(chinese.save, QStringLiteral("保存图表…"));
    QCOMPARE(chinese.material, QStringLiteral("铜"));
    QCOMPARE(testsupport::widget<QAction>(*window, "trendAct")->text(), QStringLiteral("趋势与统计"));
    QCOMPARE(testsupport::widget<QMenu>(*window, "toolsMenu")->title(), QStringLiteral("工具"));
    QCOMPARE(trend->livePane()->plot()->yAxis->label(), QStringLiteral("电阻"));
    // The switch empties the tables, and the tabs with them.
    QTRY_COMPARE(text(trend, "statCount"), QStringLiteral("0"));

    testsupport::widget<QAction>(*window, "EnglishAct")->trigger();
    QCoreApplication::processEvents();
    const Texts back = current();
    QCOMPARE(back.title, english.title);
    QCOMPARE(back.liveTab, english.liveTab);
    QCOMPARE(trend->livePane()->plot()->yAxis->label(), QStringLiteral("Resistance"));
}

void TestTrendWindow::denseLineShowsEveryExtreme_data()
{
    // Readings a tenth of a second apart; the view follows them all, or is zoomed in.
    QTest::addColumn<int>("readings");
    QTest::addColumn<double>("zoom"); // part of the whole span shown, around the spike
    QTest::newRow("300,000 readings, all in view") << 300000 << 1.0;
    QTest::newRow("300,000 readings, a twentieth in view") << 300000 << 0.05;
    QTest::newRow("2,000 readings, all in view") << 2000 << 1.0;
}

void TestTrendWindow::denseLineShowsEveryExtreme()
{
    QFETCH(int, readings);
    QFETCH(double, zoom);
    // Steady at 12.300 mΩ with one spike and one dip, each a single reading: a line that
    // skipped readings to save time would lose them.
    TrendWindow trend;
    trend.resize(1200, 800);
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    TrendPane *pane = trend.livePane();
    const double start = 1.75e9;
    const int spike = readings * 41 / 100;
    const int dip = readings * 78 / 100;
    const protocol::ShownValue steady = protocol::parseShownValue(QStringLiteral("12.300mΩ"));
    for (int i = 0; i < readings; ++i) {
        const protocol::ShownValue value = i == spike ? protocol::parseShownValue(QStringLiteral("12.900mΩ"))
                                           : i == dip ? protocol::parseShownValue(QStringLiteral("11.700mΩ"))
                                                      : steady;
        pane->addReading(start + 0.1 * i, value);
    }
    pane->refresh();
    QCustomPlot *plot = pane->plot();
    if (zoom < 1.0) {
        // Around the spike only: the dip is out of view.
        const double centre = start + 0.1 * spike;
        const double half = 0.1 * readings * zoom / 2;
        plot->xAxis->setRange(centre - half, centre + half);
        plot->yAxis->setRange(0.0115, 0.0131);
        plot->replot();
    }
    const QImage image = plot->toPixmap().toImage();
    // The line's colour, wherever it is drawn.
    int top = image.height(), bottom = -1, topColumn = -1;
    const QRect area = plot->axisRect()->rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == QColor(30, 90, 170)) {
                if (y < top) {
                    top = y;
                    topColumn = x;
                }
                bottom = std::max(bottom, y);
            }
    QVERIFY2(bottom >= 0, "no line drawn");
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 3.0; };
    QVERIFY2(near(top, plot->yAxis->coordToPixel(0.0129)), qPrintable(QString::number(top)));
    QVERIFY2(near(topColumn, plot->xAxis->coordToPixel(start + 0.1 * spike)), qPrintable(QString::number(topColumn)));
    const double lowest = zoom < 1.0 ? 0.0123 : 0.0117;
    QVERIFY2(near(bottom, plot->yAxis->coordToPixel(lowest)), qPrintable(QString::number(bottom)));
}

void TestTrendWindow::plotMarksOverloadAndFailuresWithLimits()
{
    TrendWindow *trend = trendWindow();
    feed(*trend, {"10.000mΩ", "9.899mΩ", "9.900mΩ", "OL", "10.100mΩ", "10.101mΩ", "OL", "10.050mΩ"});
    QCustomPlot *plot = trend->livePane()->plot();
    QCOMPARE(plot->objectName(), QStringLiteral("trendPlot"));
    QCPGraph *values = plot->graph(0);
    QCPGraph *fails = plot->graph(1);
    QCPGraph *overloads = plot->graph(2);
    QCOMPARE(values->dataCount(), 6);
    QCOMPARE(fails->dataCount(), 0);
    // OL readings are never values: marks on their own axis, fixed at the top edge.
    QCOMPARE(overloads->dataCount(), 2);
    QCOMPARE(overloads->valueAxis(), plot->yAxis2);
    QCOMPARE(plot->yAxis2->range().lower, 0.0);
    QCOMPARE(plot->yAxis2->range().upper, 1.0);
    for (auto it = overloads->data()->constBegin(); it != overloads->data()->constEnd(); ++it)
        QVERIFY(it->value > 0.9 && it->value <= 1.0);
    for (auto it = values->data()->constBegin(); it != values->data()->constEnd(); ++it)
        QVERIFY(it->value < 0.011);
    QCOMPARE(text(trend, "statPass"), QStringLiteral("—"));

    // Low and high: the readings on the edges pass; the one below and above fail, red.
    auto *mode = trendChild<QComboBox>("limitsMode");
    mode->setCurrentIndex(1);
    auto *low = trendChild<QLineEdit>("lowEdit");
    auto *high = trendChild<QLineEdit>("highEdit");
    QTest::keyClicks(low, QStringLiteral("9.9 m"));
    QTest::keyClick(low, Qt::Key_Return);
    high->setText(QStringLiteral("10.1mΩ"));
    QTest::keyClick(high, Qt::Key_Return);
    QTRY_COMPARE(text(trend, "statPass"), QStringLiteral("4"));
    QCOMPARE(text(trend, "statFailLow"), QStringLiteral("1"));
    QCOMPARE(text(trend, "statFailHigh"), QStringLiteral("3")); // 10.101 and the two OL
    QCOMPARE(text(trend, "statYield"), QStringLiteral("50.0%"));
    QCOMPARE(fails->dataCount(), 2);
    QCOMPARE(fails->data()->at(0)->value, 0.009899);
    QCOMPARE(fails->data()->at(1)->value, 0.010101);
    QCOMPARE(fails->scatterStyle().pen().color(), QColor(220, 20, 20));
    // The band is drawn; a new failing reading is added red at once.
    bool bandShown = false;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto *rect = qobject_cast<QCPItemRect *>(plot->item(i)))
            bandShown = rect->visible() && rect->topLeft->coords().y() == 0.0101
                        && rect->bottomRight->coords().y() == 0.0099;
    QVERIFY(bandShown);
    feed(*trend, {"12.000mΩ"}, 100);
    QCOMPARE(fails->dataCount(), 3);
    QCOMPARE(text(trend, "statFailHigh"), QStringLiteral("4"));

    // Nominal ± percent: the same edges.
    mode->setCurrentIndex(2);
    QTest::keyClicks(trendChild<QLineEdit>("nominalEdit"), QStringLiteral("10m"));
    QTest::keyClicks(trendChild<QLineEdit>("percentEdit"), QStringLiteral("1"));
    QTest::keyClick(trendChild<QLineEdit>("percentEdit"), Qt::Key_Return);
    QTRY_COMPARE(text(trend, "statPass"), QStringLiteral("4"));
    QCOMPARE(text(trend, "statFailLow"), QStringLiteral("1"));
    QCOMPARE(text(trend, "statFailHigh"), QStringLiteral("4"));

    mode->setCurrentIndex(0);
    QTRY_COMPARE(text(trend, "statPass"), QStringLiteral("—"));
    QCOMPARE(fails->dataCount(), 0);
}

void TestTrendWindow::followsNewestUntilTheUserMovesTheView()
{
    TrendWindow *trend = trendWindow();
    window->show();
    trend->showBeside(window);
    QVERIFY(QTest::qWaitForWindowExposed(trend));
    QStringList values;
    for (int i = 0; i < 100; ++i)
        values << QStringLiteral("1.%1Ω").arg(500 + i, 3, 10, QLatin1Char('0'));
    feed(*trend, values);
    TrendPane *pane = trend->livePane();
    QCustomPlot *plot = pane->plot();
    const double first = 1750000000.0;
    QVERIFY(pane->isFollowing());
    QVERIFY(plot->xAxis->range().contains(first));
    QVERIFY(plot->xAxis->range().contains(first + 99));
    QCOMPARE(text(trend, "visibleCount"), QStringLiteral("100"));

    // A wheel turn zooms: the view stays where the user put it.
    const QPoint centre = plot->axisRect()->rect().center();
    QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QVERIFY(!pane->isFollowing());
    const QCPRange zoomed = plot->xAxis->range();
    QVERIFY(zoomed.size() < 99);
    feed(*trend, {"1.700Ω"}, 200);
    QCOMPARE(plot->xAxis->range().lower, zoomed.lower);
    QCOMPARE(plot->xAxis->range().upper, zoomed.upper);
    QCOMPARE(text(trend, "statCount"), QStringLiteral("101"));

    // The visible figures are those of the readings in view.
    plot->xAxis->setRange(first + 10, first + 19);
    pane->refresh();
    QCOMPARE(text(trend, "visibleCount"), QStringLiteral("10"));
    QCOMPARE(text(trend, "visibleMin"), QStringLiteral("1.510Ω"));
    QCOMPARE(text(trend, "visibleMax"), QStringLiteral("1.519Ω"));
    QCOMPARE(text(trend, "statMax"), QStringLiteral("1.700Ω"));

    // A double-click returns to following the newest reading.
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_VERIFY(pane->isFollowing());
    QVERIFY(plot->xAxis->range().contains(first + 200));
    QCOMPARE(text(trend, "visibleCount"), QStringLiteral("101"));
}

void TestTrendWindow::zeroAndTemperatureActHereOnly()
{
    using sim::SimInstrument;
    SimInstrument::instance().setReading(SimInstrument::encodeReading(100000, 4, 3, 2)); // 100.000Ω
    sampleRows(10);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(testsupport::widget<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    // Stopped: the handle is closed as soon as a sample in flight has ended its exchange,
    // and a result of the closed session never reaches the table.
    QTRY_COMPARE(sim::SimInstrument::instance().openHandleCount(), 0);
    QWidget *trend = trendWindow();
    QStandardItemModel *table = testsupport::tableModel(*window, "tableView");
    QTRY_COMPARE(text(trend, "statCount"), QString::number(table->rowCount()));
    QCOMPARE(text(trend, "statMean"), QStringLiteral("100.0000Ω"));

    // Copper conductor at 30 °C referred to 20 °C.
    trendChild<QGroupBox>("temperatureBox")->setChecked(true);
    trendChild<QComboBox>("materialCombo")->setCurrentIndex(0);
    QCOMPARE(trendChild<QDoubleSpinBox>("alphaSpin")->value(), 0.00393);
    trendChild<QDoubleSpinBox>("temperatureSpin")->setValue(30.0);
    QCOMPARE(trendChild<QDoubleSpinBox>("referenceSpin")->value(), 20.0);
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("96.2186Ω"));
    QCOMPARE(text(trend, "statMin"), QStringLiteral("96.2186Ω"));
    QCOMPARE(trendChild<QLabel>("referralKLabel")->text(), QStringLiteral("k = 234.5 °C"));
    // Referred to 75 °C by the conductor's law: 100 Ω · (234.453 + 75) / (234.453 + 30) =
    // 117.0163 Ω (the linear form with α₂₀ would give 100 / (1 - 0.00393 · 45) = 121.4845 Ω).
    trendChild<QDoubleSpinBox>("referenceSpin")->setValue(75.0);
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("117.0163Ω"));
    // α stated at 75 °C, 0.0033 /°C: k = 1/0.0033 - 75 = 228.0 °C; from 30 °C to 75 °C:
    // 100 Ω · 303.0303 / 258.0303 = 117.4398 Ω. The material becomes "custom".
    trendChild<QDoubleSpinBox>("alphaSpin")->setValue(0.0033);
    trendChild<QDoubleSpinBox>("alphaAtSpin")->setValue(75.0);
    QCOMPARE(trendChild<QComboBox>("materialCombo")->currentIndex(), 2);
    QCOMPARE(trendChild<QLabel>("referralKLabel")->text(), QStringLiteral("k = 228.0 °C"));
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("117.4398Ω"));
    // Copper again: its α at 20 °C.
    trendChild<QComboBox>("materialCombo")->setCurrentIndex(0);
    QMetaObject::invokeMethod(trendChild<QComboBox>("materialCombo"), "activated", Q_ARG(int, 0));
    QCOMPARE(trendChild<QDoubleSpinBox>("alphaAtSpin")->value(), 20.0);
    trendChild<QDoubleSpinBox>("referenceSpin")->setValue(20.0);
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("96.2186Ω"));

    // Zero: the mean of the last ten readings, subtracted before the correction.
    QTest::mouseClick(trendChild<QPushButton>("zeroBtn"), Qt::LeftButton);
    QCOMPARE(trendChild<QLineEdit>("zeroEdit")->text(), QStringLiteral("100.0000Ω"));
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("0.0mΩ"));

    // A typed zero.
    auto *zero = trendChild<QLineEdit>("zeroEdit");
    zero->clear();
    QTest::keyClicks(zero, QStringLiteral("2.5"));
    QTest::keyClick(zero, Qt::Key_Return);
    trendChild<QGroupBox>("temperatureBox")->setChecked(false);
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("97.5000Ω"));

    // The tables keep the raw readings.
    for (const QString &value : testsupport::columnTexts(table, 4))
        QCOMPARE(value, QStringLiteral("100.000Ω"));

    QTest::mouseClick(trendChild<QPushButton>("zeroClearBtn"), Qt::LeftButton);
    QTRY_COMPARE(text(trend, "statMean"), QStringLiteral("100.0000Ω"));
}

void TestTrendWindow::savesChartAndCopiesFigures()
{
    TrendWindow *trend = trendWindow();
    window->show();
    trend->showBeside(window);
    feed(*trend, {"12.345mΩ", "12.347mΩ", "OL", "12.346mΩ"});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QVERIFY(trend->saveChart(dir.filePath("chart.png")));
    const QImage image(dir.filePath("chart.png"));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 300);

    // Through the dialog: the PDF filter adds its suffix to a bare name.
    testsupport::ModalAnswerer answerer;
    answerer.answer = [&dir](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        dialog->selectNameFilter(dialog->nameFilters().value(1));
        // Typed as the user would: the whole path, no suffix.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(dir.filePath("chart"));
        static_cast<QDialog *>(dialog)->accept();
    };
    QTest::mouseClick(trendChild<QPushButton>("saveChartBtn"), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 1);
    QFile pdf(dir.filePath("chart.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    QTest::mouseClick(trendChild<QPushButton>("copyStatsBtn"), Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Live readings"));
    QVERIFY(lines.contains(QStringLiteral("Readings\t3\t3")));
    QVERIFY(lines.contains(QStringLiteral("OL count\t1\t1")));
    QVERIFY(lines.contains(QStringLiteral("Mean\t12.3460mΩ\t12.3460mΩ")));
    QVERIFY(lines.contains(QStringLiteral("Limits\tNo verdict")));
}

QTEST_MAIN(TestTrendWindow)
// The reading line runs over consecutive readings and breaks where the probes were in
// the air: before a point with an OL reading between it and the point before. A point
// stands for one reading (first = last) or a pixel column of them.
void TestTrendWindow::lineBreaksAtOverloads_data()
{
    QTest::addColumn<QVector<double>>("spans"); // first, last of each point, in turn
    QTest::addColumn<QVector<double>>("overloads");
    QTest::addColumn<QVector<int>>("runs");

    const QVector<double> readings{10, 10, 11, 11, 12, 12, 20, 20, 21, 21};
    QTest::newRow("no OL: one run") << readings << QVector<double>{} << QVector<int>{0};
    QTest::newRow("OL from 13 to 19: broken before 20") << readings << QVector<double>{13, 14, 19} << QVector<int>{0, 3};
    QTest::newRow("OL before the first and after the last: one run")
            << readings << QVector<double>{5, 25} << QVector<int>{0};
    QTest::newRow("two gaps") << readings << QVector<double>{10.5, 15} << QVector<int>{0, 1, 3};
    // At a reading's own time (not between two) the line is not broken.
    QTest::newRow("OL at a reading's x") << readings << QVector<double>{12, 20} << QVector<int>{0};
    // Pixel columns: the OL between two columns breaks; inside a column it cannot show.
    QTest::newRow("between columns") << QVector<double>{0, 1, 0, 1, 1, 2, 3, 4} << QVector<double>{2.5}
                                     << QVector<int>{0, 3};
    QTest::newRow("inside a column") << QVector<double>{0, 1, 0, 1, 1, 2, 3, 4} << QVector<double>{0.5, 1.5}
                                     << QVector<int>{0};
}

void TestTrendWindow::lineBreaksAtOverloads()
{
    QFETCH(QVector<double>, spans);
    QFETCH(QVector<double>, overloads);
    QFETCH(QVector<int>, runs);
    std::vector<trend::LineSpan> points;
    for (int i = 0; i + 1 < spans.size(); i += 2)
        points.push_back({spans[i], spans[i + 1]});
    const std::vector<int> got = trend::lineRuns(points, std::vector<double>(overloads.begin(), overloads.end()));
    QCOMPARE(QVector<int>(got.begin(), got.end()), runs);
}

#include "tst_trendwindow.moc"
