/*
 * Computes the four capability indices from two limits, a mean and two sigmas. capabilityOf makes
 * one pass over the results to get these figures and hands them to capability, which calls the two
 * bare formulas once per sigma. A missing figure travels through as NaN and becomes a dash only in
 * Index::text.
 */
#include "judgement/capability.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace judgement {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
}

void MovingRange::add(double value)
{
    if (std::isnan(value))
        return;
    // The first value has no neighbour and adds no range. For 1, NaN, 3 the sum is 2 with n = 2,
    // so the mean range is 2.
    if (n > 0)
        sum += std::fabs(value - last);
    last = value;
    ++n;
}

double MovingRange::mean() const
{
    return n < 2 ? NaN : sum / double(n - 1);
}

double MovingRange::sigmaWithin() const
{
    return mean() / MovingRangeD2;
}

QString Index::text(int decimals) const
{
    const QString figure = std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
    return QStringLiteral("%1 %2 (n=%3)").arg(QLatin1String(name), figure).arg(n);
}

double indexP(double low, double high, double sigma)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(sigma) || sigma <= 0)
        return NaN;
    // The limits may come in either order: 11 and 9 with sigma 0.25 give 2 / 1.5 = 1.33.
    return (std::max(low, high) - std::min(low, high)) / (6.0 * sigma);
}

double indexPk(double low, double high, double mean, double sigma)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(mean) || !std::isfinite(sigma) || sigma <= 0)
        return NaN;
    // Negative when the mean lies outside the limits.
    return std::min(std::max(low, high) - mean, mean - std::min(low, high)) / (3.0 * sigma);
}

Capability capability(double low, double high, double mean, double sigmaWithin, double sigmaOverall, std::int64_t n)
{
    Capability c;
    c.sigmaWithin = sigmaWithin;
    c.sigmaOverall = sigmaOverall;
    c.cp = {"Cp", indexP(low, high, sigmaWithin), n};
    c.cpk = {"Cpk", indexPk(low, high, mean, sigmaWithin), n};
    c.pp = {"Pp", indexP(low, high, sigmaOverall), n};
    c.ppk = {"Ppk", indexPk(low, high, mean, sigmaOverall), n};
    return c;
}

Capability capabilityOf(const std::vector<double> &valuesInOrder, double low, double high)
{
    MovingRange ranges;
    std::int64_t n = 0;
    double mean = 0;
    double m2 = 0;
    for (double x : valuesInOrder) {
        if (std::isnan(x))
            continue;
        ranges.add(x);
        ++n;
        // Welford's update: `d` uses the mean before this value, the last factor the mean after
        // it. For 10, 12, 14, m2 goes 0, 2, 8, and the overall sigma is sqrt(8 / 2) = 2.
        const double d = x - mean;
        mean += d / double(n);
        m2 += d * (x - mean);
    }
    const double overall = n < 2 ? NaN : std::sqrt(std::max(0.0, m2) / double(n - 1));
    return capability(low, high, n ? mean : NaN, ranges.sigmaWithin(), overall, n);
}

} // namespace judgement
