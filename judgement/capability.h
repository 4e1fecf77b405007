#pragma once
// Process capability against two limits, by the names of the common SPC convention
// (AIAG SPC manual, 2nd ed.; ISO 22514-2):
//   Cp  = (high - low) / 6σ_within      Cpk = min(high - mean, mean - low) / 3σ_within
//   Pp  = (high - low) / 6σ_overall     Ppk = min(high - mean, mean - low) / 3σ_overall
// σ_within of single results is the mean moving range of consecutive results divided by
// d₂ = 1.128 (the bias constant of ranges of two); σ_overall is the sample standard
// deviation (n - 1) of all of them. A process that drifts has a small σ_within and a large
// σ_overall: Cp then says what the process could do, Pp what it did. QtCore only.

#include <QString>

#include <cstdint>
#include <vector>

namespace judgement {

// d₂ for subgroups of two (the moving range of consecutive results).
constexpr double MovingRangeD2 = 1.128;

// The mean moving range of consecutive values, updated in O(1) per value. NaN values
// (OL) are skipped: the range is taken between the neighbours with a value.
class MovingRange
{
public:
    void add(double value);
    std::int64_t count() const { return n; } // values with a value
    // Mean of |x_i - x_(i-1)|; NaN below two values.
    double mean() const;
    // mean() / 1.128; NaN below two values.
    double sigmaWithin() const;

private:
    std::int64_t n = 0;
    double last = 0;
    double sum = 0;
};

// One capability index with its name and the number of results it rests on.
struct Index {
    const char *name = ""; // "Cp", "Cpk", "Pp", "Ppk"
    double value;          // NaN when it cannot be computed
    std::int64_t n = 0;

    // "Cp 1.33 (n=25)"; "Cp — (n=1)" without a value.
    QString text(int decimals = 2) const;
};

struct Capability {
    Index cp{"Cp", 0, 0};
    Index cpk{"Cpk", 0, 0};
    Index pp{"Pp", 0, 0};
    Index ppk{"Ppk", 0, 0};
    double sigmaWithin;
    double sigmaOverall;
};

// The four indices from the figures: NaN where a limit, the mean or a σ is missing (NaN)
// or a σ is not above zero.
Capability capability(double low, double high, double mean, double sigmaWithin, double sigmaOverall,
                      std::int64_t n);
// The same from the results in the order they were taken (NaN values skipped).
Capability capabilityOf(const std::vector<double> &valuesInOrder, double low, double high);

// The bare formulas: (high - low) / 6σ and min(high - mean, mean - low) / 3σ.
double indexP(double low, double high, double sigma);
double indexPk(double low, double high, double mean, double sigma);

} // namespace judgement
