#pragma once
// The spread of a bench's repetitions: every figure a bench compares is printed as the
// minimum, median and maximum of its runs, ours and the peer's from the same run.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace benchstats {

struct Spread {
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
};

// Of at least one value; the median of an even count is the mean of the middle two.
inline Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    spread.min = values.front();
    spread.max = values.back();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return spread;
}

// "label: min 1.234 / median 1.300 / max 1.500 unit (n runs)"; `of` names what the
// values are of.
inline void printSpread(const char *label, const std::vector<double> &values, const char *unit,
                        const char *format = "%.3f", const char *of = "runs")
{
    const Spread s = spreadOf(values);
    char line[256];
    std::snprintf(line, sizeof line, "%%s: min %s / median %s / max %s %%s (%%zu %%s)\n", format, format, format);
    std::printf(line, label, s.min, s.median, s.max, unit, values.size(), of);
}

// A figure of /proc/self/status in KiB ("VmHWM:" the peak resident memory), -1 if absent.
inline long statusKiB(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

} // namespace benchstats
