#!/usr/bin/env bash
# Takes a picture of the inspection window under Xvfb testing parts under the example
# test plan: the simulated instrument in its probe-points scenario (an operator touching
# the plan's four points J1-J4 of part after part), sampling every 500 ms. EX-0001 is
# scanned and its four points captured (the part PASS), then EX-0002 is scanned and the
# picture taken once its J1 is captured: the points list with their states and the
# banner "Touch J2 — 2 of 4".
#   scripts/screenshot-plan.sh [out.png]
# A part of the scenario takes 57 s (114 readings): 5 s in the air for the scan, then per
# point 2 s in the air and 11.5 s of contact. Takes about 80 s.
source "$(dirname "$0")/screenshot-common.sh"
out=${1:-docs/screenshot-plan.png}
mkdir -p "$(dirname "$out")"
steps="trigger inspectAct; wait 1000"
steps+="; type operatorEdit Wang; index planCombo 1"   # the example plan, the only one
steps+="; value spinBox 500; click readbackBtn; wait 300"   # start: connects, uploads, samples
steps+="; type dutEdit EX-0001; wait 57000"   # the whole first part, scanned in the air
steps+="; type dutEdit EX-0002; wait 14000"   # its J1 captured, the probes lifted for J2
take_pictures 2200x900 "$steps; shoot $out inspectionWindow" OHM_SIM_SCENARIO=probe-points
