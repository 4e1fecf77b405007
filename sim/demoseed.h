#pragma once
// The state the simulated builds start from: a live reading that drifts slowly around
// 12.3 mΩ in automatic ranging (range 10mΩ) and three dozen stored records. Shared by
// the simulated window and the simulated command-line logger, so both show the same
// instrument.

#include "sim/siminstrument.h"

namespace sim {

// Seeds the one SimInstrument of the process.
void seedDemoInstrument();

// The next value of the drifting live reading (what the seeded instrument measures).
ReadingCode nextDemoReading();

} // namespace sim
