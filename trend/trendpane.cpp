/*
 * Plots resistance readings against time or record number, with a histogram below and figures
 * beside them. A reading goes through addReading into data, then through addPoint into the graphs,
 * the pyramid and the OL positions; two single-shot timers bring the drawing up to date
 * afterwards. New corrections or limits go into data first, then rebuildGraphs fills the graphs
 * again from it. While following is set, refresh fits the axes to the data; otherwise it leaves
 * them alone and recomputes the visible range's figures when visibleDirty is set. Code that moves
 * the main axes must raise settingRange, or the move counts as the user's.
 */
#include "trend/trendpane.h"

#include "device/shownvalue.h"
#include "trend/minmaxpyramid.h"
#include "trend/trendplotitems.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where the OL marks sit on the plot's second value axis, whose range is fixed at 0..1:
// at the top edge whatever the ohms axis shows.
constexpr double OverloadMarkHeight = 0.97;
// Figures and plot are brought up to date at most this often while readings pour in,
// and never faster than the screen shows frames.
constexpr int RefreshIntervalMs = 40;
// The histogram looks at every reading: at most twice a second up to this many
// readings, and less often the more there are, so that its share of the time stays
// the same however long the session runs.
constexpr int HistogramIntervalMs = 500;
constexpr int HistogramReadingsPerInterval = 100000;

// The length of one screen frame, rounded up so that a refresh never comes sooner than the next
// frame: 60 Hz gives 17 ms, 24 Hz gives 42 ms. Without a screen, or with a rate of 1 Hz or less,
// it is 0, and the std::max in scheduleRefresh then falls back on RefreshIntervalMs.
int screenFrameMs(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate > 1.0 ? int(std::ceil(1000.0 / rate)) : 0;
}

} // namespace

TrendPane::TrendPane(Abscissa abscissa, const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
    , abscissa(abscissa)
    , prefix(namePrefix)
{
    auto *layout = new QHBoxLayout(this);

    customPlot = new QCustomPlot(this);
    customPlot->setObjectName(figureName("trendPlot"));
    customPlot->setMinimumSize(480, 300);
    customPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    customPlot->setNoAntialiasingOnDrag(true);
    customPlot->yAxis->setTicker(QSharedPointer<trend::OhmsTicker>::create());
    if (abscissa == Abscissa::Time) {
        auto ticker = QSharedPointer<trend::TimeTicker>::create();
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
        ticker->setDateTimeSpec(Qt::LocalTime);
        customPlot->xAxis->setTicker(ticker);
    } else {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(1.0);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        customPlot->xAxis->setTicker(ticker);
    }

    // The band first, so that the readings are drawn over it.
    limitsBand = new QCPItemRect(customPlot);
    // Across, the corners are fractions of the axis rectangle, so 0 to 1 spans the full width
    // wherever the user scrolls; upwards they are ohms, so the band moves with the value axis.
    for (QCPItemPosition *corner : {limitsBand->topLeft, limitsBand->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
        corner->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    QColor fill = trend::BandColour;
    fill.setAlpha(40);
    limitsBand->setBrush(fill);
    limitsBand->setPen(QPen(trend::BandColour, 1, Qt::DashLine));
    limitsBand->setVisible(false);

    valueGraph = customPlot->addGraph();
    valueGraph->setPen(trend::thinPen(trend::ValueColour));
    valueGraph->setScatterStyle(trend::valueDots());
    valueGraph->setVisible(false); // the data and the legend's entry; trend::ValueLine draws the line
    new trend::ValueLine(customPlot, valueGraph, valuePyramid, pyramidStale, overloadXs);
    failGraph = customPlot->addGraph();
    failGraph->setLineStyle(QCPGraph::lsNone);
    failGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, trend::thinPen(trend::FailColour), QBrush(trend::FailColour), 6));
    failGraph->setPen(trend::thinPen(trend::FailColour));
    // Dragging and zooming act on the first x and y axes by default, so this second value axis
    // keeps its range and the OL marks keep their height.
    customPlot->yAxis2->setRange(0, 1);
    overloadGraph = customPlot->addGraph(customPlot->xAxis, customPlot->yAxis2);
    overloadGraph->setLineStyle(QCPGraph::lsNone);
    overloadGraph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(Qt::NoPen), QBrush(trend::OverloadColour), 9));
    overloadGraph->setPen(trend::thinPen(trend::OverloadColour));
    overloadGraph->setVisible(false); // the legend's entry; trend::OverloadMarks draws the marks
    new trend::OverloadMarks(customPlot, overloadXs);

    // The legend in a row of its own above the plot, where it hides no reading.
    QCPLegend *legend = customPlot->legend;
    legend->setVisible(true);
    QFont legendFont = font();
    legendFont.setPointSize(9);
    legend->setFont(legendFont);
    legend->setBorderPen(Qt::NoPen);
    // Puts the entries side by side, which keeps the legend one line high.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // The legend starts out in the axis rectangle's inset layout and has to be taken out of it
    // before another layout can hold it. The tiny stretch factor below leaves the new row hardly
    // more than the height it needs, and the plot gets the rest.
    customPlot->axisRect()->insetLayout()->take(legend);
    customPlot->plotLayout()->insertRow(0);
    customPlot->plotLayout()->addElement(0, 0, legend);
    customPlot->plotLayout()->setRowStretchFactor(0, 0.001);
    legend->setMargins(QMargins(0, 0, 0, 0));

    // The axes emit rangeChanged for a drag, a zoom and a setRange from code alike. The flag that
    // fitRanges raises tells them apart; without it the pane's own fitting would switch following
    // off.
    auto rangeMoved = [this] {
        if (!settingRange)
            userMovedView();
    };
    connect(customPlot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, rangeMoved);
    connect(customPlot->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, rangeMoved);
    connect(customPlot, &QCustomPlot::mouseDoubleClick, this, [this] { follow(); });

    // The histogram under the trend, bins by the Freedman-Diaconis rule, the limits drawn.
    histogramPlot = new QCustomPlot(this);
    histogramPlot->setObjectName(figureName("histogramPlot"));
    histogramPlot->setMinimumSize(480, 150);
    histogramPlot->xAxis->setTicker(QSharedPointer<trend::OhmsTicker>::create());
    histogramBars = new QCPBars(histogramPlot->xAxis, histogramPlot->yAxis);
    histogramBars->setPen(QPen(Qt::white, 0));
    histogramBars->setBrush(trend::ValueColour);
    // Bar widths are in ohms, not pixels, so that neighbouring bars still meet when the plot is
    // resized; refreshHistogram sets the width to that of a bin.
    histogramBars->setWidthType(QCPBars::wtPlotCoords);
    for (QCPItemStraightLine **line : {&histogramLow, &histogramHigh}) {
        *line = new QCPItemStraightLine(histogramPlot);
        (*line)->setPen(QPen(trend::BandColour, 2, Qt::DashLine));
        (*line)->setVisible(false);
    }
    auto *plots = new QVBoxLayout;
    plots->addWidget(customPlot, 3);
    plots->addWidget(histogramPlot, 1);
    layout->addLayout(plots, 1);
    layout->addWidget(makeFigurePanel());

    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(RefreshIntervalMs);
    connect(&refreshTimer, &QTimer::timeout, this, &TrendPane::refresh);
    histogramTimer.setSingleShot(true);
    histogramTimer.setInterval(HistogramIntervalMs);
    connect(&histogramTimer, &QTimer::timeout, this, &TrendPane::refreshHistogram);

    // Needs the axes, the graphs and the captions of the figure panel, so it comes after all of
    // them are made. The refresh after it gives the empty plot its first ranges.
    retranslate();
    refresh();
}

void TrendPane::retranslate()
{
    wholeHeader->setText(tr("全部"));
    visibleHeader->setText(tr("可见范围"));
    countRow.caption->setText(tr("读数"));
    overloadRow.caption->setText(tr("OL 次数"));
    minRow.caption->setText(tr("最小值"));
    maxRow.caption->setText(tr("最大值"));
    meanRow.caption->setText(tr("平均值"));
    stdRow.caption->setText(tr("标准差"));
    spanRow.caption->setText(tr("跨度"));
    slopeRow.caption->setText(tr("斜率"));
    passRow.caption->setText(tr("合格"));
    failLowRow.caption->setText(tr("偏低"));
    failHighRow.caption->setText(tr("偏高"));
    yieldRow.caption->setText(tr("合格率"));
    cpRow.caption->setToolTip(tr("Cp = (上限 - 下限) / 6σ，σ 取组内值（相邻读数移动极差的平均值 / 1.128）"));
    cpkRow.caption->setToolTip(tr("Cpk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取组内值（移动极差平均值 / 1.128）"));
    ppRow.caption->setToolTip(tr("Pp = (上限 - 下限) / 6σ，σ 取全部有值读数的总体标准差"));
    ppkRow.caption->setToolTip(tr("Ppk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取总体标准差"));
    customPlot->yAxis->setLabel(tr("电阻"));
    customPlot->xAxis->setLabel(abscissa == Abscissa::Time ? tr("时间") : tr("记录号"));
    histogramPlot->xAxis->setLabel(tr("电阻"));
    histogramPlot->yAxis->setLabel(tr("读数"));
    valueGraph->setName(tr("读数"));
    failGraph->setName(tr("超出限值"));
    overloadGraph->setName(tr("OL"));
    // Queued, so that the drawing waits for the event loop and several requests in a row end in
    // one replot.
    customPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TrendPane::showEvent(QShowEvent *event)
{
    // Laid out now: the density of the view is known.
    QWidget::showEvent(event);
    refresh();
}

void TrendPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TrendPane::addReading(double x, const protocol::ShownValue &value)
{
    if (!data.append(x, value))
        return;
    addPoint(data.size() - 1);
    // A reading outside the visible range leaves that range's figures as they are, and recomputing
    // them is saved. While following, refresh takes them from the overall statistics and needs no
    // flag.
    if (!following) {
        const QCPRange shown = customPlot->xAxis->range();
        if (x >= shown.lower && x <= shown.upper)
            visibleDirty = true;
    }
    scheduleRefresh();
}

// Expects the reading to be in data already, since value and verdict are read back from there. A
// corrected value of NaN stands for OL: it gets a mark but no point on the line, and it does not
// enter the pyramid.
void TrendPane::addPoint(int index)
{
    const double x = data.x(index);
    const double value = data.corrected(index);
    if (std::isnan(value)) {
        overloadGraph->addData(x, OverloadMarkHeight);
        overloadXs.push_back(x);
        return;
    }
    // A reading older than the last (the clock was set back) lands inside the line: the
    // pyramid is built again before the next drawing.
    if (!valueGraph->data()->isEmpty() && x < (valueGraph->data()->constEnd() - 1)->key)
        pyramidStale = true;
    else if (!pyramidStale)
        valuePyramid.append(x, value);
    // The graph's container puts an older key in its sorted place, whereas the pyramid can only
    // take readings at its end; that is why only the pyramid needs the flag above.
    valueGraph->addData(x, value);
    // The point goes into failGraph as well as valueGraph, so the line runs on through readings
    // outside the limits.
    if (data.verdict(index) != judgement::Verdict::Pass)
        failGraph->addData(x, value);
}

// Goes through all of data, because a new correction can change any value and new limits any
// verdict. The points are gathered in vectors and handed over in one go, which spares the graphs
// an insertion per reading. overloadXs is refilled in the same pass to stay in step with
// overloadGraph.
void TrendPane::rebuildGraphs()
{
    QVector<QCPGraphData> values, fails, overloads;
    values.reserve(data.size());
    overloadXs.clear();
    for (int i = 0; i < data.size(); ++i) {
        const double x = data.x(i);
        const double value = data.corrected(i);
        if (std::isnan(value)) {
            overloads.append(QCPGraphData(x, OverloadMarkHeight));
            overloadXs.push_back(x);
            continue;
        }
        values.append(QCPGraphData(x, value));
        if (data.verdict(i) != judgement::Verdict::Pass)
            fails.append(QCPGraphData(x, value));
    }
    valueGraph->data()->set(values, true);
    // The pyramid still summarises the former values; while the flag is set, addPoint appends
    // nothing to it.
    pyramidStale = true;
    failGraph->data()->set(fails, true);
    overloadGraph->data()->set(overloads, true);
}

void TrendPane::clear()
{
    data.clear();
    rebuildGraphs();
    following = true;
    visibleDirty = true;
    refresh();
    refreshHistogram();
}

void TrendPane::setCorrection(const judgement::Correction &correction)
{
    data.setCorrection(correction);
    rebuildGraphs();
    // The values under the view have changed although the view has not moved, so its figures are
    // out of date as well.
    visibleDirty = true;
    refresh();
    refreshHistogram();
}

void TrendPane::setLimits(const judgement::Limits &limits)
{
    data.setLimits(limits);
    rebuildGraphs();
    limitsBand->setVisible(limits.enabled);
    limitsBand->topLeft->setCoords(0, limits.high);
    limitsBand->bottomRight->setCoords(1, limits.low);
    refresh();
    refreshHistogram();
}

void TrendPane::setLogarithmic(bool on)
{
    if (on == logarithmic)
        return;
    logarithmic = on;
    customPlot->yAxis->setScaleType(on ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (on)
        customPlot->yAxis->setTicker(QSharedPointer<trend::LogOhmsTicker>::create());
    else
        customPlot->yAxis->setTicker(QSharedPointer<trend::OhmsTicker>::create());
    // Set after setScaleType, not before: going logarithmic can alter the axis range, which
    // arrives at userMovedView like a move by the user and clears following.
    following = true;
    visibleDirty = true;
    refresh();
}

void TrendPane::follow()
{
    following = true;
    visibleDirty = true;
    refresh();
}

// Reached from either axis, so a purely vertical zoom ends following too. The refresh goes through
// the timer because a drag sends a stream of range changes; follow() or a double click brings the
// fitted view back.
void TrendPane::userMovedView()
{
    following = false;
    visibleDirty = true;
    scheduleRefresh();
}

void TrendPane::scheduleRefresh()
{
    // A running timer is left alone, not restarted: with restarts, readings coming faster than the
    // interval would put the refresh off for as long as they kept coming.
    if (!refreshTimer.isActive()) {
        refreshTimer.setInterval(std::max(RefreshIntervalMs, screenFrameMs(this)));
        refreshTimer.start();
    }
    if (!histogramTimer.isActive()) {
        // Whole-number division, so the interval grows in steps: 150,000 readings give 500 ms,
        // 250,000 give 1000 ms, 1,000,000 give 5000 ms. The std::max keeps it from becoming 0
        // below 100,000.
        histogramTimer.setInterval(HistogramIntervalMs * std::max(1, data.size() / HistogramReadingsPerInterval));
        histogramTimer.start();
    }
}

void TrendPane::refreshHistogram()
{
    // A call from clear, setCorrection or setLimits does the work now, so a pending timer run
    // would only repeat it.
    histogramTimer.stop();
    std::vector<double> values;
    values.reserve(std::size_t(data.stats().count()));
    for (int i = 0; i < data.size(); ++i) {
        const double v = data.corrected(i);
        if (!std::isnan(v))
            values.push_back(v);
    }
    const judgement::Limits &limits = data.limits();
    histogramLow->setVisible(limits.enabled);
    histogramHigh->setVisible(limits.enabled);
    // A straight line item runs on endlessly through its two points; the heights 0 and 1 only make
    // it vertical and need not match the count axis.
    histogramLow->point1->setCoords(limits.low, 0);
    histogramLow->point2->setCoords(limits.low, 1);
    histogramHigh->point1->setCoords(limits.high, 0);
    histogramHigh->point2->setCoords(limits.high, 1);
    if (values.empty()) {
        histogramBars->data()->clear();
        histogramPlot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    // One reading step wide when the readings are all alike.
    const trend::Histogram bars = trend::histogram(values, std::pow(10.0, data.resolution()));
    const int bins = int(bars.counts.size());
    const double from = bars.from;
    const double width = bars.width;
    QVector<double> counts(bins, 0.0);
    for (int b = 0; b < bins; ++b)
        counts[b] = bars.counts[std::size_t(b)];
    // Bars are centred on their keys, hence the half bin: with from 100 and width 2 the keys are
    // 101, 103, 105 and the first bar covers 100 to 102.
    QVector<double> keys(bins);
    for (int b = 0; b < bins; ++b)
        keys[b] = from + (b + 0.5) * width;
    histogramBars->setWidth(width);
    histogramBars->setData(keys, counts, true);
    double left = from;
    double right = from + bins * width;
    // Widened so that both limit lines can be seen: bars from 99 to 101 with limits 95 and 105
    // give 95 to 105, and the padding makes it 94.5 to 105.5.
    if (limits.enabled) {
        left = std::min(left, limits.low);
        right = std::max(right, limits.high);
    }
    const double pad = (right - left) * 0.05;
    histogramPlot->xAxis->setRange(left - pad, right + pad);
    histogramPlot->yAxis->setRange(0, *std::max_element(counts.cbegin(), counts.cend()) * 1.1);
    histogramPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TrendPane::fitRanges()
{
    // Raised before the first setRange and lowered after the last; a return in between would leave
    // it set, and moves by the user would then go unnoticed.
    settingRange = true;
    const trend::RunningStats &stats = data.stats();
    if (data.isEmpty()) {
        if (abscissa == Abscissa::Time) {
            const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
            customPlot->xAxis->setRange(now - 60, now);
        } else {
            customPlot->xAxis->setRange(0, 10);
        }
    } else {
        const double first = data.x(0);
        const double last = data.x(data.size() - 1);
        // The least width, in seconds or in records, keeps a lone reading from giving an empty
        // range: a single record 5 is shown from 4.96 to 7.04.
        const double least = abscissa == Abscissa::Time ? 10.0 : 2.0;
        const double span = std::max(last - first, least);
        customPlot->xAxis->setRange(first - span * 0.02, first + span * 1.02);
    }

    double low = stats.minimum();
    double high = stats.maximum();
    const judgement::Limits &limits = data.limits();
    // Without readings that have a value the extremes are NaN, and std::min would hand a NaN first
    // argument straight back, so the limits then stand in for them.
    if (limits.enabled) {
        low = std::isnan(low) ? limits.low : std::min(low, limits.low);
        high = std::isnan(high) ? limits.high : std::max(high, limits.high);
    }
    if (logarithmic) {
        // Values at or below zero have no place on a logarithmic axis.
        double lowest = NAN;
        // Finds the smallest positive candidate. The negated comparison is also true while lowest
        // is still NaN, so the first positive value is taken: from -0.2, 10 and 50 it picks 10.
        for (double v : {stats.minimum(), limits.enabled ? limits.low : NAN, stats.maximum()})
            if (v > 0 && !(lowest <= v))
                lowest = v;
        if (std::isnan(lowest)) {
            customPlot->yAxis->setRange(1e-6, 1);
        } else {
            const double top = std::max(lowest, high);
            // A fifth of a decade of room below, a third above for the OL marks.
            customPlot->yAxis->setRange(lowest / 1.6, top * 2.2);
        }
    } else if (std::isnan(low)) {
        customPlot->yAxis->setRange(0, 1);
    } else {
        double span = high - low;
        // Readings all alike would give an axis of no height. At 1000 Ω with a step of 0.1 Ω the
        // span becomes the larger of 1 and 0.4, and the axis runs from 999.92 to 1000.14; at 0 Ω
        // the four steps keep it above zero.
        if (span <= 0)
            span = std::max(std::fabs(low) * 1e-3, std::pow(10.0, data.resolution()) * 4);
        // Room above for the OL marks.
        customPlot->yAxis->setRange(low - span * 0.08, high + span * 0.14);
    }
    settingRange = false;
}

void TrendPane::refresh()
{
    // refresh is also called directly, and a timer run still pending would draw the same thing
    // twice.
    refreshTimer.stop();
    showFigures(data.stats(), true, data.minimumDigit(), data.maximumDigit());
    if (following) {
        fitRanges();
        // The view shows every reading.
        showFigures(data.stats(), false, data.minimumDigit(), data.maximumDigit());
        visibleDirty = false;
    } else if (visibleDirty) {
        // Only this branch has to gather statistics for part of the readings, so it runs just when
        // the range or the readings in it have changed.
        const QCPRange shown = customPlot->xAxis->range();
        int minimumDigit = 0;
        int maximumDigit = 0;
        const trend::RunningStats visible = data.statsBetween(shown.lower, shown.upper, &minimumDigit, &maximumDigit);
        showFigures(visible, false, minimumDigit, maximumDigit);
        visibleDirty = false;
    }
    showVerdictFigures();

    // Dots on the line, and antialiasing, only while the readings can be told apart: a
    // dense line is a band of vertical strokes, and thousands of antialiased discs,
    // marks and joins cost far more to draw than the line itself.
    const QCPRange view = customPlot->xAxis->range();
    // (A hidden tab has not been laid out: count on a plot of ordinary width then.)
    const int sparse = std::max(customPlot->axisRect()->width(), 600) / 4;
    // By default findBegin and findEnd take in one neighbour beyond either edge, so the count can
    // be up to two above what is visible, which does not matter for a threshold.
    auto inView = [&view](QCPGraph *graph) {
        return int(graph->data()->findEnd(view.upper) - graph->data()->findBegin(view.lower));
    };
    failGraph->setAntialiasedScatters(inView(failGraph) <= sparse);
    overloadGraph->setAntialiasedScatters(inView(overloadGraph) <= sparse);
    customPlot->replot();
}
