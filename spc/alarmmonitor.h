#pragma once
// The alarms of a run of results: every row as it is written goes in, the chart of its
// point is made again from the point's whole series (frozen limits, so a new row never
// moves them) and every signal that row completes is a new alarm, unacknowledged until
// an operator acknowledges it by name. What the inspection window shows in its banner,
// and what the Modbus alarm registers and the broker's alarm messages say. Pure.

#include "results/resultsformat.h"
#include "spc/controlchart.h"
#include "spc/resultseries.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace spc {

struct Alarm {
    SeriesKey key;
    Signal signal;
    QString time; // of the row that completed it, as written
    double centre = 0, ucl = 0, lcl = 0;
    QString acknowledgedBy; // empty while unacknowledged
};

class AlarmMonitor
{
public:
    // The settings of the chart of a key (a plan's point's, or the defaults).
    using SettingsOf = std::function<Settings(const SeriesKey &)>;

    explicit AlarmMonitor(SettingsOf settingsOf = SettingsOf());

    // A row written to the results file; the alarms it raises (none for a row that does
    // not enter a chart).
    QVector<Alarm> add(const results::Row &row);
    // Starts over (a new results file).
    void clear();

    // Marks every unacknowledged alarm acknowledged by `operatorName`; the alarms it
    // acknowledged.
    QVector<Alarm> acknowledge(const QString &operatorName);

    int unacknowledged() const;
    // The rule of the newest alarm; none before the first.
    std::optional<Rule> lastRule() const;
    const QVector<Alarm> &alarms() const { return raised; }

    QVector<SeriesKey> keys() const;
    // The chart of `key` as it stands.
    Chart chart(const SeriesKey &key) const;

private:
    struct Series {
        SeriesKey key;
        QVector<Result> results;
    };
    SettingsOf settingsOf;
    QVector<Series> series;
    QVector<Alarm> raised;
};

} // namespace spc
