#include "inspection/inspectioncontroller.h"

#include "device/shownvalue.h"
#include "export/csvformat.h"
#include "inspection/resultsformat.h"
#include "plan/planrows.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QSettings inspectionSettings()
{
    return QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
}

// Texts stored are read back at most this long.
constexpr int LongestText = 200;

} // namespace

InspectionController::InspectionController(const QString &resultsFolder, QObject *parent)
    : QObject(parent)
    , log(resultsFolder)
{
}

InspectionController::~InspectionController() = default;

// --- What the operator typed ---------------------------------------------------------

InspectionController::LimitRefusals InspectionController::setLimits(const QString &low, const QString &high)
{
    LimitRefusals refused;
    limitsReason.clear();
    if (hasPlan()) {
        // The plan's limits hold; the fields show them and are not read.
        limits = judgement::Limits();
        return refused;
    }
    // Both empty: no limits. A refused field, or a low limit above the high one, stops
    // capturing until it is put right: a verdict is never made against limits other than
    // the ones shown.
    const typed::LimitPair pair = typed::parseLimits(low, high);
    refused.low = typed::refusalText(pair.lowRefusal);
    refused.high = typed::refusalText(pair.highRefusal);
    if (pair.lowAboveHigh)
        refused.low = refused.high = typed::lowAboveHighText(low, high);
    if (!refused.low.isEmpty())
        limitsReason = tr("下限：%1").arg(refused.low);
    else if (!refused.high.isEmpty())
        limitsReason = tr("上限：%1").arg(refused.high);
    limits = pair.state == typed::LimitPair::State::Set ? judgement::Limits::between(pair.low, pair.high)
                                                        : judgement::Limits();
    if (!limitsReason.isEmpty())
        rule.rearm(); // a contact in progress starts over once the limits stand again
    return refused;
}

QString InspectionController::setDecision(const QString &accuracyText, const QString &ruleWord)
{
    // As setLimits: a refused accuracy, or a rule that needs U without one, stops
    // capturing; nothing is judged by a rule other than the one shown.
    const QString text = accuracyText.trimmed();
    judgement::Accuracy typed;
    QString refused;
    if (!text.isEmpty() && !judgement::parseAccuracy(text, typed))
        refused = tr("准确度“%1”不是“P%+N”（如 0.1%+3；0 到 %2 %，0 到 %3 个字，不能都为 0）")
                          .arg(text)
                          .arg(judgement::MaxAccuracyPercent)
                          .arg(judgement::MaxAccuracyCounts);
    judgement::DecisionRule chosen = judgement::DecisionRule::Simple;
    judgement::decisionRuleFromWord(ruleWord, chosen);
    QString reason = refused;
    if (reason.isEmpty() && judgement::needsUncertainty(chosen) && !typed.given())
        reason = tr("判定规则 %1 需要准确度").arg(QString::fromLatin1(judgement::decisionRuleWord(chosen)));
    decisionReason = reason;
    accuracy = reason.isEmpty() ? typed : judgement::Accuracy();
    decisionRule = chosen;
    if (!decisionReason.isEmpty())
        rule.rearm();
    return refused;
}

InspectionController::RecordTexts InspectionController::setRecordFields(const RecordTexts &typed,
                                                                        const RecordTexts &names)
{
    RecordTexts refused;
    fieldsReason.clear();
    for (int i = 0; i < RecordFieldCount; ++i) {
        if (i == PointField && hasPlan())
            continue; // the plan's point name, checked with the plan
        const typed::TextCheck check = typed::checkRecordText(typed[std::size_t(i)].trimmed());
        refused[std::size_t(i)] = typed::textRefusalText(check.refusal);
        if (!refused[std::size_t(i)].isEmpty() && fieldsReason.isEmpty())
            fieldsReason = tr("%1：%2").arg(names[std::size_t(i)], refused[std::size_t(i)]);
    }
    pointName = typed[PointField].trimmed();
    operatorName = typed[OperatorField].trimmed();
    lot = typed[LotField].trimmed();
    // An armed part whose point or operator turned unprintable captures nothing more.
    if (!fieldsReason.isEmpty() && !armed.isEmpty()) {
        armed.clear();
        rule.rearm();
    }
    return refused;
}

void InspectionController::setCaptureSettings(const inspection::CaptureSettings &typed)
{
    rule.setSettings(plan() ? plan()->capture.over(typed) : typed);
}

QString InspectionController::blockingReason() const
{
    if (!limitsReason.isEmpty())
        return limitsReason;
    // Under a plan the plan's accuracy and rule judge; the typed ones are not used.
    return !decisionReason.isEmpty() && !plan() ? decisionReason : fieldsReason;
}

// --- The live readings -----------------------------------------------------------------

bool InspectionController::setSampling(bool running)
{
    if (running == samplingOn)
        return false;
    samplingOn = running;
    if (!running)
        rule.forgetProbes(); // what the probes touch by the next start is not known
    return true;
}

void InspectionController::restartReadings()
{
    rule.rearm();
    rule.forgetProbes();
}

InspectionController::ReadingTaken InspectionController::addLiveReading(const QDateTime &time,
                                                                        const protocol::ShownValue &value)
{
    // Without a part, or while limits or fields are refused, nothing is captured.
    const inspection::Reading reading = inspection::Reading::fromShown(time.toMSecsSinceEpoch(), value);
    if (armed.isEmpty() || !blockingReason().isEmpty()) {
        rule.see(reading); // whether the probes touch, for the next part armed
        return ReadingTaken::Ignored;
    }
    const auto capture = rule.add(reading);
    if (!capture)
        return ReadingTaken::Waiting;
    if (partOpen())
        recordPoint(*capture, time);
    else
        record(*capture, time);
    return ReadingTaken::Captured;
}

// --- Parts -----------------------------------------------------------------------------

InspectionController::Armed InspectionController::armPart(const QString &id, const QString &temperatureText)
{
    Armed result;
    if (!blockingReason().isEmpty()) {
        armed.clear();
        rule.rearm();
        return result;
    }
    // Held (the PLC has not acknowledged the last result): the id waits and is armed
    // when the hold ends; a plan's part still open goes on until then.
    if (!holding.isEmpty()) {
        heldId = id;
        result.outcome = Armed::Outcome::Held;
        return result;
    }
    heldId.clear();
    // Under a test plan (chosen, or the one plan the id matches) the part's points are
    // captured in turn; a part still open ends INCOMPLETE.
    std::optional<plans::PartResult> ended;
    if (const plans::TestPlan *match = plans::planForId(available, id)) {
        if (chosenPlanFile() != match->path) {
            if (partOpen())
                ended = sequence->abort();
            choosePlan(match->path);
        }
    }
    bool started = false;
    if (sequence) {
        double temperature = trend::NoValue;
        if (sequence->plan().temperature && !temperatureText.trimmed().isEmpty()) {
            const typed::Value typed = typed::parseCelsius(temperatureText);
            temperature = typed.ok() ? typed.value : trend::NoValue;
        }
        const plans::PartSequence::Started start = sequence->start(id, temperature);
        result.refusal = start.error;
        if (start.ended)
            ended = start.ended;
        started = start.error == plans::PartSequence::StartError::None;
        emit sequenceChanged();
    }
    if (ended) {
        result.endedPart = true;
        endPart(*ended, PartEnd::NewScan);
    }
    if (hasPlan() && !started) {
        result.outcome = Armed::Outcome::Refused;
        return result;
    }
    if (started)
        lastPartPlan = sequence->plan();
    armed = id;
    // A new part: the readings so far were of the last one. A contact still held (the
    // probes on the last part) does not count: lift first.
    rule.arm();
    result.outcome = Armed::Outcome::Armed;
    return result;
}

InspectionController::Hold InspectionController::holdNextPart(const QString &why)
{
    Hold hold;
    if (why == holding)
        return hold;
    hold.changed = true;
    holding = why;
    if (why.isEmpty())
        hold.released = std::exchange(heldId, QString());
    return hold;
}

// --- Test plans ----------------------------------------------------------------------------

void InspectionController::loadPlans(const QString &folder)
{
    const QString chosen = chosenPlanFile();
    plansFolder = folder;
    available.clear();
    problems.clear();
    for (const plans::LoadedPlan &loaded : plans::loadPlansFolder(folder)) {
        if (loaded.ok())
            available.push_back(loaded.plan);
        else
            problems << loaded.error.message();
    }
    sequence.reset();
    emit plansLoaded();
    choosePlan(chosen);
}

void InspectionController::rewordPlanProblems()
{
    if (plansFolder.isEmpty())
        return;
    problems.clear();
    for (const plans::LoadedPlan &loaded : plans::loadPlansFolder(plansFolder)) {
        if (!loaded.ok())
            problems << loaded.error.message();
    }
}

void InspectionController::choosePlan(const QString &file)
{
    const auto found = std::find_if(available.begin(), available.end(),
                                    [&](const plans::TestPlan &p) { return !file.isEmpty() && p.path == file; });
    const QString next = found == available.end() ? QString() : found->path;
    if (next == chosenPlanFile())
        return;
    // Another plan while a part is open: that part ends first.
    abortPart();
    sequence.reset();
    if (found != available.end())
        sequence = std::make_unique<plans::PartSequence>(*found);
    emit sequenceChanged();
    emit planChosen();
}

QString InspectionController::chosenPlanFile() const
{
    return sequence ? sequence->plan().path : QString();
}

int InspectionController::currentPoint() const
{
    return sequence ? std::max(0, sequence->currentIndex()) : -1;
}

bool InspectionController::redoPoint()
{
    if (!sequence || !sequence->redo())
        return false;
    emit sequenceChanged();
    // The last point again: a contact still held is captured anew.
    rule.rearm();
    return true;
}

void InspectionController::abortPart()
{
    if (!partOpen())
        return;
    const std::optional<plans::PartResult> ended = sequence->abort();
    emit sequenceChanged();
    if (ended)
        endPart(*ended, PartEnd::Aborted);
}

// --- The rows ----------------------------------------------------------------------------

inspection::RowSource InspectionController::rowSource() const
{
    return {operatorName, instrument, lot};
}

void InspectionController::record(const inspection::Capture &capture, const QDateTime &time)
{
    inspection::ResultRecord result;
    result.number = listed + 1;
    // Rows in the order of their times, whatever the clock did since the last one.
    result.time = results::rowTime(time, lastRowTime);
    result.dut = armed;
    result.point = pointName;
    result.operatorName = operatorName;
    result.lot = lot;
    result.capture = capture;
    result.limits = limits;
    result.accuracy = accuracy;
    result.decisionRule = decisionRule;
    result.instrument = instrument;

    // On disk before it is listed. A failure does not hide the verdict from the
    // operator; the window says the file is not being written.
    failed = !log.append(result);
    failure = failed ? log.errorString() : QString();
    lastRowTime = result.time;
    emit fileChanged();

    followResultsFile();
    results::Row row = inspection::resultRow(result);
    if (!failed)
        row.number = log.lastNumber(); // as in the file
    // The capture's figures at one digit below its readings'.
    ++listed;
    emit rowListed(row, result.time, capture.figures.resolution - 1);
    // Ready for the next scan.
    const QString done = std::exchange(armed, QString());
    emit singleRecorded(row, done);
    emit resultRecorded(row);
    if (!failed)
        emit resultWritten(log.filePath(), inspection::resultsCsvHeader(), log.lastLine());
}

void InspectionController::recordPoint(const inspection::Capture &capture, const QDateTime &time)
{
    if (!partOpen())
        return;
    const std::optional<plans::PartSequence::Step> step = sequence->capture(capture);
    emit sequenceChanged();
    if (!step)
        return;
    const plans::PointResult &point = step->point;
    writePlanRow(plans::pointRow(lastPartPlan, point, rowSource()), time, point.capture.figures.resolution - 1);
    emit pointRecorded(point, bool(step->part));
    if (step->part)
        endPart(*step->part, PartEnd::Completed, time);
}

void InspectionController::endPart(const plans::PartResult &ended, PartEnd why, const QDateTime &time)
{
    writePlanRow(plans::partRow(lastPartPlan, ended, rowSource()), time.isValid() ? time : QDateTime::currentDateTime());
    armed.clear();
    emit partEnded(ended, why);
}

void InspectionController::followResultsFile()
{
    // The charts' signals name rows of one results file by their numbers, and their
    // acknowledgements are rows of that file: when the rows go to another file (the last
    // one was changed behind the window's back, or could not be written), the charts
    // start over with it.
    if (failed)
        return;
    if (!chartsFile.isEmpty() && log.filePath() != chartsFile)
        emit chartsRestarted();
    chartsFile = log.filePath();
}

void InspectionController::writePlanRow(results::Row row, QDateTime time, int lastDigit)
{
    // Rows in the order of their times: a part ended by hand is stamped no earlier than
    // the capture before it.
    time = results::rowTime(time, lastRowTime);
    lastRowTime = time;
    // On disk before it is listed, as a single result.
    failed = !log.append(row, time);
    failure = failed ? log.errorString() : QString();
    emit fileChanged();

    followResultsFile();
    // Passed on numbered as in the file (the charts' signals name these numbers), timed
    // as listed, as a single result.
    row.number = failed ? listed + 1 : log.lastNumber();
    row.time = csvTimestamp(time);
    ++listed;
    emit rowListed(row, time, lastDigit);
    emit resultRecorded(row);
    if (!failed)
        emit resultWritten(log.filePath(), inspection::resultsCsvHeader(), log.lastLine());
}

bool InspectionController::appendRecord(const results::Row &row)
{
    const QDateTime time = results::rowTime(QDateTime::currentDateTime(), lastRowTime);
    if (failed || !log.appendRecord(row, time))
        return false;
    lastRowTime = time;
    emit resultWritten(log.filePath(), inspection::resultsCsvHeader(), log.lastLine());
    return true;
}

// --- Settings ----------------------------------------------------------------------------

InspectionController::Stored InspectionController::loadStored()
{
    QSettings settings = inspectionSettings();
    settings.beginGroup(QStringLiteral("inspection"));
    Stored stored;
    // The gap between a scanner's keys, at most 1 s; 0 turns scan catching off.
    if (settings.contains(QStringLiteral("scanner_gap_ms"))) {
        bool ok = false;
        const int gap = settings.value(QStringLiteral("scanner_gap_ms")).toInt(&ok);
        if (ok)
            stored.scannerGapMs = std::clamp(gap, 0, 1000);
    }
    // Texts as they were typed (a limit that was no value is marked again); numbers as
    // stored, which their boxes clamp to their ranges.
    for (auto [field, key] : {std::pair<std::optional<QString> *, const char *>{&stored.operatorName, "operator"},
                              {&stored.lot, "lot"},
                              {&stored.low, "low"},
                              {&stored.high, "high"},
                              {&stored.accuracy, "accuracy"}}) {
        const QString key16 = QString::fromLatin1(key);
        if (settings.contains(key16))
            *field = settings.value(key16).toString().left(LongestText);
    }
    stored.decisionRule = settings.value(QStringLiteral("decision_rule")).toString();
    bool ok = false;
    const int samples = settings.value(QStringLiteral("samples")).toInt(&ok);
    if (ok)
        stored.samples = samples;
    for (auto [field, key] : {std::pair<std::optional<double> *, const char *>{&stored.spreadPercent, "spread_percent"},
                              {&stored.timeoutSeconds, "timeout_s"}}) {
        const double value = settings.value(QString::fromLatin1(key)).toDouble(&ok);
        if (ok && std::isfinite(value))
            *field = value;
    }
    stored.plan = settings.value(QStringLiteral("plan")).toString();
    stored.temperature = settings.value(QStringLiteral("temperature")).toString().left(LongestText);
    return stored;
}

void InspectionController::saveStored(const Stored &stored)
{
    QSettings settings = inspectionSettings();
    settings.beginGroup(QStringLiteral("inspection"));
    if (stored.scannerGapMs)
        settings.setValue(QStringLiteral("scanner_gap_ms"), *stored.scannerGapMs);
    for (auto [field, key] : {std::pair<const std::optional<QString> *, const char *>{&stored.operatorName, "operator"},
                              {&stored.lot, "lot"},
                              {&stored.low, "low"},
                              {&stored.high, "high"}}) {
        if (*field)
            settings.setValue(QString::fromLatin1(key), **field);
    }
    if (stored.samples)
        settings.setValue(QStringLiteral("samples"), *stored.samples);
    if (stored.spreadPercent)
        settings.setValue(QStringLiteral("spread_percent"), *stored.spreadPercent);
    if (stored.timeoutSeconds)
        settings.setValue(QStringLiteral("timeout_s"), *stored.timeoutSeconds);
    if (stored.accuracy)
        settings.setValue(QStringLiteral("accuracy"), *stored.accuracy);
    settings.setValue(QStringLiteral("decision_rule"), stored.decisionRule);
    settings.setValue(QStringLiteral("plan"), stored.plan);
    settings.setValue(QStringLiteral("temperature"), stored.temperature);
}

QString InspectionController::reportSigner(int which)
{
    const char *const keys[2] = {"inspection/prepared_by", "inspection/approved_by"};
    return inspectionSettings().value(QString::fromLatin1(keys[which == 0 ? 0 : 1])).toString().left(LongestText);
}

void InspectionController::saveReportSigner(int which, const QString &name)
{
    const char *const keys[2] = {"inspection/prepared_by", "inspection/approved_by"};
    inspectionSettings().setValue(QString::fromLatin1(keys[which == 0 ? 0 : 1]), name);
}
