#include "sim/demoseed.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

namespace sim {

// A reading that drifts slowly around 12.3 mΩ, like a contact warming up: encoded with
// three decimals in mΩ (divide by 1000).
ReadingCode nextDemoReading()
{
    static std::mutex mutex;
    static std::mt19937 random(20261216);
    static double milliohm = 12.300;
    std::lock_guard<std::mutex> lock(mutex);
    std::normal_distribution<double> step(0.0, 0.004);
    milliohm = std::clamp(milliohm + step(random) + (12.300 - milliohm) * 0.02, 11.0, 14.0);
    return SimInstrument::encodeReading(std::uint32_t(std::lround(milliohm * 1000.0)), 4, 3, 1);
}

void seedDemoInstrument()
{
    SimInstrument &instrument = SimInstrument::instance();
    instrument.setReadingGenerator(nextDemoReading);
    instrument.setModeFlag(1);   // automatic ranging
    instrument.setRangeCode(8);  // 10mΩ
    std::vector<ReadingCode> records;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> spread(-150, 150);
    for (int k = 0; k < 36; ++k) {
        if (k % 12 == 5) // a few stored readings of a bigger part, in Ω
            records.push_back(SimInstrument::encodeReading(std::uint32_t(1500 + spread(random)), 4, 3, 2));
        else
            records.push_back(SimInstrument::encodeReading(std::uint32_t(12300 + spread(random)), 4, 3, 1));
    }
    instrument.setStoredRecords(records);
}

} // namespace sim
