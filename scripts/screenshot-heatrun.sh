#!/usr/bin/env bash
# Takes a picture of the Temperature rise window under Xvfb beside the main window: the
# simulated instrument in its cooling scenario (a copper winding of 12.000 mΩ at 20 °C,
# 97 °C at switch-off, coolant 22 °C; time constant 60 s so that the picture does not take
# half an hour), sampled every 500 ms. The cold data and a rated power of 37 kW are typed,
# the switch-off is marked and sampling started at once (the simulated winding is switched
# off at its first reading, some 0.7 s later), and the picture is taken 50 s later with
# the readings, the fitted curve extrapolated to t = 0, R2 and Δθ.
#   scripts/screenshot-heatrun.sh [out.png]
# Takes about 60 s.
source "$(dirname "$0")/screenshot-common.sh"
out=${1:-docs/screenshot-heatrun.png}
mkdir -p "$(dirname "$out")"
steps="trigger heatRunAct; wait 700"
steps+="; type coldEdit 12.000m; type coldTemperatureEdit 20; type ambientEdit 22; type ratedPowerEdit 37"
steps+="; value spinBox 500; click switchOffButton; click readbackBtn"   # start: connects, uploads, samples
steps+="; wait 50000"
take_pictures 2200x1000 "$steps; shoot $out MainWindow heatRunWindow" OHM_SIM_SCENARIO=cooling=60
