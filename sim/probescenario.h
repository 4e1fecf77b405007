#pragma once
// The "probe" scenario of the simulated instrument: an operator testing parts one after
// the other, as the inspection window sees it. For every part, one live reading per
// measurement request:
//   open    4 × OL (probes in the air)
//   bounce  a high reading, OL, a nearer one, OL (the tips land)
//   settle  5 readings that approach the part's value (0.5 % above it, halving)
//   hold    14 readings within ±2 μΩ of it (110 readings drifting up 8 μΩ each for the
//           part that never settles: its contact outlasts a 10 s timeout even at 100 ms
//           a reading, the fastest sampling, so the operator never leaves it early)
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

// The multi-point mode ("probe-points"): an operator testing parts under the example
// plan (resources/plans/example.json: J1 11.9m-12.4m, J2 12.1m ± 2 %, J3 24.5m-25.5m,
// J4 8.2m ± 3 % after a zero of 15 μΩ), touching the four points of each part in turn.
// Every touch is open (4 × OL), bounce, settle and hold as above; 10 × OL before each
// part while its id is scanned. The parts, in mΩ:
//   J1 12.150, J2 12.100, J3 25.000, J4 8.215   PASS
//   J3 25.900                                   FAIL (J3 FAIL-HI)
//   J2 drifting up from 12.100                  INCOMPLETE (J2 UNSTABLE)
//   J1 11.700                                   FAIL (J1 FAIL-LO)
// then again from the first.
class PlanProbeCycle
{
public:
    static ReadingCode reading(std::uint64_t index);
    static std::uint64_t length();
    // The index of the first reading of the `part`-th part (0 for the first) in the
    // cycle; from there on the readings are those of that part and the ones after it.
    static std::uint64_t partStart(int part);
    static int partCount();
};

// The next reading of the process's one multi-point cycle (thread-safe).
ReadingCode nextPlanProbeReading();

// The electrode-wear mode ("electrode-wear"): the parts of the example plan touched at
// J1-J4 as in the multi-point mode, every part good, but J1 is a resistance weld whose
// electrode wears: part k (0 for the first) settles at
//   J1 = round(12150 μΩ × (1 + 0.00005 k)) + scatter(k)
// a creep of 0.6 μΩ per part (0.005 %), under a part-to-part scatter of -8 to +8 μΩ (a
// fixed table of 16). J1's high limit is 12.4 mΩ: the parts pass for about 400 parts
// before the creep takes one over it. J2 12.100, J3 25.000 and J4 8.215 mΩ scatter the
// same way (from other places of the table) and do not creep. Not a cycle: the parts go
// on creeping.
class ElectrodeWear
{
public:
    static ReadingCode reading(std::uint64_t index);
    // The readings of one part (the same for every part), and J1's value of part `part`
    // in μΩ (before the ±2 μΩ of each held reading).
    static std::uint64_t partLength();
    static long j1Microohms(std::uint64_t part);
};

// The next reading of the process's one electrode-wear sequence (thread-safe).
ReadingCode nextElectrodeWearReading();

// The reading that means OL: 1100.0 (11000 / 10).
ReadingCode overloadReading();

} // namespace sim
