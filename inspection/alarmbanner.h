#pragma once
// The amber banner of the inspection window: a control chart signalled. It names the
// point, the rule in words and the parts, and stays until an operator acknowledges it
// with their name (the acknowledgement goes to the results file). Hidden while every
// alarm is acknowledged.

#include "spc/alarmmonitor.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

class AlarmBanner : public QFrame
{
    Q_OBJECT

public:
    explicit AlarmBanner(QWidget *parent = nullptr);

    // The alarms not yet acknowledged, oldest first; hidden when none.
    void showAlarms(const QVector<spc::Alarm> &unacknowledged);
    QString text() const;
    void retranslate();

signals:
    // The operator acknowledged with this name (printable text, not empty).
    void acknowledgeRequested(const QString &operatorName);

private:
    void updateButton();

    QLabel *message = nullptr;
    QLabel *nameLabel = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *acknowledgeButton = nullptr;
    QVector<spc::Alarm> shown;
};
