/*
 * Picks out the rows that belong to one plan and point and turns them into chart results, with
 * entersSeries() as the one test behind both the series and the list of keys.
 */
#include "spc/resultseries.h"

#include <cmath>

namespace spc {

bool entersSeries(const results::Row &row, const SeriesKey &key, int format)
{
    if (row.kind != results::Kind::Point || row.point != key.point || row.plan != key.plan)
        return false;
    if (row.verdict == results::Verdict::Unstable)
        return false;
    return std::isfinite(results::judgedOhms(row, format));
}

bool startsBaseline(const results::Row &row, const SeriesKey &key)
{
    return row.kind == results::Kind::Baseline && row.point == key.point && row.plan == key.plan;
}

QVector<Result> seriesOf(const QVector<results::Row> &rows, const SeriesKey &key, int format)
{
    QVector<Result> series;
    for (const results::Row &row : rows) {
        // The baseline row is not a point row, so the next test skips it: of rows 1, 2, baseline,
        // 4 only 4 remains.
        if (startsBaseline(row, key))
            series.clear();
        if (!entersSeries(row, key, format))
            continue;
        Result result;
        result.number = row.number;
        result.part = row.dut;
        result.value = results::judgedOhms(row, format);
        series << result;
    }
    return series;
}

QVector<SeriesKey> seriesKeys(const QVector<results::Row> &rows, int format)
{
    QVector<SeriesKey> keys;
    for (const results::Row &row : rows) {
        const SeriesKey key{row.plan, row.point};
        // Baseline rows are not considered here, so a key stays listed even if no result follows
        // its last baseline row.
        if (!keys.contains(key) && entersSeries(row, key, format))
            keys << key;
    }
    return keys;
}

} // namespace spc
