#pragma once
// The simulated instrument as every sampling bench drives it: 12.000 to 13.000 mΩ in
// 1 μΩ steps (automatic ranging, 10 mΩ range), so that consecutive rows differ and a
// lost or doubled row shows. Without widgets, for the console benches too.

#include "sim/siminstrument.h"

#include <cstdint>

namespace benchsupport {

inline void seedSweepingInstrument()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setReadingGenerator([raw = std::uint32_t(12000)]() mutable {
        raw = raw >= 13000 ? 12000 : raw + 1;
        return sim::SimInstrument::encodeReading(raw, 4, 3, 1);
    });
    instrument.setModeFlag(1);
    instrument.setRangeCode(8);
}

} // namespace benchsupport
