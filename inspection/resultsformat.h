#pragma once
// An inspection result as a row of the results file (results/resultsformat.h owns the
// format: its columns, verdict words and chain). The same rows from the inspection
// window and from the logger's `capture`:
//   time        when the result was taken (its last reading), as the session log
//   reading     the captured value as the tables show a reading, empty when the window
//               held no reading (UNSTABLE without contact); ohms its exact value
//   std_ohms, slope_ohms_per_s   of the capture window; empty below two readings
//   zero, temperature columns    empty: inspection records the instrument's readings
//               as they are
//   u_ohms      the expanded uncertainty when an accuracy is given
//   decision_rule  the rule the verdict was reached by
// Pure functions, no I/O.

#include "inspection/capturerule.h"
#include "results/resultsformat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace inspection {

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
// The record as a row of the results file (kind "point", no plan).
results::Row resultRow(const ResultRecord &record);
// Its line, '\n' included, chained to the row before (results::firstChain() for the first).
QByteArray resultsCsvLine(const ResultRecord &record, const QByteArray &previousChain);

// "micro-ohm-meter X.Y.Z", this build's version.
QString programText();

// $XDG_DATA_HOME/micro-ohm-meter/results (~/.local/share/... without it).
QString defaultResultsFolder();

} // namespace inspection
