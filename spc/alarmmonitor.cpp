/*
 * Keeps one list of results per plan and point and finds the alarms each new row completes. add()
 * extends the row's series, has chart() evaluate all of it again, and copies the signals that end
 * on this row into raised. Acknowledging only fills in a name there, so raised holds its alarms
 * until clear().
 */
#include "spc/alarmmonitor.h"

namespace spc {

AlarmMonitor::AlarmMonitor(SettingsOf settingsOf) : settingsOf(std::move(settingsOf)) {}

QVector<Alarm> AlarmMonitor::add(const results::Row &row)
{
    const SeriesKey key{row.plan, row.point};
    // A new baseline empties the series but leaves its earlier alarms in raised, so they still
    // count as unacknowledged.
    if (startsBaseline(row, key)) {
        for (Series &s : series)
            if (s.key == key)
                s.results.clear();
        return {};
    }
    if (!entersSeries(row, key))
        return {};
    Series *found = nullptr;
    for (Series &s : series)
        if (s.key == key)
            found = &s;
    if (!found) {
        series.push_back(Series{key, {}});
        // Taken after push_back, which may move the elements to new memory.
        found = &series.last();
    }
    found->results << Result{row.number, row.dut, results::judgedOhms(row)};
    const Chart now = chart(key);
    QVector<Alarm> added;
    for (const Signal &signal : now.signalList) {
        // The evaluation returns the signals of the whole series; without this test the older ones
        // would be raised again with every row. A row that completes several rules raises one
        // alarm for each.
        if (signal.number() != row.number)
            continue;
        Alarm alarm;
        alarm.key = key;
        alarm.signal = signal;
        alarm.time = row.time;
        alarm.centre = now.limits.centre;
        alarm.ucl = now.limits.ucl;
        alarm.lcl = now.limits.lcl;
        added << alarm;
    }
    raised << added;
    return added;
}

void AlarmMonitor::clear()
{
    series.clear();
    raised.clear();
}

QVector<Alarm> AlarmMonitor::acknowledge(const QString &operatorName)
{
    QVector<Alarm> done;
    for (Alarm &alarm : raised) {
        if (!alarm.acknowledgedBy.isEmpty())
            continue;
        alarm.acknowledgedBy = operatorName;
        done << alarm;
    }
    return done;
}

int AlarmMonitor::unacknowledged() const
{
    int n = 0;
    for (const Alarm &alarm : raised)
        n += alarm.acknowledgedBy.isEmpty() ? 1 : 0;
    return n;
}

std::optional<Rule> AlarmMonitor::lastRule() const
{
    if (raised.isEmpty())
        return std::nullopt;
    return raised.last().signal.rule;
}

QVector<SeriesKey> AlarmMonitor::keys() const
{
    QVector<SeriesKey> keys;
    for (const Series &s : series)
        keys << s.key;
    return keys;
}

// The settings are asked for on each call. A key without a series still gets a chart, with its
// settings but no results.
Chart AlarmMonitor::chart(const SeriesKey &key) const
{
    for (const Series &s : series)
        if (s.key == key)
            return evaluate(s.results, settingsOf ? settingsOf(key) : Settings());
    return evaluate({}, settingsOf ? settingsOf(key) : Settings());
}

} // namespace spc
