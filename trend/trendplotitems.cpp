/*
 * Turns tick positions into labels and draws the reading line and the OL marks on a QCustomPlot.
 * The tickers choose one precision from all ticks of an axis, except the logarithmic one, which
 * treats each tick by itself. The two items keep references to data that the caller owns and must
 * keep alive, and read it afresh at every draw. Both first narrow the data to the visible key
 * range by binary search and then reduce it to pixel columns, so the keys must be in ascending
 * order.
 */
#include "trend/trendplotitems.h"

#include "trend/trendstats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trend {

QPen thinPen(const QColor &colour)
{
    return QPen(colour, 0);
}

QCPScatterStyle valueDots()
{
    return QCPScatterStyle(QCPScatterStyle::ssDisc, thinPen(ValueColour), QBrush(ValueColour), 3);
}

QVector<QString> OhmsTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int)
{
    QVector<QString> labels;
    if (ticks.isEmpty())
        return labels;
    // A single tick has no step. It then keeps the prefix as its last digit and is written without
    // decimals.
    const double step = ticks.size() > 1 ? std::fabs(ticks[1] - ticks[0]) : 0.0;
    double largest = 0;
    for (double t : ticks)
        largest = std::max(largest, std::fabs(t));
    const int prefix = prefixExponent(largest > 0 ? largest : step);
    int lastDigit = prefix;
    if (step > 0) {
        // The small addition keeps a step such as 0.001, whose logarithm may come out just below
        // -3, from slipping a decade. A step of 0.0005 gives -4, one decimal in milliohms; 0.00025
        // also gives -4, but its 2.5 is not whole, so -5 and two decimals.
        lastDigit = int(std::floor(std::log10(step) + 1e-9));
        const double digits = step / std::pow(10.0, lastDigit);
        if (std::fabs(digits - std::round(digits)) > 1e-6) // 2.5 × 10^k needs one more
            --lastDigit;
    }
    // A tick meant as zero can carry a rounding residue, which is replaced by a plain 0.
    for (double t : ticks)
        labels << formatOhmsWithPrefix(std::fabs(t) < step * 1e-9 ? 0.0 : t, prefix, lastDigit);
    return labels;
}

QVector<QString> TimeTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int)
{
    int decimals = 0;
    // Present-day epoch seconds in a double are about 2.4e-7 apart, which is 2.4e-4 once scaled to
    // milliseconds. The tolerance of 1e-3 lies above that noise.
    const auto whole = [](double t, int d) {
        const double scaled = t * std::pow(10.0, d);
        return std::fabs(scaled - std::round(scaled)) < 1e-3;
    };
    // The count only grows from tick to tick, so all labels of the axis end up with as many
    // decimals as the most demanding tick needs.
    for (double t : ticks)
        while (decimals < 3 && !whole(t, decimals))
            ++decimals;
    QVector<QString> labels;
    for (double t : ticks) {
        // Rounded to milliseconds once, so that the clock part and the decimals come from the same
        // number.
        const qint64 ms = std::llround(t * 1000.0);
        QString label = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss"));
        // The double remainder keeps the milliseconds positive before the epoch: -250 gives 750.
        if (decimals > 0)
            label += QLatin1Char('.') + QString::number(((ms % 1000) + 1000) % 1000).rightJustified(3, QLatin1Char('0')).left(decimals);
        labels << label;
    }
    return labels;
}

// A tick at or below zero has no logarithm and gets an empty label, which keeps one label per
// tick.
QVector<QString> LogOhmsTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int)
{
    QVector<QString> labels;
    for (double t : ticks)
        labels << (t > 0 ? formatOhms(t, int(std::floor(std::log10(t) + 1e-9))) : QString());
    return labels;
}

OverloadMarks::OverloadMarks(QCustomPlot *plot, const std::vector<double> &xs)
    : QCPAbstractItem(plot)
    , xs(xs)
{
    setClipToAxisRect(true);
}

void OverloadMarks::draw(QCPPainter *painter)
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
            // The half widths are 4.5, 3.4, 2.3 and 1.2 pixels from the top bar down.
            for (int row = 0; row < 4; ++row) {
                const double half = 4.5 - row * 1.1;
                bars.append(QRectF(column - half, top + row * 2, 2 * half, 2));
            }
        }
        // On a reversed axis pixels fall as x grows, so the column is left on its other side.
        const double nextColumn = axis->pixelToCoord(reversed ? column - 0.5 : column + 0.5);
        const auto next = std::upper_bound(it, end, nextColumn);
        // Rounding can put the computed edge at or before the current OL. Stepping on by one then
        // keeps the loop from running forever, and `lastColumn` prevents a second mark in the same
        // column.
        it = next == it ? it + 1 : next;
    }
    if (bars.isEmpty())
        return;
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(OverloadColour);
    painter->drawRects(bars);
}

ValueLine::ValueLine(QCustomPlot *plot, QCPGraph *graph, MinMaxPyramid &pyramid, bool &stale)
    : QCPAbstractItem(plot)
    , graph(graph)
    , pyramid(pyramid)
    , stale(stale)
{
    setClipToAxisRect(true);
    setSelectable(false);
}

void ValueLine::draw(QCPPainter *painter)
{
    const QCPGraphDataContainer &data = *graph->data();
    const MinMaxPyramid::PointAt at = [&data](int i) {
        const auto it = data.at(i);
        return PlotPoint{it->key, it->value};
    };
    // This must come before any use of the pyramid, whose indexes are used on the graph's data
    // below. The flag is the caller's own variable: set it whenever the data changes, and it is
    // cleared here.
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
    // Searching from the next double above the upper end counts a reading exactly on the edge as
    // in view.
    const int end = pyramid.lowerBound(std::nextafter(range.upper, INFINITY), at);
    QVector<QPointF> line;
    // The readings just outside the view, so that the line runs to the edges.
    if (first > 0)
        line.append(QPointF(xAxis->coordToPixel(data.at(first - 1)->key), yAxis->coordToPixel(data.at(first - 1)->value)));
    // At 800 columns, up to 200 readings are drawn one by one; 201 go through the pyramid.
    const bool sparse = (end - first) * SparsePixels <= columns;
    if (sparse) {
        for (int i = first; i < end; ++i)
            line.append(QPointF(xAxis->coordToPixel(data.at(i)->key), yAxis->coordToPixel(data.at(i)->value)));
    } else {
        const double left = std::min(xAxis->coordToPixel(range.lower), xAxis->coordToPixel(range.upper));
        for (const PlotColumn &c : pyramid.columns(range.lower, range.upper, columns, at)) {
            const double px = left + c.column + 0.5;
            // Passing through first, low, high and last draws the column's full extent and still
            // joins its neighbours at the right heights, with at most four vertices per column.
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
        // With a reading before the view, `line` starts one point early: if `first` is 5, reading
        // 5 is line.at(1). The two readings outside the view get no dot.
        for (int i = first; i < end; ++i)
            dots.drawShape(painter, line.at(i - first + (first > 0 ? 1 : 0)));
    }
}

} // namespace trend
