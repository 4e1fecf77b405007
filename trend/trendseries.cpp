/*
 * Keeps the raw readings in three parallel vectors and derives statistics, moving ranges and
 * verdict counts from their corrected values. A new reading is stored and then passed through
 * enter(); a changed correction or limit replays all stored readings through the same step, so
 * both routes give the same figures.
 */
#include "trend/trendseries.h"

#include "device/shownvalue.h"

#include <algorithm>
#include <cmath>

namespace trend {

bool TrendSeries::append(double x, const protocol::ShownValue &value)
{
    if (!value.valid)
        return false;
    const double ohms = protocol::ohmsValue(value);
    const int r = value.overload ? 0 : resolutionExponent(value);
    // OL stores 0 only to keep the vectors aligned and must not touch `finest`. The flag is needed
    // because 0 is also a real exponent: a first reading with 2 would otherwise yield 0.
    if (!value.overload) {
        finest = haveResolution ? std::min(finest, r) : r;
        haveResolution = true;
    }
    xs.push_back(x);
    raws.push_back(ohms);
    digits.push_back(static_cast<signed char>(r));
    enter(size() - 1);
    return true;
}

void TrendSeries::enter(int i)
{
    const double shown = corrected(i);
    // Count and extremes are taken before add(), which may change them. The strict comparisons
    // below let the earlier reading keep its digit on a tie.
    const std::int64_t before = whole.count();
    const double lowest = whole.minimum();
    const double highest = whole.maximum();
    whole.add(x(i), shown);
    ranges.add(shown);
    verdicts.add(limits_.verdict(shown));
    if (std::isnan(shown))
        return;
    const int d = digits[std::size_t(i)];
    if (before == 0 || shown < lowest)
        minDigit = d;
    if (before == 0 || shown > highest)
        maxDigit = d;
}

// Correction and limits survive, so they apply to the next readings as well.
void TrendSeries::clear()
{
    xs.clear();
    raws.clear();
    digits.clear();
    minDigit = maxDigit = 0;
    haveResolution = false;
    finest = 0;
    whole = RunningStats();
    ranges = judgement::MovingRange();
    verdicts = judgement::VerdictCounts();
}

// Relies on ascending x, both for the binary search and for stopping at the first x past `to`. The
// digit outputs stay untouched if no reading in the range has a value.
RunningStats TrendSeries::statsBetween(double from, double to, int *minimumDigit, int *maximumDigit) const
{
    RunningStats part;
    auto first = std::lower_bound(xs.begin(), xs.end(), from);
    for (auto it = first; it != xs.end() && *it <= to; ++it) {
        const int i = int(it - xs.begin());
        const double shown = corrected(i);
        const std::int64_t before = part.count();
        const double lowest = part.minimum();
        const double highest = part.maximum();
        part.add(*it, shown);
        if (std::isnan(shown))
            continue;
        if (minimumDigit && (before == 0 || shown < lowest))
            *minimumDigit = digits[std::size_t(i)];
        if (maximumDigit && (before == 0 || shown > highest))
            *maximumDigit = digits[std::size_t(i)];
    }
    return part;
}

double TrendSeries::meanOfLastRaw(int count) const
{
    double sum = 0;
    int taken = 0;
    // OL is skipped without using up the count: for 1, 2, OL, 4 and a count of 2 the mean is 3.
    for (auto it = raws.rbegin(); it != raws.rend() && taken < count; ++it) {
        if (std::isnan(*it))
            continue;
        sum += *it;
        ++taken;
    }
    return taken ? sum / taken : NoValue;
}

void TrendSeries::setCorrection(const judgement::Correction &correction)
{
    correction_ = correction;
    recompute();
}

void TrendSeries::setLimits(const judgement::Limits &limits)
{
    limits_ = limits;
    recompute();
}

// `finest` is left alone, as it depends only on the raw readings. The stored order matters to the
// moving ranges.
void TrendSeries::recompute()
{
    whole = RunningStats();
    ranges = judgement::MovingRange();
    verdicts = judgement::VerdictCounts();
    minDigit = maxDigit = 0;
    for (int i = 0; i < size(); ++i)
        enter(i);
}

} // namespace trend
