#include "trend/trendpane.h"

#include "device/shownvalue.h"
#include "trend/minmaxpyramid.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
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

int screenFrameMs(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate > 1.0 ? int(std::ceil(1000.0 / rate)) : 0;
}

const QColor ValueColour(30, 90, 170);
const QColor FailColour(220, 20, 20);
const QColor OverloadColour(230, 110, 0);
const QColor BandColour(40, 160, 60);

const QString Absent = QStringLiteral("—");

// Width 0: cosmetic one-pixel pens, which the raster engine draws directly instead of
// stroking an outline, many times faster for a line of thousands of vertices.
QPen thinPen(const QColor &colour)
{
    return QPen(colour, 0);
}

QCPScatterStyle valueDots()
{
    return QCPScatterStyle(QCPScatterStyle::ssDisc, thinPen(ValueColour), QBrush(ValueColour), 3);
}

// Tick labels of the ohms axis: one SI prefix for the whole axis, as many decimals as
// the tick step needs ("12.30mΩ", "12.35mΩ", ...).
class OhmsTicker : public QCPAxisTicker
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override
    {
        QVector<QString> labels;
        if (ticks.isEmpty())
            return labels;
        const double step = ticks.size() > 1 ? std::fabs(ticks[1] - ticks[0]) : 0.0;
        double largest = 0;
        for (double t : ticks)
            largest = std::max(largest, std::fabs(t));
        const int prefix = trend::prefixExponent(largest > 0 ? largest : step);
        int lastDigit = prefix;
        if (step > 0) {
            lastDigit = int(std::floor(std::log10(step) + 1e-9));
            const double digits = step / std::pow(10.0, lastDigit);
            if (std::fabs(digits - std::round(digits)) > 1e-6) // 2.5 × 10^k needs one more
                --lastDigit;
        }
        for (double t : ticks)
            labels << trend::formatOhmsWithPrefix(std::fabs(t) < step * 1e-9 ? 0.0 : t, prefix, lastDigit);
        return labels;
    }
};

// Tick labels of the time axis: hh:mm:ss, with the decimals of a second that the ticks
// need (a tick at 47.5 s reads :47.5, not :47), at most milliseconds.
class TimeTicker : public QCPAxisTickerDateTime
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override
    {
        int decimals = 0;
        const auto whole = [](double t, int d) {
            const double scaled = t * std::pow(10.0, d);
            return std::fabs(scaled - std::round(scaled)) < 1e-3;
        };
        for (double t : ticks)
            while (decimals < 3 && !whole(t, decimals))
                ++decimals;
        QVector<QString> labels;
        for (double t : ticks) {
            const qint64 ms = std::llround(t * 1000.0);
            QString label = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss"));
            if (decimals > 0)
                label += QLatin1Char('.') + QString::number(((ms % 1000) + 1000) % 1000).rightJustified(3, QLatin1Char('0')).left(decimals);
            labels << label;
        }
        return labels;
    }
};

// Tick labels of the logarithmic ohms axis: each decade with its own prefix ("1mΩ",
// "10mΩ", "1Ω").
class LogOhmsTicker : public QCPAxisTickerLog
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override
    {
        QVector<QString> labels;
        for (double t : ticks)
            labels << (t > 0 ? trend::formatOhms(t, int(std::floor(std::log10(t) + 1e-9))) : QString());
        return labels;
    }
};

// The OL marks: a small triangle at the top edge of the plot for every pixel column that
// holds at least one OL reading. One item drawing one batch of rectangles: thousands of OL
// among a million readings cost a binary search and one pass over the OL in view, and at
// most one mark per column, however many OL it stands for.
class OverloadMarks : public QCPAbstractItem
{
public:
    OverloadMarks(QCustomPlot *plot, const std::vector<double> &xs)
        : QCPAbstractItem(plot)
        , xs(xs)
    {
        setClipToAxisRect(true);
    }
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override
    {
        QCPAxis *axis = clipAxisRect()->axis(QCPAxis::atBottom);
        const QCPRange range = axis->range();
        auto it = std::lower_bound(xs.begin(), xs.end(), range.lower);
        const auto end = std::upper_bound(it, xs.end(), range.upper);
        // Each mark a downward triangle of four stacked bars, 9 px wide at the top edge
        // and 8 px tall: plain rectangles, the cheapest thing the raster engine fills.
        const double top = clipAxisRect()->top() + 1;
        QVector<QRectF> bars;
        int lastColumn = std::numeric_limits<int>::min();
        // Column by column: after a mark, the search goes on from the next column's
        // left edge, so a dense run of OL costs one search per column, not one step per OL.
        const bool reversed = axis->rangeReversed();
        while (it != end) {
            const int column = int(std::lround(axis->coordToPixel(*it)));
            if (column != lastColumn) {
                lastColumn = column;
                for (int row = 0; row < 4; ++row) {
                    const double half = 4.5 - row * 1.1;
                    bars.append(QRectF(column - half, top + row * 2, 2 * half, 2));
                }
            }
            const double nextColumn = axis->pixelToCoord(reversed ? column - 0.5 : column + 0.5);
            const auto next = std::upper_bound(it, end, nextColumn);
            it = next == it ? it + 1 : next;
        }
        if (bars.isEmpty())
            return;
        painter->setAntialiasing(false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(OverloadColour);
        painter->drawRects(bars);
    }

private:
    const std::vector<double> &xs;
};

// The line of the readings with a value: drawn from the pyramid's pixel columns (first,
// lowest, highest and last reading of each), so that a replot costs about the same at
// ten million readings as at a hundred thousand. While the readings in view can be told
// apart (at most one per `SparsePixels` pixels) each is drawn, with its dot.
class ValueLine : public QCPAbstractItem
{
public:
    ValueLine(QCustomPlot *plot, QCPGraph *graph, trend::MinMaxPyramid &pyramid, bool &stale)
        : QCPAbstractItem(plot)
        , graph(graph)
        , pyramid(pyramid)
        , stale(stale)
    {
        setClipToAxisRect(true);
        setSelectable(false);
    }
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

    static constexpr int SparsePixels = 4;

protected:
    void draw(QCPPainter *painter) override
    {
        const QCPGraphDataContainer &data = *graph->data();
        const trend::MinMaxPyramid::PointAt at = [&data](int i) {
            const auto it = data.at(i);
            return trend::PlotPoint{it->key, it->value};
        };
        if (stale) {
            pyramid.rebuild(data.size(), at);
            stale = false;
        }
        if (pyramid.size() == 0)
            return;
        QCPAxis *xAxis = graph->keyAxis();
        QCPAxis *yAxis = graph->valueAxis();
        const QCPRange range = xAxis->range();
        const int columns = std::max(1, int(std::lround(std::fabs(xAxis->coordToPixel(range.upper)
                                                                - xAxis->coordToPixel(range.lower)))));
        const int first = pyramid.lowerBound(range.lower, at);
        const int end = pyramid.lowerBound(std::nextafter(range.upper, INFINITY), at);
        QVector<QPointF> line;
        // The readings just outside the view, so that the line runs to the edges.
        if (first > 0)
            line.append(QPointF(xAxis->coordToPixel(data.at(first - 1)->key), yAxis->coordToPixel(data.at(first - 1)->value)));
        const bool sparse = (end - first) * SparsePixels <= columns;
        if (sparse) {
            for (int i = first; i < end; ++i)
                line.append(QPointF(xAxis->coordToPixel(data.at(i)->key), yAxis->coordToPixel(data.at(i)->value)));
        } else {
            const double left = std::min(xAxis->coordToPixel(range.lower), xAxis->coordToPixel(range.upper));
            for (const trend::PlotColumn &c : pyramid.columns(range.lower, range.upper, columns, at)) {
                const double px = left + c.column + 0.5;
                line.append(QPointF(px, yAxis->coordToPixel(c.first)));
                if (c.count > 1) {
                    line.append(QPointF(px, yAxis->coordToPixel(c.low)));
                    line.append(QPointF(px, yAxis->coordToPixel(c.high)));
                    line.append(QPointF(px, yAxis->coordToPixel(c.last)));
                }
            }
        }
        if (end < pyramid.size())
            line.append(QPointF(xAxis->coordToPixel(data.at(end)->key), yAxis->coordToPixel(data.at(end)->value)));
        painter->setAntialiasing(sparse);
        painter->setPen(graph->pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(line.constData(), line.size());
        if (sparse) {
            const QCPScatterStyle dots = graph->scatterStyle();
            dots.applyTo(painter, graph->pen());
            for (int i = first; i < end; ++i)
                dots.drawShape(painter, line.at(i - first + (first > 0 ? 1 : 0)));
        }
    }

private:
    QCPGraph *graph;
    trend::MinMaxPyramid &pyramid;
    bool &stale;
};

QLabel *figureLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(Absent, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(96);
    return label;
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
    customPlot->yAxis->setTicker(QSharedPointer<OhmsTicker>::create());
    if (abscissa == Abscissa::Time) {
        auto ticker = QSharedPointer<TimeTicker>::create();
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
    for (QCPItemPosition *corner : {limitsBand->topLeft, limitsBand->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
        corner->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    QColor fill = BandColour;
    fill.setAlpha(40);
    limitsBand->setBrush(fill);
    limitsBand->setPen(QPen(BandColour, 1, Qt::DashLine));
    limitsBand->setVisible(false);

    valueGraph = customPlot->addGraph();
    valueGraph->setPen(thinPen(ValueColour));
    valueGraph->setScatterStyle(valueDots());
    valueGraph->setVisible(false); // the data and the legend's entry; ValueLine draws the line
    new ValueLine(customPlot, valueGraph, valuePyramid, pyramidStale);
    failGraph = customPlot->addGraph();
    failGraph->setLineStyle(QCPGraph::lsNone);
    failGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, thinPen(FailColour), QBrush(FailColour), 6));
    failGraph->setPen(thinPen(FailColour));
    customPlot->yAxis2->setRange(0, 1);
    overloadGraph = customPlot->addGraph(customPlot->xAxis, customPlot->yAxis2);
    overloadGraph->setLineStyle(QCPGraph::lsNone);
    overloadGraph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(Qt::NoPen), QBrush(OverloadColour), 9));
    overloadGraph->setPen(thinPen(OverloadColour));
    overloadGraph->setVisible(false); // the legend's entry; OverloadMarks draws the marks
    new OverloadMarks(customPlot, overloadXs);

    // The legend in a row of its own above the plot, where it hides no reading.
    QCPLegend *legend = customPlot->legend;
    legend->setVisible(true);
    QFont legendFont = font();
    legendFont.setPointSize(9);
    legend->setFont(legendFont);
    legend->setBorderPen(Qt::NoPen);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    customPlot->axisRect()->insetLayout()->take(legend);
    customPlot->plotLayout()->insertRow(0);
    customPlot->plotLayout()->addElement(0, 0, legend);
    customPlot->plotLayout()->setRowStretchFactor(0, 0.001);
    legend->setMargins(QMargins(0, 0, 0, 0));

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
    histogramPlot->xAxis->setTicker(QSharedPointer<OhmsTicker>::create());
    histogramBars = new QCPBars(histogramPlot->xAxis, histogramPlot->yAxis);
    histogramBars->setPen(QPen(Qt::white, 0));
    histogramBars->setBrush(ValueColour);
    histogramBars->setWidthType(QCPBars::wtPlotCoords);
    for (QCPItemStraightLine **line : {&histogramLow, &histogramHigh}) {
        *line = new QCPItemStraightLine(histogramPlot);
        (*line)->setPen(QPen(BandColour, 2, Qt::DashLine));
        (*line)->setVisible(false);
    }
    auto *plots = new QVBoxLayout;
    plots->addWidget(customPlot, 3);
    plots->addWidget(histogramPlot, 1);
    layout->addLayout(plots, 1);

    // The figures: whole tab and visible range side by side.
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    wholeHeader = new QLabel(panel);
    visibleHeader = new QLabel(panel);
    wholeHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    visibleHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(wholeHeader, 0, 1);
    grid->addWidget(visibleHeader, 0, 2);
    countRow = addFigureRow(grid, 1, "statCount", "visibleCount");
    overloadRow = addFigureRow(grid, 2, "statOverload", "visibleOverload");
    minRow = addFigureRow(grid, 3, "statMin", "visibleMin");
    maxRow = addFigureRow(grid, 4, "statMax", "visibleMax");
    meanRow = addFigureRow(grid, 5, "statMean", "visibleMean");
    stdRow = addFigureRow(grid, 6, "statStd", "visibleStd");
    spanRow = addFigureRow(grid, 7, "statSpan", "visibleSpan");
    slopeRow = addFigureRow(grid, 8, "statSlope", "visibleSlope");
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    grid->addWidget(rule, 9, 0, 1, 3);
    passRow = addFigureRow(grid, 10, "statPass", nullptr);
    failLowRow = addFigureRow(grid, 11, "statFailLow", nullptr);
    failHighRow = addFigureRow(grid, 12, "statFailHigh", nullptr);
    yieldRow = addFigureRow(grid, 13, "statYield", nullptr);
    cpRow = addFigureRow(grid, 14, "statCp", nullptr);
    cpkRow = addFigureRow(grid, 15, "statCpk", nullptr);
    grid->setRowStretch(16, 1);
    if (abscissa != Abscissa::Time) {
        // Record numbers carry no time: no slope for the stored records.
        slopeRow.caption->hide();
        slopeRow.whole->hide();
        slopeRow.visible->hide();
    }
    layout->addWidget(panel);

    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(RefreshIntervalMs);
    connect(&refreshTimer, &QTimer::timeout, this, &TrendPane::refresh);
    histogramTimer.setSingleShot(true);
    histogramTimer.setInterval(HistogramIntervalMs);
    connect(&histogramTimer, &QTimer::timeout, this, &TrendPane::refreshHistogram);

    retranslate();
    refresh();
}

QString TrendPane::figureName(const char *base) const
{
    const QString name = QString::fromLatin1(base);
    if (prefix.isEmpty())
        return name;
    return prefix + name.left(1).toUpper() + name.mid(1);
}

TrendPane::FigureRow TrendPane::addFigureRow(QGridLayout *grid, int row, const char *wholeName,
                                             const char *visibleName)
{
    QWidget *panel = grid->parentWidget();
    FigureRow figures;
    figures.caption = new QLabel(panel);
    figures.whole = figureLabel(panel, figureName(wholeName));
    grid->addWidget(figures.caption, row, 0);
    grid->addWidget(figures.whole, row, 1);
    if (visibleName) {
        figures.visible = figureLabel(panel, figureName(visibleName));
        grid->addWidget(figures.visible, row, 2);
    }
    return figures;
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
    cpRow.caption->setText(QStringLiteral("Cp"));
    cpkRow.caption->setText(QStringLiteral("Cpk"));
    cpRow.caption->setToolTip(tr("Cp = (上限 - 下限) / 6σ，取全部有值的读数"));
    cpkRow.caption->setToolTip(tr("Cpk = min(上限 - 平均值, 平均值 - 下限) / 3σ，取全部有值的读数"));
    customPlot->yAxis->setLabel(tr("电阻"));
    customPlot->xAxis->setLabel(abscissa == Abscissa::Time ? tr("时间") : tr("记录号"));
    histogramPlot->xAxis->setLabel(tr("电阻"));
    histogramPlot->yAxis->setLabel(tr("读数"));
    valueGraph->setName(tr("读数"));
    failGraph->setName(tr("超出限值"));
    overloadGraph->setName(tr("OL"));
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
    if (!following) {
        const QCPRange shown = customPlot->xAxis->range();
        if (x >= shown.lower && x <= shown.upper)
            visibleDirty = true;
    }
    scheduleRefresh();
}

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
    valueGraph->addData(x, value);
    if (data.verdict(index) != trend::Verdict::Pass)
        failGraph->addData(x, value);
}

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
        if (data.verdict(i) != trend::Verdict::Pass)
            fails.append(QCPGraphData(x, value));
    }
    valueGraph->data()->set(values, true);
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

void TrendPane::setCorrection(const trend::Correction &correction)
{
    data.setCorrection(correction);
    rebuildGraphs();
    visibleDirty = true;
    refresh();
    refreshHistogram();
}

void TrendPane::setLimits(const trend::Limits &limits)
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
        customPlot->yAxis->setTicker(QSharedPointer<LogOhmsTicker>::create());
    else
        customPlot->yAxis->setTicker(QSharedPointer<OhmsTicker>::create());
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

void TrendPane::userMovedView()
{
    following = false;
    visibleDirty = true;
    scheduleRefresh();
}

void TrendPane::scheduleRefresh()
{
    if (!refreshTimer.isActive()) {
        refreshTimer.setInterval(std::max(RefreshIntervalMs, screenFrameMs(this)));
        refreshTimer.start();
    }
    if (!histogramTimer.isActive()) {
        histogramTimer.setInterval(HistogramIntervalMs * std::max(1, data.size() / HistogramReadingsPerInterval));
        histogramTimer.start();
    }
}

void TrendPane::refreshHistogram()
{
    histogramTimer.stop();
    std::vector<double> values;
    values.reserve(std::size_t(data.stats().count()));
    for (int i = 0; i < data.size(); ++i) {
        const double v = data.corrected(i);
        if (!std::isnan(v))
            values.push_back(v);
    }
    const trend::Limits &limits = data.limits();
    histogramLow->setVisible(limits.enabled);
    histogramHigh->setVisible(limits.enabled);
    histogramLow->point1->setCoords(limits.low, 0);
    histogramLow->point2->setCoords(limits.low, 1);
    histogramHigh->point1->setCoords(limits.high, 0);
    histogramHigh->point2->setCoords(limits.high, 1);
    if (values.empty()) {
        histogramBars->data()->clear();
        histogramPlot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double from0 = *lowest;
    const double to0 = *highest;
    const int bins = trend::freedmanDiaconisBins(values);
    double from = from0;
    double width = (to0 - from0) / bins;
    if (!(width > 0)) { // one value, or all alike: bins of one reading step around it
        width = std::pow(10.0, data.resolution());
        from = from0 - width * bins / 2.0;
    }
    QVector<double> counts(bins, 0.0);
    for (double v : values)
        counts[int(std::clamp((v - from) / width, 0.0, double(bins - 1)))] += 1;
    QVector<double> keys(bins);
    for (int b = 0; b < bins; ++b)
        keys[b] = from + (b + 0.5) * width;
    histogramBars->setWidth(width);
    histogramBars->setData(keys, counts, true);
    double left = from;
    double right = from + bins * width;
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
        const double least = abscissa == Abscissa::Time ? 10.0 : 2.0;
        const double span = std::max(last - first, least);
        customPlot->xAxis->setRange(first - span * 0.02, first + span * 1.02);
    }

    double low = stats.minimum();
    double high = stats.maximum();
    const trend::Limits &limits = data.limits();
    if (limits.enabled) {
        low = std::isnan(low) ? limits.low : std::min(low, limits.low);
        high = std::isnan(high) ? limits.high : std::max(high, limits.high);
    }
    if (logarithmic) {
        // Values at or below zero have no place on a logarithmic axis.
        double lowest = NAN;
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
        if (span <= 0)
            span = std::max(std::fabs(low) * 1e-3, std::pow(10.0, data.resolution()) * 4);
        // Room above for the OL marks.
        customPlot->yAxis->setRange(low - span * 0.08, high + span * 0.14);
    }
    settingRange = false;
}

void TrendPane::showFigures(const trend::RunningStats &stats, bool whole, int minimumDigit, int maximumDigit)
{
    const int resolution = data.resolution();
    auto put = [whole](const FigureRow &row, const QString &text) {
        QLabel *label = whole ? row.whole : row.visible;
        if (label)
            label->setText(text.isEmpty() ? Absent : text);
    };
    auto ohms = [resolution](double value) {
        return trend::formatOhms(value, trend::figureLastDigit(value, resolution));
    };
    put(countRow, QString::number(stats.count()));
    put(overloadRow, QString::number(stats.overloadCount()));
    // The extremes are readings: with the instrument's digits as long as nothing changed
    // them; after a zero or a temperature correction they are derived figures.
    const bool raw = data.correction().isIdentity();
    put(minRow, raw ? trend::formatOhms(stats.minimum(), minimumDigit) : ohms(stats.minimum()));
    put(maxRow, raw ? trend::formatOhms(stats.maximum(), maximumDigit) : ohms(stats.maximum()));
    put(meanRow, ohms(stats.mean()));
    put(stdRow, ohms(stats.standardDeviation()));
    put(spanRow, ohms(stats.span()));
    const QString slope = ohms(stats.slope() * 3600.0);
    put(slopeRow, slope.isEmpty() ? slope : slope + QStringLiteral("/h"));
}

void TrendPane::refresh()
{
    refreshTimer.stop();
    showFigures(data.stats(), true, data.minimumDigit(), data.maximumDigit());
    if (following) {
        fitRanges();
        // The view shows every reading.
        showFigures(data.stats(), false, data.minimumDigit(), data.maximumDigit());
        visibleDirty = false;
    } else if (visibleDirty) {
        const QCPRange shown = customPlot->xAxis->range();
        int minimumDigit = 0;
        int maximumDigit = 0;
        const trend::RunningStats visible = data.statsBetween(shown.lower, shown.upper, &minimumDigit, &maximumDigit);
        showFigures(visible, false, minimumDigit, maximumDigit);
        visibleDirty = false;
    }

    const trend::VerdictCounts &counts = data.counts();
    const bool judged = data.limits().enabled;
    passRow.whole->setText(judged ? QString::number(counts.pass) : Absent);
    failLowRow.whole->setText(judged ? QString::number(counts.failLow) : Absent);
    failHighRow.whole->setText(judged ? QString::number(counts.failHigh) : Absent);
    const double yield = counts.yieldPercent();
    yieldRow.whole->setText(judged && !std::isnan(yield) ? QString::number(yield, 'f', 1) + QStringLiteral("%")
                                                         : Absent);
    // Process capability over every reading of the tab with a value.
    const trend::RunningStats &all = data.stats();
    const trend::Limits &limits = data.limits();
    const double sigma = all.standardDeviation();
    const double cp = judged ? trend::capabilityCp(limits.low, limits.high, sigma) : trend::NoValue;
    const double cpk = judged ? trend::capabilityCpk(limits.low, limits.high, all.mean(), sigma) : trend::NoValue;
    cpRow.whole->setText(std::isfinite(cp) ? QString::number(cp, 'f', 2) : Absent);
    cpkRow.whole->setText(std::isfinite(cpk) ? QString::number(cpk, 'f', 2) : Absent);
    // Dots on the line, and antialiasing, only while the readings can be told apart: a
    // dense line is a band of vertical strokes, and thousands of antialiased discs,
    // marks and joins cost far more to draw than the line itself.
    const QCPRange view = customPlot->xAxis->range();
    // (A hidden tab has not been laid out: count on a plot of ordinary width then.)
    const int sparse = std::max(customPlot->axisRect()->width(), 600) / 4;
    auto inView = [&view](QCPGraph *graph) {
        return int(graph->data()->findEnd(view.upper) - graph->data()->findBegin(view.lower));
    };
    failGraph->setAntialiasedScatters(inView(failGraph) <= sparse);
    overloadGraph->setAntialiasedScatters(inView(overloadGraph) <= sparse);
    customPlot->replot();
}

QString TrendPane::statisticsText() const
{
    QStringList lines;
    lines << QStringLiteral("\t%1\t%2").arg(wholeHeader->text(), visibleHeader->text());
    for (const FigureRow *row : {&countRow, &overloadRow, &minRow, &maxRow, &meanRow, &stdRow, &spanRow,
                                 &slopeRow, &passRow, &failLowRow, &failHighRow, &yieldRow, &cpRow, &cpkRow}) {
        if (row->caption->isHidden())
            continue;
        QString line = row->caption->text() + QLatin1Char('\t') + row->whole->text();
        if (row->visible)
            line += QLatin1Char('\t') + row->visible->text();
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
