#pragma once
// The test plan part of the inspection window: the plan to test parts under
// (planCombo: "No plan" and every plan of the plans folder by name), the plan's points
// with their limits and state (pointsView), the point to touch now named large
// ("Touch J2 — 2 of 12"), the temperature of the parts (temperatureEdit, shown for a
// plan that corrects for it), and the buttons that capture the last point again
// (redoPointBtn) or end the part INCOMPLETE (abortPartBtn). It shows the plans and the
// part sequence of the window's controller (inspection/inspectioncontroller.h) and
// passes on the choice and the buttons. With "No plan" the panel is idle and the window
// works as without it.

#include "plan/partsequence.h"

#include <QWidget>

class InspectionController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// A limit or zero with the prefix that suits it and at most six significant digits
// ("11.9mΩ", "11.858mΩ"); empty for no zero.
QString limitText(double ohms);

class PlanPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PlanPanel(InspectionController *controller, QWidget *parent = nullptr);

    // Why the controller did not start a part, as the status line says it.
    QString refusalText(plans::PartSequence::StartError error) const;

    // The point to touch, as the window's status line says it ("Touch J2 — 2 of 12").
    QString touchText() const;

    // The temperature as typed (°C), for the window to remember.
    QString temperatureText() const;
    void setTemperatureText(const QString &text);

signals:
    // The buttons: the last point is to be captured again (the controller has rearmed
    // its capture); the part is to be ended.
    void redoRequested();
    void abortRequested();
    // The temperature was typed (the field left, or Return).
    void temperatureEdited();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showPlans();
    void showChoice();
    void showPoints();

    InspectionController *controller;
    QLabel *planLabel = nullptr;
    QComboBox *planCombo = nullptr;
    QLabel *planErrorsLabel = nullptr;
    QLabel *temperatureLabel = nullptr;
    QLineEdit *temperatureEdit = nullptr;
    QLabel *touchLabel = nullptr;
    QTableView *pointsView = nullptr;
    QStandardItemModel *points = nullptr;
    QPushButton *redoButton = nullptr;
    QPushButton *abortButton = nullptr;
};
