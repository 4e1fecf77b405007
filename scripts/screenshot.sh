#!/usr/bin/env bash
# Takes a screenshot of the real program window under Xvfb.
#   scripts/screenshot.sh [output.png] [program] [seconds-to-wait] [xdotool actions...]
# The program defaults to the simulated-instrument build. Actions are run with
# xdotool against the window before the picture is taken, e.g. "key ctrl+q".
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
program=${2:-build/micro-ohm-meter-simulated}
wait_s=${3:-3}
shift $(( $# < 3 ? $# : 3 ))
mkdir -p "$(dirname "$out")"

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $prog $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$program" >/dev/null 2>&1 &
prog=$!
sleep "$wait_s"
for action in "$@"; do
  # shellcheck disable=SC2086
  DISPLAY=$display xdotool $action
  sleep 1.5
done
# Cropped to the main window (its title in either language), not to a fixed size.
geometry=$(DISPLAY=$display xwininfo -name "Micro Ohm Meter" 2>/dev/null || DISPLAY=$display xwininfo -name "微欧计")
crop=$(awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^ *Width/{w=$NF}
  /^ *Height/{h=$NF} END{print w "x" h "+" x "+" y}' <<<"$geometry")
DISPLAY=$display import -window root -crop "$crop" +repage "$out"
echo "$out"
