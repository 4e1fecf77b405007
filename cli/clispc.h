#pragma once
// The control charts in the logger: `spc FILE...` prints the chart figures of every test
// point the results files hold and every signal of their history; `capture` says the
// signals its new rows complete. Both build the charts with the SPC library
// (spc/controlchart.h), as the inspection window and the report do.

#include "plan/testplan.h"
#include "results/resultsformat.h"
#include "spc/alarmmonitor.h"
#include "spc/controlchart.h"
#include "spc/resultseries.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace cli {

// What `spc` and `capture` may change of the charts' settings.
struct SpcChoice {
    std::optional<spc::RuleSet> rules; // --rules; the plan's (or Western Electric) without
    std::optional<int> baseline;       // --baseline N; the plan's (or 25) without
    const plans::TestPlan *plan = nullptr; // the plan the rows were made under, when known
};

// The settings of the chart of `key`: the plan's point's, when `choice.plan` is the
// plan of the key (by name), then --rules and --baseline over them. A --baseline also
// takes the place of a point's fixed centre and sigma.
spc::Settings chartSettings(const spc::SeriesKey &key, const SpcChoice &choice);

// The charts of one history (the rows of one or more files, in order).
struct History {
    QVector<results::Row> rows;
    QStringList files; // the file of each row, by index into rows
    QVector<int> fileOf;
};

struct PointChart {
    spc::SeriesKey key;
    spc::Chart chart;
    QVector<int> rowOf; // chart result i is history row rowOf[i]
};
// A point's chart per baseline: one up to its first baseline row (when it has results),
// one after each.
QVector<PointChart> chartsOf(const History &history, const SpcChoice &choice, const QString &point = QString());

// A signal as the logger says it: "J1 (Example busbar module): WE3 at row 161, parts
// EX-0030 ... EX-0033: 4 of 5 points in a row beyond 1σ on one side".
QString signalText(const PointChart &chart, const spc::Signal &signal);

// `spc FILE... [--point NAME] [--rules R] [--baseline N] [--plan FILE] [--json]`: the
// status (Success, or Signalled when a rule signals; Failure for a file that does not
// verify).
struct SpcOptions {
    QStringList files;
    QString point;
    SpcChoice choice;
    QString planFile;
    bool json = false;
    // --new-baseline POINT --operator NAME: instead of the figures, a baseline row of the
    // point's chart appended to the one FILE (the chart of the plan its newest result was
    // measured under), recorded under the name.
    QString newBaseline;
    QString operatorName;
};
int runSpc(const SpcOptions &options);

// After `capture` wrote rows numbered from `firstNew` to `file`: says on `say` every
// signal that one of them completes, the charts under `plan`'s settings; those alarms.
QVector<spc::Alarm> sayNewSignals(const QString &file, qint64 firstNew, const plans::TestPlan &plan,
                                  const std::function<void(const QString &)> &say);

// Appends `alarms` to the alarm journal beside the results file `file`
// (spc/alarmjournal.h), handing each line written to `written` (the broker). False
// (said) when the journal cannot be written.
bool journalAlarms(const QString &file, const QVector<spc::Alarm> &alarms,
                   const std::function<void(const QString &journal, const QByteArray &line)> &written,
                   const std::function<void(const QString &)> &say);

} // namespace cli
