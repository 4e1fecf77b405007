#pragma once
// What the inspection window decides and writes, without a widget: the typed limits,
// accuracy, rule and record fields checked, the capture rule fed with the live readings,
// the part armed (and held), the test plan chosen and its part sequence, the rows of
// the results file written, and the window's stored settings. The window
// (inspection/inspectionwindow.h) builds the form, passes on what the operator types
// and shows what this reports; a test drives it without a window.
//
// Every row is on disk before it is reported for listing (rowListed), then passed on
// (resultRecorded, resultWritten); a row whose write failed is still reported, with
// fileFailed() set, so the operator sees the verdict and that it was not recorded.

#include "inspection/capturerule.h"
#include "inspection/resultslog.h"
#include "plan/partsequence.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace protocol {
struct ShownValue;
}

class InspectionController : public QObject
{
    Q_OBJECT

public:
    // Results files go to `resultsFolder`.
    explicit InspectionController(const QString &resultsFolder, QObject *parent = nullptr);
    ~InspectionController() override;

    // --- What the operator typed. Each check keeps what stands and says what is refused.
    struct LimitRefusals {
        QString low, high; // why each field is refused; empty when it stands
    };
    // The limits in force are the ones typed: both empty, none; a refused field or a low
    // limit above the high one stops capturing. Under a plan its limits hold and these
    // are not read.
    LimitRefusals setLimits(const QString &low, const QString &high);
    // The accuracy as typed and the rule by its word; returns why the accuracy text is
    // refused. A rule that needs an uncertainty without an accuracy stops capturing too.
    QString setDecision(const QString &accuracyText, const QString &ruleWord);
    // The fields a record names, as typed, and the names they are shown under.
    enum RecordField { DutField, PointField, OperatorField, LotField, RecordFieldCount };
    using RecordTexts = std::array<QString, RecordFieldCount>;
    // Returns why each field is not printable text (empty when it is); under a plan the
    // point is the plan's and not checked. An armed part whose fields turned unprintable
    // captures nothing more.
    RecordTexts setRecordFields(const RecordTexts &typed, const RecordTexts &names);
    // The capture rule's settings as typed; a plan's capture section overrides them.
    void setCaptureSettings(const inspection::CaptureSettings &typed);
    const inspection::CaptureSettings &captureSettings() const { return rule.settings(); }
    // Something in the way of a capture (a refused limit, accuracy, rule or field); empty
    // when none.
    QString blockingReason() const;

    // --- The live readings.
    // Whether sampling runs; true when that changed.
    bool setSampling(bool running);
    bool sampling() const { return samplingOn; }
    // The readings start over: the window of readings is emptied, a contact in progress
    // starts again, and whether the probes touch is no longer known.
    void restartReadings();
    void setInstrument(const QString &identity) { instrument = identity; }
    enum class ReadingTaken {
        Ignored,  // no part armed, or something in the way: only the probes' state is kept
        Waiting,  // fed to the capture rule, no result yet
        Captured, // a result (or a plan's point) was recorded
    };
    ReadingTaken addLiveReading(const QDateTime &time, const protocol::ShownValue &value);
    inspection::CaptureRule::State captureState() const { return rule.state(); }
    int windowSize() const { return rule.windowSize(); }

    // --- Parts.
    QString part() const { return armed; }
    struct Armed {
        enum class Outcome {
            Blocked,  // something in the way (blockingReason()): nothing armed
            Held,     // the next part is held: the id waits (heldPart())
            Refused,  // the plan did not start the part (refusal)
            Armed,
        };
        Outcome outcome = Outcome::Blocked;
        plans::PartSequence::StartError refusal = plans::PartSequence::StartError::None;
        bool endedPart = false; // a plan's part still open was ended by this scan
    };
    // A scanned id: under the plan it matches, or the one chosen, its part starts (a part
    // still open ends INCOMPLETE); without a plan a single result is armed.
    // `temperatureText` is the parts' temperature as typed, for a plan that corrects.
    Armed armPart(const QString &id, const QString &temperatureText);
    struct Hold {
        bool changed = false;
        QString released; // the id scanned while held, now to be armed; empty for none
    };
    // Holds the next part for `why`, or lets it come (empty).
    Hold holdNextPart(const QString &why);
    QString holdReason() const { return holding; }
    QString heldPart() const { return heldId; }

    // --- Test plans.
    // Reads every plan of `folder`; the choice stays on the same file when it is still there.
    void loadPlans(const QString &folder);
    const std::vector<plans::TestPlan> &availablePlans() const { return available; }
    // The plans of the folder that cannot be used, with their reasons as worded when read.
    QStringList planProblems() const { return problems; }
    // Reads the folder's refused plans again, for their reasons in the language now.
    void rewordPlanProblems();
    // The plan of `file` (empty, or a file not among the plans: none). A part still open
    // under another plan ends INCOMPLETE first.
    void choosePlan(const QString &file);
    QString chosenPlanFile() const;
    bool hasPlan() const { return bool(sequence); }
    const plans::TestPlan *plan() const { return sequence ? &sequence->plan() : nullptr; }
    const plans::PartSequence *partSequence() const { return sequence.get(); }
    bool partOpen() const { return sequence && sequence->isOpen(); }
    // The point to touch now: the open part's, or the first before a part; -1 without a plan.
    int currentPoint() const;
    // The plan of the open (or the last) part.
    const plans::TestPlan &partPlan() const { return lastPartPlan; }
    // The last point again: true when there was one to redo.
    bool redoPoint();
    // Ends the open part INCOMPLETE (Aborted).
    void abortPart();

    // --- The results file.
    const inspection::ResultsLog &results() const { return log; }
    bool fileFailed() const { return failed; }
    QString fileError() const { return failure; }
    // The file the charts' rows are in: empty while the file is not being written.
    QString chartsResultsFile() const { return failed ? QString() : log.filePath(); }
    // A control chart's record, after the rows written; false when it cannot be written.
    bool appendRecord(const results::Row &row);

    // --- The window's settings, remembered from one start to the next (QSettings,
    // group "inspection"). Loaded: a field not stored (or not usable) is empty.
    struct Stored {
        std::optional<int> scannerGapMs; // 0 to 1000
        std::optional<QString> operatorName, lot, low, high, accuracy;
        QString decisionRule; // its word
        std::optional<int> samples;
        std::optional<double> spreadPercent, timeoutSeconds;
        QString plan, temperature;
    };
    static Stored loadStored();
    // Saves every field given.
    static void saveStored(const Stored &stored);
    // Who prepares (0) and approves (1) reports, as last given.
    static QString reportSigner(int which);
    static void saveReportSigner(int which, const QString &name);

    enum class PartEnd {
        Completed, // after its last point, or at once after an UNSTABLE one
        NewScan,   // another id was scanned
        Aborted,   // by the operator, or another plan chosen
    };

signals:
    // The rows written (or whose write failed) are to be listed: a single result's, a
    // plan's point's or part's; numbered as in the file (when it failed, after the rows
    // listed), timed as the file has it, with its figures at `lastDigit`.
    void rowListed(const results::Row &row, const QDateTime &time, int lastDigit);
    // A single result was recorded for the part `dut`, which is no longer armed.
    void singleRecorded(const results::Row &row, const QString &dut);
    // A plan's point was recorded; `partEnds`: the part ends with it (partEnded follows).
    void pointRecorded(const plans::PointResult &point, bool partEnds);
    // A plan's part ended, its row written; no part is armed.
    void partEnded(const plans::PartResult &ended, InspectionController::PartEnd why);
    // After rowListed: the row as listed, and its line on disk at the end of `file`.
    void resultRecorded(const results::Row &row);
    void resultWritten(const QString &file, const QByteArray &header, const QByteArray &line);
    // The results file, or whether it is written, changed.
    void fileChanged();
    // The rows go to another file than the charts' rows: the charts start over.
    void chartsRestarted();
    // The plans were read again; another plan (or none) is chosen; the part sequence moved.
    void plansLoaded();
    void planChosen();
    void sequenceChanged();

private:
    void record(const inspection::Capture &capture, const QDateTime &time);
    void recordPoint(const inspection::Capture &capture, const QDateTime &time);
    void endPart(const plans::PartResult &ended, PartEnd why, const QDateTime &time = QDateTime());
    void writePlanRow(results::Row row, QDateTime time, int lastDigit = 0);
    void followResultsFile();
    inspection::RowSource rowSource() const;

    inspection::CaptureRule rule;
    judgement::Limits limits;
    QString limitsReason; // why the typed limits are refused; empty when they stand
    judgement::Accuracy accuracy;
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    QString decisionReason; // why the accuracy or the rule is refused; empty when they stand
    QString fieldsReason;   // why the id, point or operator is refused; empty when none
    QString pointName, operatorName, lot; // as the records name them
    inspection::ResultsLog log;
    bool failed = false;
    QString failure;
    QString chartsFile; // the results file the charts' rows are in
    int listed = 0;     // rows reported for listing
    QString armed;
    QString holding; // the next part waits for this; empty when not held
    QString heldId;  // the id scanned while held
    QString instrument;
    bool samplingOn = false;
    QDateTime lastRowTime; // of the last row written: a part's row never goes before it

    std::vector<plans::TestPlan> available;
    QString plansFolder;
    QStringList problems;
    std::unique_ptr<plans::PartSequence> sequence;
    plans::TestPlan lastPartPlan;
};
