#include "trend/trendstats.h"

#include "device/protocol.h"

#include "device/shownvalue.h"


#include <algorithm>
#include <cmath>

namespace trend {

// Updates mean, spread and covariance in one pass without storing readings. For the values 1 and 3
// at x 0 and 10, m2Y becomes 2, m2X 50 and cXY 10, so the deviation is 1.414 and the slope 0.2.
void RunningStats::add(double x, double ohms)
{
    if (std::isnan(ohms)) {
        ++ol;
        return;
    }
    if (n == 0) {
        // x is measured from the first reading, since epoch seconds are so large that their
        // squares and products would lose the small differences.
        x0 = x;
        lo = hi = ohms;
    } else {
        lo = std::min(lo, ohms);
        hi = std::max(hi, ohms);
    }
    ++n;
    const double dn = double(n);
    const double dx = (x - x0) - meanX;
    const double dy = ohms - meanY;
    meanX += dx / dn;
    meanY += dy / dn;
    // The deviation from the old mean times the one from the new mean: no cancellation.
    m2X += dx * ((x - x0) - meanX);
    m2Y += dy * (ohms - meanY);
    cXY += dx * (ohms - meanY);
}

double RunningStats::standardDeviation() const
{
    if (n < 2)
        return NoValue;
    // Divides by n - 1, the sample deviation. The floor at zero keeps a rounding residue from
    // reaching the square root as a negative number.
    return std::sqrt(std::max(0.0, m2Y) / double(n - 1));
}

double RunningStats::slope() const
{
    // When all readings share one x there is no spread to divide by, hence no slope.
    if (n < 2 || m2X <= 0)
        return NoValue;
    return cXY / m2X;
}

// "12.34" with exponent -3 has two decimals, so its last digit is worth 10^-5 ohms. The 0 for OL
// is only a filler.
int resolutionExponent(const protocol::ShownValue &value)
{
    if (!value.valid || value.overload)
        return 0;
    const int point = value.number.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : value.number.size() - point - 1;
    return value.exponent - decimals;
}

int prefixExponent(double ohms)
{
    const double a = std::fabs(ohms);
    if (a < 1e-3)
        return -6;
    if (a < 1)
        return -3;
    if (a < 1e3)
        return 0;
    return 3;
}

QString prefixedUnit(int exponent)
{
    // The instrument's unit of that power of ten; ohms for any other.
    for (std::size_t i = 0; i < protocol::UnitCount; ++i) {
        if (protocol::units()[i].exponent == exponent)
            return QString::fromUtf8(protocol::units()[i].text);
    }
    return QString::fromUtf8(protocol::unitOf(2)->text);
}

QString formatOhms(double ohms, int lastDigitExponent)
{
    if (!std::isfinite(ohms))
        return QString();
    const int prefix = prefixExponent(ohms == 0 ? std::pow(10.0, lastDigitExponent + 1) : ohms);
    const QString text = formatOhmsWithPrefix(ohms, prefix, lastDigitExponent);
    // The prefix suits the value as printed, not as computed: 999.96 μΩ to a tenth of a
    // microohm prints as 1000.0, which is 1.0000 mΩ. Rounding a number below 1000 to whole
    // digits or decimals reaches at most 1000 exactly, so the text then is ±1 at the next
    // prefix with the same last digit. kΩ is the largest prefix the program shows.
    if (prefix < 3) {
        const QString number = text.left(text.size() - prefixedUnit(prefix).size());
        if (std::fabs(number.toDouble()) >= 1000) {
            const int decimals = std::clamp(prefix + 3 - lastDigitExponent, 0, 12);
            return QString::number(ohms < 0 ? -1.0 : 1.0, 'f', decimals) + prefixedUnit(prefix + 3);
        }
    }
    return text;
}

// One digit finer than the resolution, but at most seven significant digits: 12345.678 at
// resolution -5 stops at -2, not at -6.
int figureLastDigit(double ohms, int resolution)
{
    const double a = std::fabs(ohms);
    if (!std::isfinite(a) || a == 0)
        return resolution - 1;
    const int leading = int(std::floor(std::log10(a)));
    return std::max(resolution - 1, leading - 6);
}

QString formatOhmsWithPrefix(double ohms, int prefix, int lastDigitExponent)
{
    if (!std::isfinite(ohms))
        return QString();
    // Prefix -3 and last digit -5 give two decimals. A last digit coarser than the prefix gives
    // none.
    const int decimals = std::clamp(prefix - lastDigitExponent, 0, 12);
    // Scaling by 1e6, 1e3 (exact) rather than dividing by 1e-6, 1e-3 (inexact).
    double scaled = ohms;
    if (prefix < 0)
        scaled = ohms * std::pow(10.0, -prefix);
    else if (prefix > 0)
        scaled = ohms / std::pow(10.0, prefix);
    QString text = QString::number(scaled, 'f', decimals);
    // No "-0.000": a value that rounds to zero is shown as zero.
    if (text.startsWith(QLatin1Char('-'))
        && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); }))
        text.remove(0, 1);
    return text + prefixedUnit(prefix);
}

namespace {

// The q-quantile of the values, interpolated linearly between neighbours in sorted order.
// Partially reorders `values` (nth_element): O(n), no full sort of a million readings.
double quantile(std::vector<double> &values, double q)
{
    // The values must not be empty, or size() - 1 wraps around. For 1, 2, 3, 4 and q = 0.75 the
    // position is 2.25, and the result 3 + 0.25 * (4 - 3) = 3.25.
    const double position = q * double(values.size() - 1);
    const std::size_t below = std::size_t(std::floor(position));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(below), values.end());
    const double a = values[below];
    if (below + 1 >= values.size())
        return a;
    // After nth_element nothing behind `below` is smaller than it, so the least of that part is
    // the next value in sorted order.
    const double b = *std::min_element(values.begin() + std::ptrdiff_t(below + 1), values.end());
    return a + (position - double(below)) * (b - a);
}

} // namespace

int freedmanDiaconisBins(std::vector<double> values, int fewest, int most)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                 values.end());
    if (values.size() < 2)
        return fewest;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    // Read through the iterators now, since quantile moves the values they point to.
    const double range = *highest - *lowest;
    const double upper = quantile(values, 0.75);
    const double lower = quantile(values, 0.25);
    const double width = 2.0 * (upper - lower) / std::cbrt(double(values.size()));
    // Written as negations so that NaN is caught as well as zero. The width is zero when the
    // quartiles coincide, even if the range is not.
    if (!(range > 0) || !(width > 0))
        return fewest;
    const double bins = std::ceil(range / width);
    // Clamped while still a double, because a far outlier can ask for more bins than an int holds.
    return int(std::clamp(bins, double(fewest), double(most)));
}

Histogram histogram(const std::vector<double> &values, double alikeWidth)
{
    Histogram h;
    double lowest = 0, highest = 0;
    bool any = false;
    for (double v : values) {
        if (std::isnan(v))
            continue;
        lowest = any ? std::min(lowest, v) : v;
        highest = any ? std::max(highest, v) : v;
        any = true;
    }
    if (!any)
        return h;
    const int bins = freedmanDiaconisBins(values);
    h.from = lowest;
    h.width = (highest - lowest) / bins;
    if (!(h.width > 0)) {
        h.width = alikeWidth;
        h.from = lowest - alikeWidth * bins / 2.0;
    }
    h.counts.assign(std::size_t(bins), 0);
    for (double v : values)
        if (!std::isnan(v))
            ++h.counts[std::size_t(std::clamp((v - h.from) / h.width, 0.0, double(bins - 1)))];
    return h;
}

} // namespace trend
