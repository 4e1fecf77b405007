#pragma once
// The windows beside the main window (trend, inspection) open beside it the first time,
// fitted to the screen, and where the user left them afterwards.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

enum class BesideHeight {
    Own,        // the window keeps its height
    MatchOther, // as tall as the other window (or as its own layout needs, if taller)
};

// Shows, raises and activates `window`; the first time (`placed` false) it is placed
// beside `other` (besideGeometry) and `placed` is set.
void showBeside(QWidget *window, QWidget *other, bool &placed, BesideHeight height = BesideHeight::Own);

// Where a window of size `wanted` (at least `minimum`; `decoration`: what its frame adds
// around it) goes beside a window whose frame is `other`, on a screen whose free area is
// `area`: no larger than the area allows (never below its minimum), to the right of
// `other` when it fits there, else to its left, else as far right as the area allows;
// its top level with `other`'s, moved up as far as needed to end inside the area. The
// window's own geometry (inside its frame).
QRect besideGeometry(const QRect &area, const QRect &other, QSize wanted, const QSize &minimum,
                     const QMargins &decoration);
