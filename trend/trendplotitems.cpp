/*
 * Turns tick values into ohm and time labels and paints the reading line and the OL marks as plot
 * items. The linear ohms and time labels settle their precision over the whole tick vector, while
 * logarithmic labels take each tick alone. Both items hold references to data owned elsewhere and
 * work out their shapes afresh at each draw, limited to the visible x range. The line is collected
 * as points with matching x spans, which lineRuns cuts at OL gaps before the polylines are
 * painted.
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
    const double step = ticks.size() > 1 ? std::fabs(ticks[1] - ticks[0]) : 0.0;
    double largest = 0;
    for (double t : ticks)
        largest = std::max(largest, std::fabs(t));
    const int prefix = prefixExponent(largest > 0 ? largest : step);
    int lastDigit = prefix;
    if (step > 0) {
        // A step of 0.05 gives digit -2 and a whole 5, so -2 stays; a step of 0.0025 gives -3 with
        // 2.5 left over, so the check below moves it to -4. The 1e-9 keeps an exact power of ten
        // whose logarithm lands a hair low from slipping to the next digit.
        lastDigit = int(std::floor(std::log10(step) + 1e-9));
        const double digits = step / std::pow(10.0, lastDigit);
        if (std::fabs(digits - std::round(digits)) > 1e-6) // 2.5 × 10^k needs one more
            --lastDigit;
    }
    // A tick meant as zero can carry a rounding residue; anything under a billionth of the step is
    // shown as plain 0.
    for (double t : ticks)
        labels << formatOhmsWithPrefix(std::fabs(t) < step * 1e-9 ? 0.0 : t, prefix, lastDigit);
    return labels;
}

QVector<QString> TimeTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int)
{
    int decimals = 0;
    const auto whole = [](double t, int d) {
        const double scaled = t * std::pow(10.0, d);
        return std::fabs(scaled - std::round(scaled)) < 1e-3;
    };
    // The count only grows from tick to tick, so the neediest tick decides for all labels: 47.0
    // and 47.5 both get one decimal.
    for (double t : ticks)
        while (decimals < 3 && !whole(t, decimals))
            ++decimals;
    QVector<QString> labels;
    for (double t : ticks) {
        const qint64 ms = std::llround(t * 1000.0);
        QString label = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss"));
        // The double modulo keeps the milliseconds in 0..999 for times before the epoch too.
        // Padding to three digits comes before the cut, so 50 ms at one decimal reads .0 and not
        // .5.
        if (decimals > 0)
            label += QLatin1Char('.') + QString::number(((ms % 1000) + 1000) % 1000).rightJustified(3, QLatin1Char('0')).left(decimals);
        labels << label;
    }
    return labels;
}

QVector<QString> LogOhmsTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int)
{
    QVector<QString> labels;
    // The last digit is the tick's own leading decade: 0.02 gives -2. A tick at or below zero has
    // no logarithm and stays unlabelled.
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
            for (int row = 0; row < 4; ++row) {
                const double half = 4.5 - row * 1.1;
                bars.append(QRectF(column - half, top + row * 2, 2 * half, 2));
            }
        }
        // Column 100 ends at pixel 100.5, or at 99.5 on a reversed axis, where larger x lies
        // further left.
        const double nextColumn = axis->pixelToCoord(reversed ? column - 0.5 : column + 0.5);
        const auto next = std::upper_bound(it, end, nextColumn);
        // Rounding can put the edge at or before the current OL, and the search then returns the
        // same place; stepping by one keeps the loop moving, and `lastColumn` prevents a second
        // mark.
        it = next == it ? it + 1 : next;
    }
    if (bars.isEmpty())
        return;
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(OverloadColour);
    painter->drawRects(bars);
}

std::vector<int> lineRuns(const std::vector<LineSpan> &spans, const std::vector<double> &overloads)
{
    std::vector<int> runs;
    if (spans.empty())
        return runs;
    runs.push_back(0);
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // Finds the first OL past the previous point and breaks only if it comes before the next
        // one: points at 1 and 3 with an OL at 2 give runs 0 and 1. An OL inside a column's own
        // span breaks nothing.
        const auto ol = std::upper_bound(overloads.begin(), overloads.end(), spans[i - 1].last);
        if (ol != overloads.end() && *ol < spans[i].first)
            runs.push_back(int(i));
    }
    return runs;
}

// The pyramid, the flag and the OL list are held by reference, so they must outlive the item;
// draw() also writes to the first two.
ValueLine::ValueLine(QCustomPlot *plot, QCPGraph *graph, MinMaxPyramid &pyramid, bool &stale,
                     const std::vector<double> &overloadXs)
    : QCPAbstractItem(plot)
    , graph(graph)
    , pyramid(pyramid)
    , stale(stale)
    , overloadXs(overloadXs)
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
    // The upper bound is raised by the smallest possible step so that a reading exactly on the
    // right edge still counts as in view.
    const int end = pyramid.lowerBound(std::nextafter(range.upper, INFINITY), at);
    QVector<QPointF> line;
    std::vector<LineSpan> spans; // the readings each point of `line` stands for
    const auto reading = [&](int i) {
        const double x = data.at(i)->key;
        line.append(QPointF(xAxis->coordToPixel(x), yAxis->coordToPixel(data.at(i)->value)));
        spans.push_back({x, x});
    };
    // The readings just outside the view, so that the line runs to the edges.
    if (first > 0)
        reading(first - 1);
    // On a plot 800 pixels wide, up to 200 readings are drawn singly; from 201 on, pixel columns
    // take over.
    const bool sparse = (end - first) * SparsePixels <= columns;
    if (sparse) {
        for (int i = first; i < end; ++i)
            reading(i);
    } else {
        const double left = std::min(xAxis->coordToPixel(range.lower), xAxis->coordToPixel(range.upper));
        for (const PlotColumn &c : pyramid.columns(range.lower, range.upper, columns, at)) {
            const double px = left + c.column + 0.5;
            // The column's readings lie between its two edges.
            const double from = xAxis->pixelToCoord(left + c.column);
            const double to = xAxis->pixelToCoord(left + c.column + 1);
            const LineSpan span{std::min(from, to), std::max(from, to)};
            line.append(QPointF(px, yAxis->coordToPixel(c.first)));
            spans.push_back(span);
            // The extra points share the same pixel x, making a vertical stroke over the column's
            // full extent, and end on its last value so that the link to the next column starts
            // there. They share one span too, so no break can fall inside a column.
            if (c.count > 1) {
                for (const double y : {c.low, c.high, c.last}) {
                    line.append(QPointF(px, yAxis->coordToPixel(y)));
                    spans.push_back(span);
                }
            }
        }
    }
    if (end < pyramid.size())
        reading(end);
    // OL readings in order of x (a clock set back leaves them out of order).
    std::vector<double> sortedOverloads;
    // The sorted copy is made only when needed and lives until the end of the draw, as the pointer
    // may refer to it.
    const std::vector<double> *overloads = &overloadXs;
    if (!std::is_sorted(overloadXs.begin(), overloadXs.end())) {
        sortedOverloads = overloadXs;
        std::sort(sortedOverloads.begin(), sortedOverloads.end());
        overloads = &sortedOverloads;
    }
    std::vector<int> runs = lineRuns(spans, *overloads);
    // The closing entry ends the last run: runs 0 and 3 over five points become 0, 3, 5, drawn as
    // three points and two. This works because `line` and `spans` grow together.
    runs.push_back(line.size());
    painter->setAntialiasing(sparse);
    painter->setPen(graph->pen());
    painter->setBrush(Qt::NoBrush);
    for (std::size_t r = 0; r + 1 < runs.size(); ++r)
        painter->drawPolyline(line.constData() + runs[r], runs[r + 1] - runs[r]);
    if (sparse) {
        const QCPScatterStyle dots = graph->scatterStyle();
        dots.applyTo(painter, graph->pen());
        // When a reading before the view was added, it occupies line[0], so the dots start at
        // line[1]; the two outside readings get none.
        for (int i = first; i < end; ++i)
            dots.drawShape(painter, line.at(i - first + (first > 0 ? 1 : 0)));
    }
}

} // namespace trend
