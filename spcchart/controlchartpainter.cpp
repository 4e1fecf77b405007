/*
 * Draws an evaluated control chart with QPainter: the individuals chart above, the moving ranges
 * below. paint() first fixes the two plot rectangles, then the value range, then the mappings from
 * value and result index to pixels, which everything after it uses. From there the order is that
 * of layers, since later drawing covers earlier: zones, baseline shading, frame, limit lines,
 * results. Both plots share the horizontal mapping, so a moving range stands right below its
 * result. Limits and signals are taken from the chart as they are; nothing is judged here.
 */
#include "spcchart/controlchartpainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace spcchart {
namespace {

// The text of a value on the chart's axis: in mΩ, μΩ or Ω by its size.
QString axisText(double ohms, double step)
{
    // Zero has no size to choose a unit by, so the step chooses it instead.
    const double a = std::fabs(ohms) > 0 ? std::fabs(ohms) : std::fabs(step);
    double scale = 1;
    QString unit = QStringLiteral("Ω");
    if (a < 1e-3) {
        scale = 1e6;
        unit = QStringLiteral("μΩ");
    } else if (a < 1) {
        scale = 1e3;
        unit = QStringLiteral("mΩ");
    }
    // Enough decimals to tell apart values one step apart, plus one. For 0.012 Ω with a step of
    // 0.00002 Ω the scaled step is 0.02 mΩ, which gives 3 decimals: 12.000mΩ. A scaled step of 50
    // gives none.
    const int decimals = std::max(0, int(std::ceil(-std::log10(std::fabs(step) * scale) + 1e-9)) + 1);
    return QString::number(ohms * scale, 'f', std::min(decimals, 6)) + unit;
}

} // namespace

QColor zoneColour(int sigma)
{
    switch (sigma) {
    case 1:
        return QColor(222, 240, 222);
    case 2:
        return QColor(250, 244, 210);
    default:
        return QColor(252, 226, 210);
    }
}

QColor signalColour()
{
    return QColor(255, 176, 0);
}

QColor limitColour()
{
    return QColor(200, 40, 40);
}

void paint(QPainter &painter, const QRectF &area, const spc::Chart &chart, const Texts &texts, double fontPixels,
           int lastResults)
{
    // Font, pen, brush and render hint all change below; the restore() at the end gives the caller
    // its own back, so an early return added between them must restore too.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // QFont needs a pixel size above zero, so a tiny chart is held at 1.
    font.setPixelSize(std::max(1, int(std::lround(fontPixels))));
    painter.setFont(font);
    const double labelWidth = fontPixels * 8.5;
    // All distances scale with the font. With 10 pixels and an area of 400 x 300, the labels take
    // 85 on the left and the plot is 305 wide and about 207 high, 72 % of what the margins leave.
    const QRectF plot(area.left() + labelWidth, area.top() + fontPixels * 0.6, area.width() - labelWidth - fontPixels,
                      (area.height() - fontPixels * 1.2) * 0.72);
    // Takes the rest of the height: about 71 in the same example, ending 6 above the bottom of the
    // area.
    const QRectF mrPlot(plot.left(), plot.bottom() + fontPixels * 1.0, plot.width(),
                        area.bottom() - plot.bottom() - fontPixels * 1.6);

    const int count = chart.results.size();
    // Zero or less shows the whole series. Of 30 results with lastResults 20, first is 10; indices
    // below remain places in chart.results, as the signals need.
    const int first = lastResults > 0 ? std::max(0, count - lastResults) : 0;
    const int shown = count - first;
    const bool ready = chart.ready();
    const spc::Limits &l = chart.limits;

    // The value range: the results shown and, when there are limits, the 3 sigma lines.
    double lo = INFINITY, hi = -INFINITY;
    for (int i = first; i < count; ++i) {
        lo = std::min(lo, chart.results[i].value);
        hi = std::max(hi, chart.results[i].value);
    }
    if (ready) {
        lo = std::min(lo, l.lcl);
        hi = std::max(hi, l.ucl);
    }
    // With no results and no limits the range is still infinite; any finite range will do for an
    // empty plot.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    // Equal values would make y() divide by zero, so the range is opened around them: 0.02 becomes
    // 0.01998 to 0.02002.
    if (!(hi > lo)) {
        const double half = lo == 0 ? 1e-6 : std::fabs(lo) * 0.001;
        lo -= half;
        hi += half;
    }
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    // Pixels grow downwards, so lo lies on the bottom edge and hi on the top. The range must be
    // final before the first call, as lo and hi are captured by reference.
    const auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    // Room for the baseline (or the last results shown) before it is reached.
    const double positions =
            std::max(shown, lastResults > 0 ? lastResults
                                            : chart.settings.baseline.fixed() ? 10 : std::min(chart.settings.baseline.count, 200));
    // Each result sits in the middle of its slot. With 25 positions on a plot 500 wide a slot is
    // 20, so the first result shown is 10 from the left edge; 3 results of a 25-result baseline
    // fill only the first 3 slots.
    const auto x = [&](int i) { return plot.left() + (i - first + 0.5) / std::max(1.0, positions) * plot.width(); };

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(plot);
    if (ready) {
        // The zones, outside in: 2-3 sigma, 1-2 sigma, within 1 sigma.
        const auto band = [&](double top, double bottom, const QColor &colour) {
            const double t = std::max(plot.top(), y(top)), b = std::min(plot.bottom(), y(bottom));
            if (b > t)
                painter.fillRect(QRectF(plot.left(), t, plot.width(), b - t), colour);
        };
        // The bands overlap, each narrower one painted over the middle of the wider; in the
        // reverse order the 3 sigma band would hide the others.
        band(l.ucl, l.lcl, zoneColour(3));
        band(l.line(2), l.line(-2), zoneColour(2));
        band(l.line(1), l.line(-1), zoneColour(1));
    }
    // The baseline: the results the limits come from, marked below the axis.
    if (!l.fixed && chart.state != spc::Chart::State::Collecting && l.baselineCount > first) {
        // The edge lies half a slot past the last baseline result, between it and the first one
        // monitored. x(1) - x(0) is the width of a slot even when those two results are not shown.
        const double right = std::min(plot.right(), x(l.baselineCount - 1) + (x(1) - x(0)) / 2);
        // Nearly transparent, so the zones painted before stay visible through it.
        painter.fillRect(QRectF(plot.left(), plot.top(), right - plot.left(), plot.height()), QColor(0, 0, 0, 18));
        painter.setPen(QPen(QColor(90, 90, 90), 0, Qt::DotLine));
        painter.drawLine(QPointF(right, plot.top()), QPointF(right, plot.bottom()));
        painter.setPen(QColor(70, 70, 70));
        painter.drawText(QRectF(plot.left(), plot.top(), right - plot.left() - fontPixels * 0.3, fontPixels * 1.4),
                         Qt::AlignRight | Qt::AlignVCenter, texts.baseline);
    }
    painter.setPen(QPen(QColor(150, 150, 150), 0));
    // Without this the white brush would still be set and drawRect would paint over the zones.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // The lines and their labels.
    const double step = (hi - lo) / 6;
    // Draws a horizontal line with its label in the left column, and nothing for a value outside
    // the range. The step, a sixth of the range, only sets the decimals of the labels.
    const auto line = [&](double v, const QColor &colour, Qt::PenStyle style, const QString &label) {
        if (v < lo || v > hi)
            return;
        painter.setPen(QPen(colour, fontPixels * 0.12, style));
        painter.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        painter.setPen(colour.darker(130));
        painter.drawText(QRectF(area.left(), y(v) - fontPixels * 0.7, labelWidth - fontPixels * 0.3, fontPixels * 1.4),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    };
    if (ready) {
        line(l.ucl, limitColour(), Qt::DashLine, QStringLiteral("UCL ") + axisText(l.ucl, step));
        line(l.lcl, limitColour(), Qt::DashLine, QStringLiteral("LCL ") + axisText(l.lcl, step));
        line(l.centre, QColor(30, 110, 30), Qt::SolidLine, axisText(l.centre, step));
    } else {
        // Taking the padding off again labels the lowest and highest value of the range before it
        // was padded.
        line(hi - pad, QColor(150, 150, 150), Qt::DotLine, axisText(hi - pad, step));
        line(lo + pad, QColor(150, 150, 150), Qt::DotLine, axisText(lo + pad, step));
        // The collecting text takes two numbers, the results so far and those the baseline needs.
        // The first counts the whole series, not just the results shown.
        const QString note = chart.state == spc::Chart::State::NoSpread ? texts.noSpread
                                                                          : texts.collecting.arg(count).arg(chart.settings.baseline.count);
        // Wrapped inside the plot: a chart as narrow as the inspection window's would cut a
        // note kept on one line at its left end.
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(plot.adjusted(fontPixels, fontPixels * 0.3, -fontPixels, 0),
                         Qt::AlignTop | Qt::AlignRight | Qt::TextWordWrap, note);
    }

    // The results, joined, the ones in a signal amber.
    QSet<int> signalled;
    // A result may belong to several signals; the set marks it once. A moving-range signal marks
    // both results of its range.
    for (const spc::Signal &signal : chart.signalList)
        for (int i : signal.indices)
            signalled.insert(i);
    if (shown > 0) {
        QPainterPath path;
        path.moveTo(x(first), y(chart.results[first].value));
        for (int i = first + 1; i < count; ++i)
            path.lineTo(x(i), y(chart.results[i].value));
        painter.setPen(QPen(QColor(40, 70, 140), fontPixels * 0.1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Three tenths of a slot, held between 0.22 and 0.4 of the font size. With a font of 10
        // and a plot 305 wide, 25 positions give 3.66, while 200 would give 0.46 and are held at
        // 2.2.
        const double r = std::max(fontPixels * 0.22, std::min(fontPixels * 0.4, plot.width() / positions * 0.3));
        for (int i = first; i < count; ++i) {
            const bool mark = signalled.contains(i);
            painter.setPen(mark ? QPen(signalColour().darker(150), fontPixels * 0.08) : Qt::NoPen);
            painter.setBrush(mark ? signalColour() : QColor(40, 70, 140));
            const double rr = mark ? r * 1.5 : r;
            painter.drawEllipse(QPointF(x(i), y(chart.results[i].value)), rr, rr);
        }
    }

    // The moving-range chart.
    if (mrPlot.height() > fontPixels) {
        double mrHi = ready ? l.movingRangeUcl : 0;
        // Starts at 1 at the earliest, since the first result has no moving range (NaN). When
        // older results are hidden, the first one shown still has its range to the hidden one
        // before it.
        for (int i = std::max(first, 1); i < count; ++i)
            mrHi = std::max(mrHi, chart.movingRanges[i]);
        // 15 % of headroom above the largest range or the limit; the small fallback keeps my()
        // from dividing by zero when there is neither.
        mrHi = mrHi > 0 ? mrHi * 1.15 : 1e-6;
        const auto my = [&](double v) { return mrPlot.bottom() - v / mrHi * mrPlot.height(); };
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(mrPlot);
        painter.setPen(QPen(QColor(150, 150, 150), 0));
        // Keeps the white fill under the frame and also holds for the joined path below, which a
        // brush would fill as an area.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(mrPlot);
        if (ready) {
            painter.setPen(QPen(limitColour(), fontPixels * 0.12, Qt::DashLine));
            painter.drawLine(QPointF(mrPlot.left(), my(l.movingRangeUcl)), QPointF(mrPlot.right(), my(l.movingRangeUcl)));
            painter.setPen(limitColour().darker(130));
            painter.drawText(QRectF(area.left(), my(l.movingRangeUcl) - fontPixels * 0.7, labelWidth - fontPixels * 0.3,
                                    fontPixels * 1.4),
                             Qt::AlignRight | Qt::AlignVCenter,
                             texts.movingRange + QStringLiteral(" UCL ") + axisText(l.movingRangeUcl, mrHi / 4));
        }
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(QRectF(area.left(), mrPlot.bottom() - fontPixels * 1.4, labelWidth - fontPixels * 0.3, fontPixels * 1.4),
                         Qt::AlignRight | Qt::AlignVCenter, texts.movingRange);
        QPainterPath mr;
        bool started = false;
        for (int i = std::max(first, 1); i < count; ++i) {
            const QPointF p(x(i), my(chart.movingRanges[i]));
            if (!started)
                mr.moveTo(p);
            else
                mr.lineTo(p);
            started = true;
        }
        painter.setPen(QPen(QColor(40, 70, 140), fontPixels * 0.1));
        painter.drawPath(mr);
        for (const spc::Signal &signal : chart.signalList) {
            // Signals of the other rules are marked on the upper plot only. A signal completed
            // before the first result shown has no place here.
            if (signal.rule != spc::Rule::MR || signal.indices.last() < first)
                continue;
            // A moving range is plotted at the later of its two results, the last index of the
            // signal.
            const int i = signal.indices.last();
            painter.setPen(QPen(signalColour().darker(150), fontPixels * 0.08));
            painter.setBrush(signalColour());
            painter.drawEllipse(QPointF(x(i), my(chart.movingRanges[i])), fontPixels * 0.35, fontPixels * 0.35);
        }
    }
    painter.restore();
}

} // namespace spcchart
