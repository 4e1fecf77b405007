// The inspection window's fields passed to its controller, which checks them (limits,
// record fields, accuracy and rule, capture settings), with the refused ones marked; and
// the stored fields put back in place (loadSettings) and taken from them (saveSettings).

#include "inspection/inspectionwindow.h"
#include "inspection/inspectionwindowhelpers.h"

#include "inspection/planpanel.h"
#include "inspection/scancatcher.h"
#include "inspection/verdictpanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <utility>

using inspectionwindowhelpers::markEdit;

void InspectionWindow::loadSettings()
{
    const InspectionController::Stored stored = InspectionController::loadStored();
    scanCatcher->setGapMs(stored.scannerGapMs.value_or(ScanCatcher::DefaultGapMs));
    for (auto [edit, text] : {std::pair<QLineEdit *, const std::optional<QString> *>{operatorEdit, &stored.operatorName},
                              {lotEdit, &stored.lot},
                              {lowEdit, &stored.low},
                              {highEdit, &stored.high},
                              {accuracyEdit, &stored.accuracy}}) {
        if (*text)
            edit->setText(**text);
    }
    // A rule word the program does not know leaves the default (simple) in place.
    const int ruleIndex = decisionCombo->findData(stored.decisionRule);
    if (ruleIndex >= 0)
        decisionCombo->setCurrentIndex(ruleIndex);
    // Numbers within the ranges of their boxes, which clamp them.
    if (stored.samples)
        countSpin->setValue(*stored.samples);
    if (stored.spreadPercent)
        tolSpin->setValue(*stored.spreadPercent);
    if (stored.timeoutSeconds)
        timeoutSpin->setValue(*stored.timeoutSeconds);
    // The plan last: it takes the manual values above aside while it shows its own.
    controller->choosePlan(stored.plan);
    planPanel->setTemperatureText(stored.temperature);
}

void InspectionWindow::saveSettings()
{
    InspectionController::Stored stored;
    stored.operatorName = operatorEdit->text();
    stored.lot = lotEdit->text();
    // The manual values, not the plan's shown in their place.
    stored.low = manual ? manual->low : lowEdit->text();
    stored.high = manual ? manual->high : highEdit->text();
    stored.samples = manual ? manual->samples : countSpin->value();
    stored.spreadPercent = manual ? manual->spreadPercent : tolSpin->value();
    stored.timeoutSeconds = manual ? manual->timeoutSeconds : timeoutSpin->value();
    stored.accuracy = accuracyEdit->text();
    stored.decisionRule = decisionCombo->currentData().toString();
    stored.plan = controller->chosenPlanFile();
    stored.temperature = planPanel->temperatureText();
    InspectionController::saveStored(stored);
}

void InspectionWindow::applyLimits()
{
    // Under a plan the plan's limits hold: the fields show them, unmarked.
    const InspectionController::LimitRefusals refused = controller->setLimits(lowEdit->text(), highEdit->text());
    markEdit(lowEdit, refused.low);
    markEdit(highEdit, refused.high);
    if (statusLabel)
        updateStatus();
}

void InspectionWindow::checkRecordFields()
{
    const InspectionController::RecordTexts refused = controller->setRecordFields(
            {dutEdit->text(), pointEdit->text(), operatorEdit->text(), lotEdit->text()},
            {dutLabel->text(), pointLabel->text(), operatorLabel->text(), lotLabel->text()});
    QLineEdit *const edits[] = {dutEdit, pointEdit, operatorEdit, lotEdit};
    for (int i = 0; i < InspectionController::RecordFieldCount; ++i)
        markEdit(edits[i], refused[std::size_t(i)]);
}

void InspectionWindow::applyDecision()
{
    markEdit(accuracyEdit, controller->setDecision(accuracyEdit->text(), decisionCombo->currentData().toString()));
    if (statusLabel)
        updateStatus();
}

void InspectionWindow::applySettings()
{
    inspection::CaptureSettings s;
    s.samples = manual ? manual->samples : countSpin->value();
    s.spreadPercent = manual ? manual->spreadPercent : tolSpin->value();
    s.timeoutSeconds = manual ? manual->timeoutSeconds : timeoutSpin->value();
    controller->setCaptureSettings(s);
    // A plan states its own accuracy and decision rule.
    if (decisionBox)
        decisionBox->setEnabled(!controller->plan());
    if (tallyBox)
        tallyBox->showParts(controller->hasPlan());
    showPlanFields();
    if (ruleLabel)
        retranslate();
}
