/*
 * Keeps the readings of the session in a list and turns them into a control chart and a line of
 * text above it. addReading stores a value and marks the chart stale; refresh evaluates the whole
 * list again with default settings, hands the result to the view and rewrites the text. While the
 * widget is hidden that work is put off until showEvent finds the stale flag set.
 */
#include "trend/trendcontrolchart.h"

#include "widgets/controlchartview.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

TrendControlChart::TrendControlChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trendControlChart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    figures = new QLabel(this);
    figures->setObjectName(QStringLiteral("trendControlFigures"));
    layout->addWidget(figures);
    view = new ControlChartView(this);
    view->setObjectName(QStringLiteral("trendControlChartView"));
    view->setLastResults(200);
    view->setMinimumHeight(220);
    layout->addWidget(view, 1);
    // Last, because it runs refresh, which writes to both figures and view.
    retranslate();
}

void TrendControlChart::addReading(double ohms)
{
    if (!std::isfinite(ohms))
        return;
    if (readings.size() >= MaxReadings) {
        ++beyond;
        return;
    }
    // Numbered from 1 among the readings kept: after 10, infinity and 12, the 12 is number 2.
    readings << spc::Result{readings.size() + 1, QString(), ohms};
    stale = true;
    if (isVisible())
        refresh();
}

void TrendControlChart::clear()
{
    readings.clear();
    beyond = 0;
    stale = true;
    // Run even while hidden, so that chart() does not go on returning the old readings' chart.
    refresh();
}

const spc::Chart &TrendControlChart::chart() const
{
    // While the widget is hidden this is the chart of the last refresh, and may lack readings
    // added since.
    return view->chart();
}

void TrendControlChart::showEvent(QShowEvent *event)
{
    if (stale)
        refresh();
    QWidget::showEvent(event);
}

void TrendControlChart::refresh()
{
    stale = false;
    const spc::Chart chart = spc::evaluate(readings, spc::Settings());
    view->setChart(chart);
    const spc::Limits &l = chart.limits;
    QString text;
    switch (chart.state) {
    case spc::Chart::State::Collecting:
        text = tr("控制图：基线收集中，%1/%2 个读数").arg(readings.size()).arg(chart.settings.baseline.count);
        break;
    case spc::Chart::State::NoSpread:
        text = tr("控制图：基线的读数全都相同：没有 σ");
        break;
    case spc::Chart::State::Ready:
        text = tr("控制图：%1 个读数；中心线 %2 Ω，UCL %3 Ω，LCL %4 Ω（基线为前 %5 个读数）；%6 个信号")
                       .arg(readings.size())
                       .arg(QString::number(l.centre, 'g', 7), QString::number(l.ucl, 'g', 7),
                            QString::number(l.lcl, 'g', 7))
                       .arg(l.baselineCount)
                       .arg(chart.signalList.size());
        if (!chart.signalList.isEmpty())
            text += QStringLiteral("；") + tr("最新：%1（第 %2 个读数）")
                                                  .arg(spc::ruleText(chart.signalList.last().rule))
                                                  .arg(chart.signalList.last().number());
        break;
    }
    if (beyond > 0)
        text += QStringLiteral("；") + tr("另有 %1 个读数未画入").arg(beyond);
    figures->setText(text);
}

void TrendControlChart::retranslate()
{
    refresh();
}
