#pragma once
// micro-ohm-meter-cli: the instrument from a shell. `run` is the whole program; the
// real build's main and the simulated build's main (sim/simulatedcli.cpp) call it.

#include "device/hidrawnode.h"

namespace cli {

enum class Build {
    Real,      // hidapi's hidraw backend; --simulated hands over to the simulated build
    Simulated, // linked against the simulated instrument; --simulated is accepted
};

// Exit statuses.
enum Status {
    Success = 0,
    Failure = 1,          // anything else: a file that cannot be written, an invalid upload
    UsageError = 2,       // bad command, option or value
    NoInstrument = 3,     // none plugged in, none answers, or --device is no hidraw node
    PermissionDenied = 4, // a node refused to be opened
    LinkLost = 5,         // the instrument stopped answering during the run, or ten
                          // samples in a row failed
    InUse = 6,            // another program of ours holds the node
    CaptureFailed = 7,    // capture: the part was judged FAIL-LO or FAIL-HI; under a
                          // plan: the part is FAIL
    NotCaptured = 8,      // capture: no stable reading before the timeout (UNSTABLE); under
                          // a plan: the part is INCOMPLETE
    NotFitted = 10,       // heatrun: the cooling curve cannot be fitted (too few readings,
                          // readings at or below R∞, no fall), or the cold data is refused
};

// `checkNode` judges a --device path before hidapi sees it: hidraw::checkNode for the
// real hidapi.
int run(int argc, char *argv[], Build build, const hidraw::NodeCheck &checkNode);

} // namespace cli
