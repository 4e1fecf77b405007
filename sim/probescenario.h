#pragma once
// The "probe" scenario of the simulated instrument: an operator testing parts one after
// the other, as the inspection window sees it. For every part, one live reading per
// measurement request:
//   open    4 × OL (probes in the air)
//   bounce  a high reading, OL, a nearer one, OL (the tips land)
//   settle  5 readings that approach the part's value (0.5 % above it, halving)
//   hold    14 readings within ±2 μΩ of it (24 readings drifting up 8 μΩ each for the
//           part that never settles, longer than 10 s of contact at 500 ms)
//   lift    back to open for the next part
// The parts, in mΩ: 12.300, 12.180, 12.520, 11.900 and one drifting up from 12.200,
// then again from the first; with limits 12.0m-12.4m they give PASS, PASS, FAIL-HI,
// FAIL-LO and UNSTABLE. All readings are mΩ with three decimals (range 10mΩ).

#include "sim/siminstrument.h"

#include <cstdint>

namespace sim {

class ProbeCycle
{
public:
    // The reading of the `index`-th request (0 for the first) of the endless cycle.
    static ReadingCode reading(std::uint64_t index);
    // The cycle's length in readings: one pass over every part.
    static std::uint64_t length();
};

// The next reading of the process's one probe cycle (thread-safe), for
// SimInstrument::setReadingGenerator.
ReadingCode nextProbeReading();

// The reading that means OL: 1100.0 (11000 / 10).
ReadingCode overloadReading();

} // namespace sim
