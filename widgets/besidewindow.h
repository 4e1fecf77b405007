#pragma once
// The windows beside the main window (trend, inspection) open to its right the first
// time, as far right as the screen allows, and where the user left them afterwards.

class QWidget;

enum class BesideHeight {
    Own,        // the window keeps its height
    MatchOther, // as tall as the other window (or as its own layout needs, if taller)
};

// Shows, raises and activates `window`; the first time (`placed` false) it is moved to the
// right of `other` and `placed` is set.
void showBeside(QWidget *window, QWidget *other, bool &placed, BesideHeight height = BesideHeight::Own);
