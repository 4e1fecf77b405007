#pragma once
// The trend plot's own pieces, beside QCustomPlot's: the colours of its readings, the
// tick labels of its axes in the instrument's units, and the two items that draw the
// reading line and the OL marks at a cost that does not grow with the session.

#include "trend/minmaxpyramid.h"

#include <qcustomplot.h>

#include <vector>

namespace trend {

const QColor ValueColour(30, 90, 170);
const QColor FailColour(220, 20, 20);
const QColor OverloadColour(230, 110, 0);
const QColor BandColour(40, 160, 60);

// Width 0: cosmetic one-pixel pens, which the raster engine draws directly instead of
// stroking an outline, many times faster for a line of thousands of vertices.
QPen thinPen(const QColor &colour);
QCPScatterStyle valueDots();

// Tick labels of the ohms axis: one SI prefix for the whole axis, as many decimals as
// the tick step needs ("12.30mΩ", "12.35mΩ", ...).
class OhmsTicker : public QCPAxisTicker
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override;
};

// Tick labels of the time axis: hh:mm:ss, with the decimals of a second that the ticks
// need (a tick at 47.5 s reads :47.5, not :47), at most milliseconds.
class TimeTicker : public QCPAxisTickerDateTime
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override;
};

// Tick labels of the logarithmic ohms axis: each decade with its own prefix ("1mΩ",
// "10mΩ", "1Ω").
class LogOhmsTicker : public QCPAxisTickerLog
{
protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override;
};

// The OL marks: a small triangle at the top edge of the plot for every pixel column that
// holds at least one OL reading. One item drawing one batch of rectangles: thousands of OL
// among a million readings cost a binary search and one pass over the OL in view, and at
// most one mark per column, however many OL it stands for. `xs` (sorted) stays the
// caller's.
class OverloadMarks : public QCPAbstractItem
{
public:
    OverloadMarks(QCustomPlot *plot, const std::vector<double> &xs);
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override;

private:
    const std::vector<double> &xs;
};

// The line of the readings with a value: drawn from the pyramid's pixel columns (first,
// lowest, highest and last reading of each), so that a replot costs about the same at
// ten million readings as at a hundred thousand. While the readings in view can be told
// apart (at most one per `SparsePixels` pixels) each is drawn, with its dot. The graph
// holds the data; the pyramid is rebuilt from it before drawing while `stale` is set.
// The line breaks where the probes were in the air: a straight ramp over an OL gap would
// show readings that were never taken. Each point of the line covers the readings from
// `first` to `last` x (one reading, or a pixel column of them); the line breaks before a
// point when an OL reading lies strictly between the previous point's last x and its
// first x. `overloads` in order of x. Returns where each run of the line begins (0 first).
struct LineSpan {
    double first = 0;
    double last = 0;
};
std::vector<int> lineRuns(const std::vector<LineSpan> &spans, const std::vector<double> &overloads);

// The line, broken at OL gaps (lineRuns).
class ValueLine : public QCPAbstractItem
{
public:
    ValueLine(QCustomPlot *plot, QCPGraph *graph, MinMaxPyramid &pyramid, bool &stale,
              const std::vector<double> &overloadXs);
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

    static constexpr int SparsePixels = 4;

protected:
    void draw(QCPPainter *painter) override;

private:
    QCPGraph *graph;
    MinMaxPyramid &pyramid;
    bool &stale;
    const std::vector<double> &overloadXs;
};

} // namespace trend
