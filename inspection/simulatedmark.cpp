/*
 * Builds a styled label owned by the parent given; the caller still has to place it.
 */
#include "inspection/simulatedmark.h"

#include <QLabel>

QLabel *simulatedMark(QWidget *parent)
{
    auto *mark = new QLabel(QStringLiteral(" SIMULATED INSTRUMENT · 模拟仪器 "), parent);
    mark->setObjectName(QStringLiteral("simulatedMark"));
    mark->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgb(200, 60, 0); font-weight: bold; }"));
    return mark;
}
