#pragma once
// micro-ohm-meter-cli: the instrument from a shell. `run` is the whole program; the
// real build's main and the simulated build's main (sim/simulatedcli.cpp) call it.

#include "base/exitstatus.h"
#include "device/hidrawnode.h"

namespace cli {

enum class Build {
    Real,      // hidapi's hidraw backend; --simulated hands over to the simulated build
    Simulated, // linked against the simulated instrument; --simulated is accepted
};

// Exit statuses (base/exitstatus.h).
using Status = program::ExitStatus;
using program::CaptureFailed;
using program::ConditionalFail;
using program::ConditionalPass;
using program::Failure;
using program::InUse;
using program::LinkLost;
using program::NoInstrument;
using program::NotCaptured;
using program::PermissionDenied;
using program::Success;
using program::UsageError;
using program::Signalled;
using program::NotFitted;

// `checkNode` judges a --device path before hidapi sees it: hidraw::checkNode for the
// real hidapi.
int run(int argc, char *argv[], Build build, const hidraw::NodeCheck &checkNode);

} // namespace cli
