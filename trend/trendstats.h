#pragma once
// What a series of resistance readings means: running statistics and the texts of the
// figures. Pure arithmetic on ohms, QtCore only; the trend window draws and shows what
// this computes. Limits, verdicts and corrections are judgement/'s.

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace protocol {
struct ShownValue;
}

namespace trend {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// Count, extremes, mean, standard deviation and least-squares slope of a series, updated
// in O(1) per reading. Mean and spread use Welford's update (no sum of squares that
// cancels); the slope uses the same form for the co-moment of time and value, with time
// taken relative to the first reading so that epoch seconds lose no digits.
// An overload (NaN) counts as OL and enters nothing else.
class RunningStats
{
public:
    void add(double x, double ohms);

    std::int64_t count() const { return n; }             // readings with a value
    std::int64_t overloadCount() const { return ol; }
    double minimum() const { return n ? lo : NoValue; }
    double maximum() const { return n ? hi : NoValue; }
    double span() const { return n ? hi - lo : NoValue; }
    double mean() const { return n ? meanY : NoValue; }
    // Sample standard deviation (n - 1); NaN below two readings.
    double standardDeviation() const;
    // Least-squares slope of the value against x, in ohms per unit of x; NaN below two
    // readings or when every reading has the same x.
    double slope() const;

private:
    std::int64_t n = 0;
    std::int64_t ol = 0;
    double lo = 0;
    double hi = 0;
    double x0 = 0;     // x of the first reading with a value
    double meanX = 0;  // of x - x0
    double meanY = 0;
    double m2Y = 0;    // sum of squared deviations of the value
    double m2X = 0;    // of x
    double cXY = 0;    // co-moment of x and the value
};

// The power of ten of the last shown digit of a reading: "12.345mΩ" is -6, "100Ω" is 0;
// 0 for OL or an invalid value.
int resolutionExponent(const protocol::ShownValue &value);

// The power of ten of the SI prefix that shows `ohms` with one to three digits before
// the point: -6 (μΩ), -3 (mΩ), 0 (Ω) or 3 (kΩ).
int prefixExponent(double ohms);
QString prefixedUnit(int exponent); // "μΩ", "mΩ", "Ω", "kΩ"

// `ohms` with an SI prefix and its last digit at 10^lastDigitExponent, the number and the
// unit joined without a space as the tables show readings: formatOhms(0.0123456, -7) is
// "12.3456mΩ". Empty for NaN. A zero takes the prefix that shows one decimal. The prefix
// is chosen after rounding: formatOhms(0.00099999, -7) is "1.0000mΩ", not "1000.0μΩ".
QString formatOhms(double ohms, int lastDigitExponent);
// Where the last digit of a figure goes: one digit below the readings' finest step
// (`resolution`, see resolutionExponent), but no more than seven significant digits (one
// beyond the instrument's six), so that a figure of ohm readings among milliohm ones does
// not carry tenths of microohms.
int figureLastDigit(double ohms, int resolution);

// The same under a given prefix (-6, -3, 0, 3), as the labels of one axis share one.
QString formatOhmsWithPrefix(double ohms, int prefix, int lastDigitExponent);

// The number of histogram bins for `values` by the Freedman-Diaconis rule: bin width
// 2 IQR / n^(1/3) over the values' range, at least `fewest` and at most `most`; `fewest`
// when the values have no spread (or fewer than two values). The quartiles interpolate
// linearly between the sorted values. NaN values are skipped.
int freedmanDiaconisBins(std::vector<double> values, int fewest = 5, int most = 100);

// The histogram of `values` (NaN skipped) that the trend window and the report draw:
// freedmanDiaconisBins() equal bins from the smallest value to the largest, each value
// counted in the bin it falls in (the largest in the last). Values without spread get
// bins `alikeWidth` wide around them, the values in the middle bin. No values: no bins.
struct Histogram {
    double from = 0;  // the first bin's lower edge
    double width = 0; // of every bin
    std::vector<int> counts;
};
Histogram histogram(const std::vector<double> &values, double alikeWidth);

} // namespace trend
