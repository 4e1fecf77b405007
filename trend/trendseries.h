#pragma once
// The readings of one tab of the trend window: the raw values as the table shows them,
// in ohms, with their x (time in seconds since the epoch, or record number), and what
// the window derives from them under the current correction and limits: the running
// statistics of the whole series and the verdict counts, kept up to date in O(1) per
// reading. Changing the correction or the limits recomputes them from the raw values.

#include "judgement/capability.h"
#include "judgement/correction.h"
#include "judgement/limits.h"
#include "trend/trendstats.h"

#include <vector>

namespace protocol {
struct ShownValue;
}

namespace trend {

class TrendSeries
{
public:
    // Appends one reading; invalid values are ignored (false). OL enters as NaN.
    bool append(double x, const protocol::ShownValue &value);
    void clear();

    int size() const { return int(xs.size()); }
    bool isEmpty() const { return xs.empty(); }
    double x(int i) const { return xs[std::size_t(i)]; }
    double raw(int i) const { return raws[std::size_t(i)]; } // ohms as shown; NaN for OL
    double corrected(int i) const { return correction_.apply(raw(i)); }
    judgement::Verdict verdict(int i) const { return limits_.verdict(corrected(i)); }

    const RunningStats &stats() const { return whole; }
    // The moving ranges of consecutive corrected readings with a value (for σ within).
    const judgement::MovingRange &movingRange() const { return ranges; }
    const judgement::VerdictCounts &counts() const { return verdicts; }
    // The finest resolution among the readings (see resolutionExponent); 0 when empty.
    int resolution() const { return finest; }

    // The power of ten of the last shown digit of the readings that are the minimum and
    // the maximum of the whole series (see resolutionExponent): the extremes are readings
    // and are shown with the instrument's digits. 0 when empty.
    int minimumDigit() const { return minDigit; }
    int maximumDigit() const { return maxDigit; }

    // Statistics of the readings with x in [from, to], computed on demand, with the last
    // digits of their minimum and maximum when asked for.
    RunningStats statsBetween(double from, double to, int *minimumDigit = nullptr, int *maximumDigit = nullptr) const;
    // Mean of the raw values of the last `count` readings other than OL; NaN if none.
    double meanOfLastRaw(int count) const;

    const judgement::Correction &correction() const { return correction_; }
    void setCorrection(const judgement::Correction &correction);
    const judgement::Limits &limits() const { return limits_; }
    void setLimits(const judgement::Limits &limits);

private:
    void recompute();
    // Enters reading i into the whole series' figures.
    void enter(int i);

    std::vector<double> xs;
    std::vector<double> raws;
    std::vector<signed char> digits; // resolutionExponent of each reading (0 for OL)
    int minDigit = 0;
    int maxDigit = 0;
    bool haveResolution = false;
    int finest = 0;
    judgement::Correction correction_;
    judgement::Limits limits_;
    RunningStats whole;
    judgement::MovingRange ranges;
    judgement::VerdictCounts verdicts;
};

} // namespace trend
