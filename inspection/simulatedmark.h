#pragma once
// The mark of a window whose readings come from the simulated instrument, so nobody
// takes its numbers for a measurement: white on orange, "SIMULATED INSTRUMENT · 模拟仪器"
// in both languages at once (object name "simulatedMark"). The main window carries it
// in its status bar, the inspection window above its fields.

class QLabel;
class QWidget;

QLabel *simulatedMark(QWidget *parent);
