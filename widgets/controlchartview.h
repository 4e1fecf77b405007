#pragma once
// A control chart on the screen (spcchart/controlchartpainter.h paints it): the
// inspection window's chart of the point being touched and the trend window's control
// chart view.

#include "spc/controlchart.h"

#include <QWidget>

class ControlChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ControlChartView(QWidget *parent = nullptr);

    void setChart(const spc::Chart &chart, const QString &title = QString());
    const spc::Chart &chart() const { return current; }
    QString title() const { return heading; }
    // At most this many of the newest results are drawn (0: all).
    void setLastResults(int count);

    QSize sizeHint() const override { return QSize(600, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    spc::Chart current;
    QString heading;
    int lastResults = 0;
};
