#pragma once
// The charts of a results file: which rows make the series of one test point, and the
// chart of every point a file holds. The window, the logger and the report build their
// charts here, so they all plot and signal the same results. QtCore only.
//
// A point's series is its point rows in file order, under one plan (by the plan's name,
// or no plan) and one point name. A row enters when it carries a value that was judged:
// UNSTABLE rows and rows without a value (no reading, OL) do not. The value is the one
// the verdict was made on (after the lead zero and temperature correction).
// A baseline row of the results file (an operator started a new baseline of the chart on
// purpose) starts the series again: the chart and its limits are of the results after it.

#include "results/resultsformat.h"
#include "spc/controlchart.h"

#include <QString>
#include <QVector>

#include <functional>

namespace spc {

// What names a series.
struct SeriesKey {
    QString plan; // empty without a plan
    QString point;
    bool operator==(const SeriesKey &other) const { return plan == other.plan && point == other.point; }
};

// True when the row enters the chart of `key`.
bool entersSeries(const results::Row &row, const SeriesKey &key, int format = 2);

// True when the row is a new baseline of the chart of `key`: the series starts after it.
bool startsBaseline(const results::Row &row, const SeriesKey &key);

// The results of `key` among `rows`, oldest first, since its last baseline row.
QVector<Result> seriesOf(const QVector<results::Row> &rows, const SeriesKey &key, int format = 2);

// The keys of the series in `rows`, in the order their first result comes.
QVector<SeriesKey> seriesKeys(const QVector<results::Row> &rows, int format = 2);

} // namespace spc
