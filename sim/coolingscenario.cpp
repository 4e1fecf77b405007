/*
 * Produces the readings of one cooling winding for the whole process. startCooling() sets the time
 * constant and rewinds; nextCoolingReading() takes the time of its first call as zero and passes
 * the elapsed seconds to CoolingCurve, which keeps no state. Both hold the same lock.
 */
#include "sim/coolingscenario.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace sim {
namespace {

constexpr int Noise[] = {0, 1, 0, -1, 1, 0, -1, 0};
// R∞ and R2 in μΩ, from R1, θ1, θa and θ2 (see the header).
// The winding's k: 234.5, the classic value for copper.
constexpr double WindingK = 234.5;
constexpr double HotCelsius = 97.0;

struct Cooling {
    std::mutex lock;
    double tauSeconds = CoolingCurve::DefaultTauSeconds;
    bool started = false;
    Clock::time_point switchOff;
    std::uint64_t requests = 0;
};

Cooling &cooling()
{
    static Cooling c;
    return c;
}

} // namespace

long CoolingCurve::microohms(double seconds, std::uint64_t index, double tauSeconds)
{
    // Copper's resistance goes with k + θ, which gives both ends of the curve from the cold value.
    // With τ = 300 s, 300 s give 12094.303 + 3536.345 · 0.367879 = 13395.25, rounded to 13395; the
    // noise is added after rounding, in whole μΩ.
    const double cold = double(ColdMicroohms);
    const double rInf = cold * (WindingK + AmbientCelsius) / (WindingK + ColdCelsius);
    const double r2 = cold * (WindingK + HotCelsius) / (WindingK + ColdCelsius);
    const double r = rInf + (r2 - rInf) * std::exp(-seconds / tauSeconds);
    return std::lround(r) + Noise[index % (sizeof(Noise) / sizeof(Noise[0]))];
}

ReadingCode CoolingCurve::reading(double seconds, std::uint64_t index, double tauSeconds)
{
    // /1000, 3 decimals, mΩ: the 10mΩ range.
    return SimInstrument::encodeReading(std::uint32_t(microohms(seconds, index, tauSeconds)), 4, 3, 1);
}

void startCooling(double tauSeconds)
{
    Cooling &c = cooling();
    const std::lock_guard<std::mutex> guard(c.lock);
    c.tauSeconds = tauSeconds;
    c.started = false;
    c.requests = 0;
}

ReadingCode nextCoolingReading()
{
    Cooling &c = cooling();
    const std::lock_guard<std::mutex> guard(c.lock);
    const Clock::time_point now = Clock::now();
    if (!c.started) {
        c.started = true;
        c.switchOff = now;
    }
    // Exactly 0 for the first request, so the curve starts at R2.
    const double seconds = std::chrono::duration<double>(now - c.switchOff).count();
    return CoolingCurve::reading(seconds, c.requests++, c.tauSeconds);
}

} // namespace sim
