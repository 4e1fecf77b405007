#pragma once
// An inspection result as a row of the results file (results/resultsformat.h owns the
// format: its columns, verdict words and chain). One builder of a point's row (pointRow)
// for a single result of the inspection window or the logger's `capture`, and for a
// point captured under a test plan (plans::pointRow):
//   time        when the result was taken (its last reading), as the session log
//   reading     the captured value as the tables show a reading, empty when the window
//               held no reading (UNSTABLE without contact); ohms its exact value
//   std_ohms, slope_ohms_per_s   of the capture window; empty below two readings
//   zero, temperature columns    a single result records the instrument's readings as
//               they are (empty); a plan's point fills them with its corrections
//   u_ohms      the expanded uncertainty when an accuracy is given
//   decision_rule  the rule the verdict was reached by
// Pure functions, no I/O.

#include "inspection/capturerule.h"
#include "results/resultsformat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace inspection {

// A captured point with its judgement: everything a point's row records of it.
struct JudgedPoint {
    QString dut;
    QString point;
    Capture capture;                      // its window's N, standard deviation and slope
    QString reading;                      // as the tables show it; empty when the window held no reading
    double readingOhms = trend::NoValue;  // that value in ohms, as the instrument gave it
    Verdict verdict = Verdict::Unstable;
    double uOhms = trend::NoValue;        // the expanded uncertainty of the value judged; NaN without an accuracy
    judgement::Limits limits;             // judged against (off: not judged)
    judgement::Accuracy accuracy;         // the instrument's stated accuracy U was worked from
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    double zeroOhms = 0;                  // the lead zero subtracted; 0 for none
    bool temperatureCorrected = false;    // the next four are NaN without it
    double temperatureC = trend::NoValue;
    double alpha = trend::NoValue;        // 1 / (k + 20), as the row writes it
    double k = trend::NoValue;
    double referenceC = trend::NoValue;
};

// What the rows take from the bench rather than from the capture.
struct RowSource {
    QString operatorName;
    QString instrument;
    QString lot; // the lot or work order; empty for none
};

// A row naming `dut` and the source, and this program; no kind, number or time yet.
results::Row sourceRow(const QString &dut, const RowSource &source);
// The row of a judged point (kind "point", no plan, number 0, no time): its reading and
// ohms as given, its verdict, its limits when they are on (a limit that is not a finite
// value written empty), the window's figures, the lead zero when there is one, the
// temperature correction's figures when it was applied, U with its accuracy, the rule.
results::Row pointRow(const JudgedPoint &point, const RowSource &source);

struct ResultRecord {
    int number = 0;
    QDateTime time;
    QString dut;
    QString point;
    QString operatorName;
    QString lot; // the lot or work order; empty for none
    Capture capture;
    judgement::Limits limits;
    // The instrument's stated accuracy (not given: no U) and the rule the verdict is
    // reached by (judgement/limits.h).
    judgement::Accuracy accuracy;
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    QString instrument;
};

// The record's verdict: its capture judged against its limits under its decision rule
// with the expanded uncertainty of the recorded value.
Verdict judge(const ResultRecord &record);
// That expanded uncertainty (k = 2); NaN without an accuracy or a recorded value.
double expandedUncertainty(const ResultRecord &record);

// The results file's header line, '\n' included.
QByteArray resultsCsvHeader();
// The record's capture judged: its reading (capturedText), verdict (judge) and U.
JudgedPoint judgedPoint(const ResultRecord &record);
// The record as a row of the results file (kind "point", no plan): pointRow of its
// judged point, numbered and timed as the record.
results::Row resultRow(const ResultRecord &record);
// Its line, '\n' included, chained to the row before (results::firstChain() for the first).
QByteArray resultsCsvLine(const ResultRecord &record, const QByteArray &previousChain);

// "micro-ohm-meter X.Y.Z", this build's version.
QString programText();

// $XDG_DATA_HOME/micro-ohm-meter/results (~/.local/share/... without it).
QString defaultResultsFolder();

} // namespace inspection
