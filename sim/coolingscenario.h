#pragma once
// The "cooling" scenario of the simulated instrument: a copper winding just switched off
// after its heat run, read while it cools back towards the coolant temperature. The
// live reading approaches the ambient resistance exponentially, at the instrument's
// resolution (mΩ with three decimals, range 10mΩ), with a little noise:
//
//   R(t) = R∞ + (R2 − R∞)·e^(−t/τ) + noise, t the seconds since the first measurement
//   request (the switch-off), the noise a repeating 0, +1, 0, −1, +1, 0, −1, 0 μΩ by
//   request.
//
// The winding: R1 = 12.000 mΩ at θ1 = 20.0 °C, copper with k = 234.5 (the classic value;
// give it as a k, since the program's copper is IEC 60228's 234.45), coolant θa = 22.0 °C,
// θ2 = 97.0 °C at switch-off, so
//   R∞ = 12 · 256.5 / 254.5 = 12.094303 mΩ, R2 = 12 · 331.5 / 254.5 = 15.630648 mΩ,
//   Δθ = 75.0 K.
// τ is 300 s unless the scenario gives another (a few seconds for the tests and the
// screenshots).

#include "sim/siminstrument.h"

#include <cstdint>

namespace sim {

class CoolingCurve
{
public:
    static constexpr double DefaultTauSeconds = 300.0;
    static constexpr long ColdMicroohms = 12000;
    static constexpr double ColdCelsius = 20.0;
    static constexpr double AmbientCelsius = 22.0;

    // The reading `seconds` after switch-off, the `index`-th request (for the noise).
    static ReadingCode reading(double seconds, std::uint64_t index, double tauSeconds);
    // The same in μΩ, as the instrument rounds it.
    static long microohms(double seconds, std::uint64_t index, double tauSeconds);
};

// Starts the process's one cooling curve with time constant `tauSeconds`; the switch-off
// is the first measurement request after this.
void startCooling(double tauSeconds);
// The next reading of that curve (thread-safe), for SimInstrument::setReadingGenerator.
ReadingCode nextCoolingReading();

} // namespace sim
