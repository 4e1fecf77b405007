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
    if (!value.overload) {
        const int r = resolutionExponent(value);
        finest = haveResolution ? std::min(finest, r) : r;
        haveResolution = true;
    }
    xs.push_back(x);
    raws.push_back(ohms);
    const double shown = correction_.apply(ohms);
    whole.add(x, shown);
    verdicts.add(limits_.verdict(shown));
    return true;
}

void TrendSeries::clear()
{
    xs.clear();
    raws.clear();
    haveResolution = false;
    finest = 0;
    whole = RunningStats();
    verdicts = VerdictCounts();
}

RunningStats TrendSeries::statsBetween(double from, double to) const
{
    RunningStats part;
    auto first = std::lower_bound(xs.begin(), xs.end(), from);
    for (auto it = first; it != xs.end() && *it <= to; ++it)
        part.add(*it, corrected(int(it - xs.begin())));
    return part;
}

double TrendSeries::meanOfLastRaw(int count) const
{
    double sum = 0;
    int taken = 0;
    for (auto it = raws.rbegin(); it != raws.rend() && taken < count; ++it) {
        if (std::isnan(*it))
            continue;
        sum += *it;
        ++taken;
    }
    return taken ? sum / taken : NoValue;
}

void TrendSeries::setCorrection(const Correction &correction)
{
    correction_ = correction;
    recompute();
}

void TrendSeries::setLimits(const Limits &limits)
{
    limits_ = limits;
    recompute();
}

void TrendSeries::recompute()
{
    whole = RunningStats();
    verdicts = VerdictCounts();
    for (int i = 0; i < size(); ++i) {
        const double shown = corrected(i);
        whole.add(x(i), shown);
        verdicts.add(limits_.verdict(shown));
    }
}

} // namespace trend
