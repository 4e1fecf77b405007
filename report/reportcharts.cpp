/*
 * Draws the report's two charts onto the shared painter: a histogram of values, and the values
 * against their result numbers. Both first find the range of the values and the limits, build a
 * value axis from it, map values to the page through small lambdas and then draw in layers from
 * the grid upwards. Where there is nothing to plot, or the range overflows, a short message takes
 * the chart's place. The histogram comes in a large form and in a small captioned one, which
 * differ in fonts and in where the limit labels go.
 */
#include "report/reportpainter.h"

#include <QFontMetricsF>

#include "trend/trendstats.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace report {

using namespace page;

namespace {

// Ticks at 1, 2 or 5 times a power of ten, about `target` of them over [from, to].
double niceStep(double span, int target)
{
    // The span must be positive, as its logarithm is taken. A span of 0.011 with a target of 6
    // gives 0.00183, a factor of 1.83 and so a step of 0.002.
    const double raw = span / target;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

// The multiples of `step` within the range. Each is computed as k times the step, since adding the
// step again and again would pile up rounding errors.
std::vector<double> ticks(double from, double to, double step)
{
    std::vector<double> list;
    // Written as negations so that NaN is refused too; the cap of 1000 keeps a tiny step from
    // filling the list without end.
    if (!(step > 0) || !std::isfinite(step) || !((to - from) / step < 1000))
        return list;
    // The slack on both ends keeps a tick that rounding pushed just outside: a quotient of
    // 3.0000000001 still starts at 3.
    for (double k = std::ceil(from / step - 1e-9); k * step <= to + step * 1e-9; k += 1)
        list.push_back(k * step);
    return list;
}

// The value axis of both charts: the values and the limits, a little room on both sides.
struct ValueAxis {
    double from = 0;
    double to = 1;
    double step = 0.2;
    // One prefix and one last digit serve every label, so that the ticks of an axis read in the
    // same unit.
    int prefix = 0;
    int lastDigit = 0;

    // Equal ends are widened first, as the charts divide by the span. A lone 0.012 becomes 0.01188
    // to 0.01212, and with the padding 0.011868 to 0.012132; a target of 6 then gives a step of
    // 0.00005 and a last digit of -5.
    ValueAxis(double lo, double hi, int target)
    {
        if (!(hi > lo)) {
            const double half = lo == 0 ? 1e-3 : std::fabs(lo) * 0.01;
            lo -= half;
            hi += half;
        }
        const double pad = (hi - lo) * 0.05;
        from = lo - pad;
        to = hi + pad;
        step = niceStep(to - from, target);
        prefix = trend::prefixExponent(std::max(std::fabs(from), std::fabs(to)));
        // The small addition guards against a logarithm that comes out just under a whole number,
        // which would floor to one digit too many.
        lastDigit = int(std::floor(std::log10(step) + 1e-9));
    }
    QString label(double v) const { return trend::formatOhmsWithPrefix(v, prefix, lastDigit); }
};

} // namespace

// The large form over the whole file. The empty caption is what selects it.
void ReportPainter::histogram(const QRectF &area)
{
    std::vector<double> values;
    for (const Result &r : file.results)
        if (r.verdict != Outcome::Unstable && !std::isnan(r.ohms))
            values.push_back(r.ohms);
    histogramOf(area, values, summary.lowOhms, summary.highOhms, summary.resolution, QString());
}

// A caption selects the small form. A limit that is not finite is left out of both the range and
// the drawing.
void ReportPainter::histogramOf(const QRectF &area, const std::vector<double> &values, double low, double high,
                                int resolution, const QString &caption)
{
    const bool small = !caption.isEmpty();
    QRectF plot = area.adjusted(14 * Mm, (small ? 10 : 8) * Mm, -4 * Mm, -10 * Mm);
    if (small) {
        p.setFont(font(9, true));
        p.drawText(QRectF(area.left(), area.top(), area.width(), 4.5 * Mm), Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
    p.setFont(font(small ? 7 : 8));
    // This return has to come before the search for the smallest value, which would otherwise
    // dereference the end of an empty list.
    if (values.empty()) {
        p.drawText(area, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    // A thousandth of the value wide when the values are all alike.
    const double smallest = *std::min_element(values.begin(), values.end());
    const trend::Histogram bars = trend::histogram(values, std::max(std::fabs(smallest) * 1e-3, 1e-9));
    const int bins = int(bars.counts.size());
    const double binFrom = bars.from;
    const double binWidth = bars.width;
    const std::vector<int> &counts = bars.counts;
    const int highest = *std::max_element(counts.begin(), counts.end());

    // The range takes in the limits as well as the bars, so a limit far from the values still lies
    // on the plot.
    double lo = binFrom;
    double hi = binFrom + bins * binWidth;
    for (double limit : {low, high})
        if (std::isfinite(limit)) {
            lo = std::min(lo, limit);
            hi = std::max(hi, limit);
        }
    const ValueAxis axis(lo, hi, 6);
    if (!std::isfinite(axis.to - axis.from)) { // values near the ends of the double range
        p.drawText(area, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const auto xOf = [&](double v) { return plot.left() + (v - axis.from) / (axis.to - axis.from) * plot.width(); };

    // The limits' labels, each whole ("High 12.400mΩ", as the table gives it). On the
    // first page centred above the line. In small multiples the low limit's label ends at
    // its line and the high one's starts there, so that two close limits do not print
    // over each other; a label without room on that side (a limit near the plot's edge)
    // goes to the other side of its line; and when the two would still meet, the low
    // limit's label moves up a row of its own, the plot giving up that room.
    const struct {
        double value;
        const char *name;
    } limits[] = {{low, QT_TRANSLATE_NOOP("Report", "下限")}, {high, QT_TRANSLATE_NOOP("Report", "上限")}};
    struct Label {
        QString text;
        double left = 0, width = 0;
        int flags = Qt::AlignCenter;
    } labels[2];
    // Measured on the painter's own device, with the font set above, so that the widths are in the
    // units of the drawing.
    const QFontMetricsF metrics(p.font(), p.device());
    const double gap = 1 * Mm;
    for (int i = 0; i < 2; ++i) {
        if (!std::isfinite(limits[i].value))
            continue;
        Label &label = labels[i];
        label.text = tx(limits[i].name) + QLatin1Char(' ') + ohms(limits[i].value, resolution);
        const double x = xOf(limits[i].value);
        if (!small) {
            label.left = x - 20 * Mm;
            label.width = 40 * Mm;
            continue;
        }
        label.width = metrics.horizontalAdvance(label.text) + 0.5 * Mm;
        const double roomBefore = x - gap - area.left();
        const double roomAfter = area.right() - x - gap;
        bool before = i == 0;
        // The preferred side is kept if the label fits there. Otherwise the other side is taken if
        // it fits, and failing that the roomier one. A low label 20 mm wide with 12 mm before its
        // line and 60 mm after it moves to the right.
        if (label.width > (before ? roomBefore : roomAfter))
            before = label.width <= (before ? roomAfter : roomBefore) ? !before : roomBefore > roomAfter;
        label.left = before ? x - gap - label.width : x + gap;
        label.flags = (before ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextDontClip;
    }
    // The labels meet when each starts before the other ends, counting the gap. Spans of 30 to 50
    // and 52 to 70 mm with a gap of 1 mm stay on one row.
    const bool twoRows = small && !labels[0].text.isEmpty() && !labels[1].text.isEmpty()
                         && labels[0].left < labels[1].left + labels[1].width + gap
                         && labels[1].left < labels[0].left + labels[0].width + gap;
    if (twoRows)
        plot.setTop(plot.top() + 4.5 * Mm);
    // Counts are whole, so the step is at least 1: a highest bar of 3 would otherwise give 0.5.
    // For 23 the step is 5 and the axis ends at 25. Lowering the plot's top above left the x
    // positions of the labels valid.
    const double countStep = std::max(1.0, niceStep(std::max(1, highest), 5));
    const double countTop = std::ceil(highest / countStep) * countStep;
    const auto yOf = [&](double c) { return plot.bottom() - c / countTop * plot.height(); };

    p.setPen(QPen(GridColour, 0.2 * Mm));
    for (double c = 0; c <= countTop + 1e-9; c += countStep) {
        p.drawLine(QPointF(plot.left(), yOf(c)), QPointF(plot.right(), yOf(c)));
        // Text takes the pen's colour, hence the switch to black and back to the grid colour on
        // each round.
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yOf(c) - 2.5 * Mm, 12 * Mm, 5 * Mm), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(c, 'f', 0));
        p.setPen(QPen(GridColour, 0.2 * Mm));
    }
    p.setPen(QPen(Qt::white, 0.15 * Mm));
    p.setBrush(BarColour);
    for (int i = 0; i < bins; ++i) {
        // An empty bin would still get the outline of a rectangle without height.
        if (counts[std::size_t(i)] == 0)
            continue;
        const double left = xOf(binFrom + i * binWidth);
        const double right = xOf(binFrom + (i + 1) * binWidth);
        p.drawRect(QRectF(QPointF(left, yOf(counts[std::size_t(i)])), QPointF(right, plot.bottom())));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.25 * Mm));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // Every tick marked; labelled every `every`-th, on the multiples of that many steps,
    // so that no two labels run into each other on a narrow plot.
    const std::vector<double> valueTicks = ticks(axis.from, axis.to, axis.step);
    double widest = 0;
    for (double t : valueTicks)
        widest = std::max(widest, metrics.horizontalAdvance(axis.label(t)));
    const double spacing = axis.step / (axis.to - axis.from) * plot.width();
    // With labels 12 mm wide, 1.5 mm between them and ticks 5 mm apart this gives 3, so every
    // third tick is labelled.
    const long long every = spacing > 0 ? std::max(1LL, (long long)std::ceil((widest + 1.5 * Mm) / spacing)) : 1;
    for (double t : valueTicks) {
        const double x = xOf(t);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 1 * Mm));
        // Rounded, because the quotient can come out just below a whole number and truncation
        // would then pick the wrong tick.
        const long long k = std::llround(t / axis.step);
        if ((k % every + every) % every == 0)
            p.drawText(QRectF(x - 15 * Mm, plot.bottom() + 1.5 * Mm, 30 * Mm, 5 * Mm), Qt::AlignCenter, axis.label(t));
    }
    // An empty text means the limit was not finite, so no position is computed from such a value.
    for (int i = 0; i < 2; ++i) {
        if (labels[i].text.isEmpty())
            continue;
        const double x = xOf(limits[i].value);
        p.setPen(QPen(FailColour, 0.35 * Mm, Qt::DashLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // The row just above the plot; the low label the row above that one when there
        // are two.
        const double top = !small ? plot.top() - 6 * Mm : plot.top() - (twoRows && i == 0 ? 9.5 : 5) * Mm;
        p.drawText(QRectF(labels[i].left, top, labels[i].width, (small ? 4.5 : 5) * Mm), labels[i].flags, labels[i].text);
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(plot.left(), area.bottom() - 4 * Mm, plot.width(), 4 * Mm), Qt::AlignRight | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "%1 个值，%2 组（Freedman-Diaconis）")).arg(values.size()).arg(bins));
}

// The horizontal axis is the result's number, not its place in the list, so missing numbers show
// as gaps. Unlike the histogram, this chart also plots an UNSTABLE result that has a value.
void ReportPainter::numberChart(const QRectF &area)
{
    const QVector<Result> &results = file.results;
    p.setFont(font(11, true));
    p.drawText(QRectF(area.left(), area.top(), area.width(), 6 * Mm), Qt::AlignLeft | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "结果与编号")));
    const QRectF plot = area.adjusted(16 * Mm, 10 * Mm, -4 * Mm, -9 * Mm);
    p.setFont(font(8));
    // NaN means nothing seen yet, which is why the first value is assigned and not compared.
    double lo = NAN, hi = NAN;
    qint64 firstNumber = 0, lastNumber = 0;
    for (const Result &r : results) {
        // Zero means no number seen yet; a plain minimum starting from it would stay at 0.
        firstNumber = firstNumber == 0 ? r.number : std::min(firstNumber, r.number);
        lastNumber = std::max(lastNumber, r.number);
        if (!std::isnan(r.ohms)) {
            lo = std::isnan(lo) ? r.ohms : std::min(lo, r.ohms);
            hi = std::isnan(hi) ? r.ohms : std::max(hi, r.ohms);
        }
    }
    for (double limit : {summary.lowOhms, summary.highOhms})
        if (std::isfinite(limit)) {
            lo = std::isnan(lo) ? limit : std::min(lo, limit);
            hi = std::isnan(hi) ? limit : std::max(hi, limit);
        }
    // `lo` is still NaN only when there is neither a value nor a limit. With limits alone the
    // chart is drawn, and OL results still get their marks.
    if (results.isEmpty() || std::isnan(lo)) {
        p.drawText(plot, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const ValueAxis axis(lo, hi, 5);
    if (!std::isfinite(axis.to - axis.from)) {
        p.drawText(plot, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    // Half a number on either side keeps the outer dots off the frame and makes the span at least
    // 1, so a single result does not divide by zero.
    const double nFrom = firstNumber - 0.5;
    const double nTo = lastNumber + 0.5;
    const auto xOf = [&](double n) { return plot.left() + (n - nFrom) / (nTo - nFrom) * plot.width(); };
    const auto yOf = [&](double v) { return plot.bottom() - (v - axis.from) / (axis.to - axis.from) * plot.height(); };

    for (double t : ticks(axis.from, axis.to, axis.step)) {
        p.setPen(QPen(GridColour, 0.2 * Mm));
        p.drawLine(QPointF(plot.left(), yOf(t)), QPointF(plot.right(), yOf(t)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yOf(t) - 2.5 * Mm, 15 * Mm, 5 * Mm), Qt::AlignRight | Qt::AlignVCenter,
                   axis.label(t));
    }
    p.setPen(QPen(Qt::black, 0.25 * Mm));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // Numbers are whole, so the step is at least 1. Numbers 1 to 40 span 40, which gives a step of
    // 5 and ticks at 5, 10 and so on up to 40.
    const double numberStep = std::max(1.0, niceStep(std::max(1.0, nTo - nFrom), 8));
    for (double t : ticks(std::max(1.0, nFrom), nTo, numberStep)) {
        const double x = xOf(t);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 1 * Mm));
        p.drawText(QRectF(x - 10 * Mm, plot.bottom() + 1.5 * Mm, 20 * Mm, 5 * Mm), Qt::AlignCenter,
                   QString::number(t, 'f', 0));
    }
    p.drawText(QRectF(plot.left(), area.bottom() - 3 * Mm, plot.width(), 3 * Mm), Qt::AlignCenter,
               tx(QT_TRANSLATE_NOOP("Report", "编号")));
    for (double limit : {summary.lowOhms, summary.highOhms})
        if (std::isfinite(limit)) {
            p.setPen(QPen(FailColour, 0.3 * Mm, Qt::DashLine));
            p.drawLine(QPointF(plot.left(), yOf(limit)), QPointF(plot.right(), yOf(limit)));
        }
    // One dot per result with a value, OL as a triangle on the top edge.
    const double r = std::clamp(plot.width() / (nTo - nFrom) * 0.3, 0.25 * Mm, 0.9 * Mm);
    p.setPen(Qt::NoPen);
    for (const Result &result : results) {
        // The order counts: conditional verdicts are caught before the last branch, which would
        // show a conditional fail in the colour of a plain one.
        const QColor colour = result.verdict == Outcome::Pass       ? PassColour
                              : judgement::isConditional(result.verdict) ? ConditionalColour
                              : result.verdict == Outcome::Unstable ? UnstableColour
                              : result.verdict == Outcome::NotJudged ? BarColour
                                                                     : FailColour;
        p.setBrush(colour);
        const double x = xOf(result.number);
        if (std::isnan(result.ohms)) {
            // A row without a value has no height to be drawn at; only OL has an agreed place, so
            // others are passed over.
            if (result.reading != QLatin1String("OL"))
                continue;
            QPainterPath mark;
            // The tip touches the plot's top edge and the body lies above it, where it covers no
            // dots.
            mark.moveTo(x, plot.top());
            mark.lineTo(x - r * 1.2, plot.top() - r * 2);
            mark.lineTo(x + r * 1.2, plot.top() - r * 2);
            mark.closeSubpath();
            p.drawPath(mark);
        } else {
            p.drawEllipse(QPointF(x, yOf(result.ohms)), r, r);
        }
    }
    // The painter is shared, and without a pen later lines would not appear.
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
}

} // namespace report
