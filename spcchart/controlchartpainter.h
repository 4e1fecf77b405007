#pragma once
// The picture of a control chart, one painter for the screen and the PDF report: the
// individuals chart of a point (its results joined by a line, the centre line, UCL and
// LCL, the zones at 1 and 2 sigma, the baseline marked) and, below it, the moving-range
// chart with its UCL. The results that make a signal are drawn amber. QtGui only.

#include "spc/controlchart.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace spcchart {

// The colours of the zones and marks, the same on the screen and on paper.
QColor zoneColour(int sigma);         // 1, 2, 3: inside 1 sigma, 1 to 2, 2 to 3
QColor signalColour();                // amber
QColor limitColour();

struct Texts {
    QString baseline;   // "基线"
    QString collecting; // "基线收集中：%1/%2"
    QString noSpread;   // shown when the baseline has no spread
    QString movingRange; // "MR"
};

// Paints `chart` into `area` (the individuals chart above, the MR chart in the lower
// quarter), in the painter's units; `fontPixels` is the label size in those units.
// At most `lastResults` of the newest results are drawn (0: all).
void paint(QPainter &painter, const QRectF &area, const spc::Chart &chart, const Texts &texts, double fontPixels,
           int lastResults = 0);

} // namespace spcchart
