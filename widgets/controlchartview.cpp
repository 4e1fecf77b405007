/*
 * Shows a control chart in a widget. The setters store what they are given and call update(),
 * which only schedules painting; paintEvent later hands the stored values to spcchart::paint with
 * translated labels.
 */
#include "widgets/controlchartview.h"

#include "spcchart/controlchartpainter.h"

#include <QPainter>

ControlChartView::ControlChartView(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(60);
}

void ControlChartView::setChart(const spc::Chart &chart, const QString &title)
{
    current = chart;
    heading = title;
    update();
}

void ControlChartView::setLastResults(int count)
{
    lastResults = count;
    update();
}

void ControlChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The size given to the painter follows the widget's font, at 0.8 of its line height.
    const double text = fontMetrics().height() * 0.8;
    QRectF area = rect();
    if (!heading.isEmpty()) {
        painter.setPen(palette().windowText().color());
        painter.drawText(area.adjusted(4, 0, -4, 0), Qt::AlignTop | Qt::AlignLeft, heading);
        // The heading's line is taken off the chart's area so the two do not overlap.
        area.setTop(area.top() + fontMetrics().height());
    }
    spcchart::Texts texts;
    texts.baseline = tr("基线");
    texts.collecting = tr("基线收集中：%1/%2");
    texts.noSpread = tr("基线的结果全都相同：没有 σ");
    texts.movingRange = QStringLiteral("MR");
    spcchart::paint(painter, area, current, texts, text, lastResults);
}
