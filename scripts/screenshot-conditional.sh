#!/usr/bin/env bash
# Takes a picture of the inspection window judging by non-binary statements (ILAC-G8):
# the simulated probe scenario, limits 12.0m to 12.4m, an accuracy of 1 % + 3 counts
# (U = 2 (1 % R + 3 μΩ) / √3, about 0.145 mΩ), the decision rule non-binary, and four
# parts scanned one per touch: 12.300 mΩ CONDITIONAL-PASS (R + U crosses 12.4m), 12.180 mΩ
# PASS, 12.520 mΩ CONDITIONAL-FAIL-HI, 11.900 mΩ CONDITIONAL-FAIL-LO (shown last).
#   scripts/screenshot-conditional.sh [out.png]
# Takes about 65 s.
source "$(dirname "$0")/screenshot-common.sh"
out=${1:-docs/screenshot-conditional.png}
mkdir -p "$(dirname "$out")"
steps="trigger inspectAct; wait 1000"
steps+="; type pointEdit J1; type operatorEdit Wang; type inspLowEdit 12.0m; type inspHighEdit 12.4m"
steps+="; type inspAccuracyEdit 1%+3; index inspDecisionRule 2"
steps+="; click readbackBtn; wait 300"   # start: connects, uploads, samples every 500 ms
for id in C-0041 C-0042 C-0043 C-0044; do
  steps+="; type dutEdit $id; wait 13500"   # the next part's open phase
done
# A runtime folder of its own: the simulated node's lock is not shared with another
# simulated program running on the machine.
runtime=$(mktemp -d)
take_pictures 2200x1200 "$steps; shoot $out MainWindow inspectionWindow" OHM_SIM_SCENARIO=probe XDG_RUNTIME_DIR="$runtime"
rm -rf "$runtime"
