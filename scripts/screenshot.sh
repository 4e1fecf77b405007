#!/usr/bin/env bash
# Takes a picture of the real program window under Xvfb, the simulated-instrument build.
#   scripts/screenshot.sh [output.png] [steps]
# The steps (sim/demosteps.h) are played on the window before the picture, e.g.
# "click readbackBtn; wait 6000" (start, then six seconds of sampling).
source "$(dirname "$0")/screenshot-common.sh"
out=${1:-docs/screenshot.png}
steps=${2:-}
mkdir -p "$(dirname "$out")"
take_pictures 1280x800 "${steps:+$steps; }shoot $out MainWindow"
