#!/usr/bin/env bash
# Takes a picture of the real program under Xvfb with the inspection window open beside
# the main window: the simulated instrument in its probe scenario (an operator touching
# parts one after the other), sampling every 500 ms, limits 12.0m to 12.4m, and five
# parts scanned one per touch: PASS, PASS, FAIL-HI, FAIL-LO and UNSTABLE.
#   scripts/screenshot-inspection.sh [out.png]
# The probe cycle gives a part every 13.5 s (27 readings); each id is entered while the
# probes are still in the air, as a scanner would. Takes about 75 s.
source "$(dirname "$0")/screenshot-common.sh"
out=${1:-docs/screenshot-inspection.png}
mkdir -p "$(dirname "$out")"
steps="trigger inspectAct; wait 1000"
steps+="; type pointEdit J1; type operatorEdit Wang; type inspLowEdit 12.0m; type inspHighEdit 12.4m"
steps+="; click readbackBtn; wait 300"   # start: connects, uploads, samples every 500 ms
for id in C-0041 C-0042 C-0043 C-0044 C-0045; do
  steps+="; type dutEdit $id; wait 13500"   # the next part's open phase
done
steps+="; wait 8000"                       # the drifting part: UNSTABLE after 10 s of contact
take_pictures 2200x900 "$steps; shoot $out MainWindow inspectionWindow" OHM_SIM_SCENARIO=probe
