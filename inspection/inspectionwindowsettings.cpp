// The inspection window's settings: the stored fields (loadSettings, saveSettings) and the
// checks of the limits, record fields, accuracy and capture settings the operator types.

#include "inspection/inspectionwindow.h"
#include "inspection/inspectionwindowhelpers.h"

#include "inspection/planpanel.h"
#include "inspection/scancatcher.h"
#include "inspection/verdictpanel.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <utility>

using inspectionwindowhelpers::inspectionSettings;
using inspectionwindowhelpers::markEdit;

void InspectionWindow::loadSettings()
{
    QSettings stored = inspectionSettings();
    stored.beginGroup(QStringLiteral("inspection"));
    // Texts as they were typed (a limit that was no value is marked again); numbers
    // within the ranges of their boxes, which clamp them.
    constexpr int LongestText = 200;
    // The gap between a scanner's keys, at most 1 s; 0 turns scan catching off.
    bool gapOk = false;
    const int gap = stored.value(QStringLiteral("scanner_gap_ms"), ScanCatcher::DefaultGapMs).toInt(&gapOk);
    scanCatcher->setGapMs(gapOk ? std::clamp(gap, 0, 1000) : ScanCatcher::DefaultGapMs);
    for (auto [edit, key] : {std::pair<QLineEdit *, const char *>{operatorEdit, "operator"}, {lotEdit, "lot"}, {lowEdit, "low"},
                             {highEdit, "high"}, {accuracyEdit, "accuracy"}}) {
        const QString key16 = QString::fromLatin1(key);
        if (stored.contains(key16))
            edit->setText(stored.value(key16).toString().left(LongestText));
    }
    // A rule word the program does not know leaves the default (simple) in place.
    const int ruleIndex = decisionCombo->findData(stored.value(QStringLiteral("decision_rule")).toString());
    if (ruleIndex >= 0)
        decisionCombo->setCurrentIndex(ruleIndex);
    bool ok = false;
    const int samples = stored.value(QStringLiteral("samples")).toInt(&ok);
    if (ok)
        countSpin->setValue(samples);
    for (auto [spin, key] : {std::pair<QDoubleSpinBox *, const char *>{tolSpin, "spread_percent"},
                             {timeoutSpin, "timeout_s"}}) {
        const double value = stored.value(QString::fromLatin1(key)).toDouble(&ok);
        if (ok && std::isfinite(value))
            spin->setValue(value);
    }
    // The plan last: it takes the manual values above aside while it shows its own.
    planPanel->choose(stored.value(QStringLiteral("plan")).toString());
    planPanel->setTemperatureText(stored.value(QStringLiteral("temperature")).toString().left(LongestText));
}

void InspectionWindow::saveSettings()
{
    QSettings stored = inspectionSettings();
    stored.beginGroup(QStringLiteral("inspection"));
    stored.setValue(QStringLiteral("operator"), operatorEdit->text());
    stored.setValue(QStringLiteral("lot"), lotEdit->text());
    // The manual values, not the plan's shown in their place.
    stored.setValue(QStringLiteral("low"), manual ? manual->low : lowEdit->text());
    stored.setValue(QStringLiteral("high"), manual ? manual->high : highEdit->text());
    stored.setValue(QStringLiteral("samples"), manual ? manual->samples : countSpin->value());
    stored.setValue(QStringLiteral("spread_percent"), manual ? manual->spreadPercent : tolSpin->value());
    stored.setValue(QStringLiteral("timeout_s"), manual ? manual->timeoutSeconds : timeoutSpin->value());
    stored.setValue(QStringLiteral("accuracy"), accuracyEdit->text());
    stored.setValue(QStringLiteral("decision_rule"), decisionCombo->currentData().toString());
    stored.setValue(QStringLiteral("plan"), planPanel->chosenFile());
    stored.setValue(QStringLiteral("temperature"), planPanel->temperatureText());
}

void InspectionWindow::applyLimits()
{
    // Both empty: no limits. A refused field, or a low limit above the high one, marks
    // the field (or both) and stops capturing until it is put right: a verdict is never
    // made against limits other than the ones shown.
    if (planPanel && planPanel->hasPlan()) {
        // The plan's limits hold; the fields show them and are not read.
        markEdit(lowEdit, QString());
        markEdit(highEdit, QString());
        limitsReason.clear();
        limits = judgement::Limits();
        if (statusLabel)
            updateStatus();
        return;
    }
    const typed::LimitPair pair = typed::parseLimits(lowEdit->text(), highEdit->text());
    QString lowReason = typed::refusalText(pair.lowRefusal);
    QString highReason = typed::refusalText(pair.highRefusal);
    if (pair.lowAboveHigh)
        lowReason = highReason = typed::lowAboveHighText(lowEdit->text(), highEdit->text());
    markEdit(lowEdit, lowReason);
    markEdit(highEdit, highReason);
    limitsReason.clear();
    if (!lowReason.isEmpty())
        limitsReason = tr("下限：%1").arg(lowReason);
    else if (!highReason.isEmpty())
        limitsReason = tr("上限：%1").arg(highReason);
    limits = pair.state == typed::LimitPair::State::Set ? judgement::Limits::between(pair.low, pair.high)
                                                        : judgement::Limits();
    if (!limitsReason.isEmpty())
        rule.rearm(); // a contact in progress starts over once the limits stand again
    if (statusLabel)
        updateStatus();
}

QString InspectionWindow::checkRecordFields()
{
    fieldsReason.clear();
    const std::pair<QLineEdit *, QLabel *> fields[] = {{dutEdit, dutLabel}, {pointEdit, pointLabel},
                                                        {operatorEdit, operatorLabel}, {lotEdit, lotLabel}};
    for (const auto &[edit, label] : fields) {
        if (edit == pointEdit && planPanel && planPanel->hasPlan()) {
            markEdit(edit, QString()); // the plan's point name, checked with the plan
            continue;
        }
        const typed::TextCheck check = typed::checkRecordText(edit->text().trimmed());
        const QString reason = typed::textRefusalText(check.refusal);
        markEdit(edit, reason);
        if (!reason.isEmpty() && fieldsReason.isEmpty())
            fieldsReason = tr("%1：%2").arg(label->text(), reason);
    }
    // An armed part whose point or operator turned unprintable captures nothing more.
    if (!fieldsReason.isEmpty() && !part.isEmpty()) {
        part.clear();
        rule.rearm();
    }
    return fieldsReason;
}

QString InspectionWindow::blockingReason() const
{
    if (!limitsReason.isEmpty())
        return limitsReason;
    // Under a plan the plan's accuracy and rule judge; the window's are not used.
    const bool planned = planPanel && planPanel->plan();
    return !decisionReason.isEmpty() && !planned ? decisionReason : fieldsReason;
}

void InspectionWindow::applyDecision()
{
    // As applyLimits: a refused accuracy, or a rule that needs U without one, marks the
    // field and stops capturing; nothing is judged by a rule other than the one shown.
    const QString text = accuracyEdit->text().trimmed();
    judgement::Accuracy typed;
    QString reason;
    if (!text.isEmpty() && !judgement::parseAccuracy(text, typed))
        reason = tr("准确度“%1”不是“P%+N”（如 0.1%+3；0 到 %2 %，0 到 %3 个字，不能都为 0）")
                         .arg(text)
                         .arg(judgement::MaxAccuracyPercent)
                         .arg(judgement::MaxAccuracyCounts);
    markEdit(accuracyEdit, reason);
    judgement::DecisionRule chosen = judgement::DecisionRule::Simple;
    judgement::decisionRuleFromWord(decisionCombo->currentData().toString(), chosen);
    if (reason.isEmpty() && judgement::needsUncertainty(chosen) && !typed.given())
        reason = tr("判定规则 %1 需要准确度").arg(QString::fromLatin1(judgement::decisionRuleWord(chosen)));
    decisionReason = reason;
    accuracy = reason.isEmpty() ? typed : judgement::Accuracy();
    decisionRule = chosen;
    if (!decisionReason.isEmpty())
        rule.rearm();
    if (statusLabel)
        updateStatus();
}

void InspectionWindow::applySettings()
{
    inspection::CaptureSettings s;
    s.samples = manual ? manual->samples : countSpin->value();
    s.spreadPercent = manual ? manual->spreadPercent : tolSpin->value();
    s.timeoutSeconds = manual ? manual->timeoutSeconds : timeoutSpin->value();
    if (planPanel && planPanel->plan())
        s = planPanel->plan()->capture.over(s);
    rule.setSettings(s);
    // A plan states its own accuracy and decision rule.
    if (decisionBox)
        decisionBox->setEnabled(!(planPanel && planPanel->plan()));
    if (tallyBox)
        tallyBox->showParts(planPanel && planPanel->hasPlan());
    showPlanFields();
    if (ruleLabel)
        retranslate();
}
