#!/usr/bin/env bash
# Builds the program and starts it.
#   ./run.sh              talk to a real instrument (USB 1a86:e429)
#   ./run.sh --simulated  talk to the built-in simulated instrument instead; its live
#                         reading is an operator touching the four points of the
#                         example test plan on part after part (open, bounce, settle,
#                         hold, lift), for Tools > Inspection: scan EX-0001, EX-0002 ...
#                         while the probes are in the air, or use it without a plan.
#                         OHM_SIM_SCENARIO=probe gives one touch per part (no plan),
#                         OHM_SIM_SCENARIO= (empty) the slowly drifting reading.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target micro-ohm-meter micro-ohm-meter-simulated
if [ "${1:-}" = "--simulated" ]; then
  export OHM_SIM_SCENARIO="${OHM_SIM_SCENARIO-probe-points}"
  exec ./build/micro-ohm-meter-simulated
fi
exec ./build/micro-ohm-meter
