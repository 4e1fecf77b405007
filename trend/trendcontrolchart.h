#pragma once
// The trend window's control chart view: the individuals and moving-range chart of the
// live readings (OL and readings without a value left out), its limits from the first 25
// readings and frozen after them, with its zones and signals (spc/controlchart.h). Shown
// below the trends when "控制图" is ticked. The readings as read: the window's zero and
// temperature correction are not applied, as in the tables. At most MaxReadings are
// charted; later ones are counted, not drawn.

#include "spc/controlchart.h"

#include <QWidget>

class ControlChartView;
class QLabel;

class TrendControlChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxReadings = 20000;

    explicit TrendControlChart(QWidget *parent = nullptr);

    void addReading(double ohms);
    void clear();
    const spc::Chart &chart() const;
    void retranslate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QVector<spc::Result> readings;
    qint64 beyond = 0; // readings after MaxReadings
    bool stale = true;
    ControlChartView *view = nullptr;
    QLabel *figures = nullptr;
};
