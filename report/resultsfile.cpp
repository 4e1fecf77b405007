/*
 * Turns a results file into what the report prints: rows split into counted results and chart
 * records, one summary of figures over the results, and the texts of values and limits. The reader
 * hands over verified rows one at a time, and they reach the caller's structure only once the
 * whole file has passed. The summary is then made in a single pass in file order, with points and
 * parts tallied separately.
 */
#include "report/resultsfile.h"

#include "device/shownvalue.h"
#include "results/tally.h"
#include "judgement/capability.h"
#include "trend/trendstats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {
namespace {

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

} // namespace

bool readResultsFile(const QString &path, ResultsFile &file, ReadError &error, const Texts &tx)
{
    // Row by row: the report keeps each row without its chain (it prints the head only);
    // texts that repeat from row to row (instrument, program, operator, plan) are shared.
    results::Facts facts;
    // Collected in locals, so a file refused halfway leaves nothing of its rows in the caller's
    // structure.
    QVector<Result> rows;
    QVector<Result> records;
    const bool read = results::readFileRows(path, facts, error, [&tx](const char *source) { return tx(results::ReaderContext, source); },
                                            [&rows, &records](const Result &row, int) {
                                                QVector<Result> &into = results::isResult(row.kind) ? rows : records;
                                                into.append(row);
                                                into.last().chain = QByteArray();
                                            });
    if (!read)
        return false;
    file.path = path;
    file.format = facts.format;
    file.sha256 = facts.sha256;
    file.chainHead = facts.chainHead;
    file.results.swap(rows);
    file.records.swap(records);
    return true;
}

QString outcomeWord(Outcome outcome)
{
    return QString::fromLatin1(results::verdictWord(outcome));
}

QString ohmsText(double value, int lastDigit)
{
    // Infinities get the dash too, not just NaN.
    return std::isfinite(value) ? trend::formatOhms(value, lastDigit) : QStringLiteral("—");
}

QString limitsPairText(double low, double high, int resolution)
{
    const auto limit = [resolution](double value) {
        // The smaller exponent is the finer digit: with readings at -5 and a limit that needs -6,
        // the limit is shown at -6, so it is never rounded to the readings' digits.
        return ohmsText(value, std::min(resolution, trend::figureLastDigit(value, 0) + 1));
    };
    if (std::isnan(low) && std::isnan(high))
        return QString();
    if (!std::isnan(low) && !std::isnan(high))
        return limit(low) + QStringLiteral(" ≤ R ≤ ") + limit(high);
    if (!std::isnan(low))
        return QStringLiteral("R ≥ ") + limit(low);
    return QStringLiteral("R ≤ ") + limit(high);
}

Summary summarize(const QVector<Result> &results)
{
    Summary s;
    trend::RunningStats stats;
    judgement::MovingRange ranges;
    bool haveLimits = false;
    bool haveResolution = false;
    // NaN from the start, so that a file without limits ends with none rather than with limits of
    // 0.
    s.lowOhms = s.highOhms = Missing;
    results::Tally points(results::TallyOf::Points);
    results::Tally parts(results::TallyOf::Parts);
    for (const Result &r : results) {
        // Tested before part rows are skipped, so one simulated row of either kind marks the whole
        // file.
        s.simulated = s.simulated || r.instrument.startsWith(QLatin1String("simulated"));
        // Counted by the one tally rule, points and parts apart.
        if (r.kind == results::Kind::Part) {
            parts.add(r.verdict);
            // A part row adds only its verdict: its value, limits and digits stay out of the
            // points' figures.
            continue;
        }
        points.add(r.verdict);
        if (r.verdict != Outcome::Unstable && !std::isnan(r.ohms)) {
            stats.add(0, r.ohms);
            // Fed in file order, since a moving range depends on which values are neighbours; the
            // values on either side of a left-out row follow each other here.
            ranges.add(r.ohms);
            const int resolution = trend::resolutionExponent(protocol::parseShownValue(r.reading));
            // The finest digit wins: exponents -5 and -6 give -6. The flag keeps the initial 0 out
            // of the comparison, where it would beat a reading whose last digit is at 10^1.
            s.resolution = haveResolution ? std::min(s.resolution, resolution) : resolution;
            haveResolution = true;
        }
        // Unstable points take part here, although their values are left out above; a row with no
        // limits at all does not count as a change.
        if (!std::isnan(r.lowOhms) || !std::isnan(r.highOhms)) {
            // NaN never equals itself, so a plain comparison would report a change between two
            // rows that both lack the same limit.
            const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
            if (!haveLimits) {
                s.lowOhms = r.lowOhms;
                s.highOhms = r.highOhms;
                haveLimits = true;
            } else if (!same(s.lowOhms, r.lowOhms) || !same(s.highOhms, r.highOhms)) {
                s.limitsChanged = true;
            }
        }
    }
    // Has to come before the capability call below: limits that held for only some of the results
    // must not yield a Cp or Cpk for all of them.
    if (s.limitsChanged)
        s.lowOhms = s.highOhms = Missing;
    s.count = points.total();
    s.pass = points.count(Outcome::Pass);
    s.failLow = points.count(Outcome::FailLow);
    s.failHigh = points.count(Outcome::FailHigh);
    s.conditionalPass = points.count(Outcome::ConditionalPass);
    s.conditionalFailLow = points.count(Outcome::ConditionalFailLow);
    s.conditionalFailHigh = points.count(Outcome::ConditionalFailHigh);
    s.unstable = points.count(Outcome::Unstable);
    s.notJudged = points.count(Outcome::NotJudged);
    s.parts = parts.total();
    s.partPass = parts.count(Outcome::Pass);
    s.partFail = parts.count(Outcome::Fail);
    s.partIncomplete = parts.count(Outcome::Incomplete);
    s.yieldPercent = points.yieldPercent();
    s.values = stats.count();
    s.mean = stats.mean();
    s.standardDeviation = stats.standardDeviation();
    s.minimum = stats.minimum();
    s.maximum = stats.maximum();
    const judgement::Capability c = judgement::capability(s.lowOhms, s.highOhms, s.mean, ranges.sigmaWithin(),
                                                          s.standardDeviation, s.values);
    s.cp = c.cp.value;
    s.cpk = c.cpk.value;
    s.pp = c.pp.value;
    s.ppk = c.ppk.value;
    return s;
}

} // namespace report
