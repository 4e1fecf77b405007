#!/usr/bin/env bash
# Takes a picture of the real program under Xvfb with the inspection window open beside
# the main window: the simulated instrument in its probe scenario (an operator touching
# parts one after the other), sampling every 500 ms, limits 12.0m to 12.4m, and five
# parts scanned one per touch: PASS, PASS, FAIL-HI, FAIL-LO and UNSTABLE.
#   scripts/screenshot-inspection.sh [out.png]
# The probe cycle gives a part every 13.5 s (27 readings); each id is typed while the
# probes are still in the air, as a scanner would. Takes about 75 s.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot-inspection.png}
program=build/micro-ohm-meter-simulated
mkdir -p "$(dirname "$out")"

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 2200x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prog=
results=$(mktemp -d)
trap 'kill $prog $xvfb 2>/dev/null || true; rm -rf "$results"' EXIT
export DISPLAY=$display
sleep 1
# Results files of this run go to a temporary folder, not the user's.
OHM_SIM_SCENARIO=probe XDG_DATA_HOME=$results "$program" >/dev/null 2>&1 &
prog=$!
sleep 3

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.7}"; }
geometry() {
  xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width/{w=$NF} /^ *Height/{h=$NF} END{print x, y, w, h}'
}
picture() {
  read -r mx my mw mh < <(geometry "Micro Ohm Meter")
  read -r tx ty tw th < <(geometry "Inspection")
  local x0=$(( mx < tx ? mx : tx )) y0=$(( my < ty ? my : ty ))
  local x1=$(( mx + mw > tx + tw ? mx + mw : tx + tw )) y1=$(( my + mh > ty + th ? my + mh : ty + th ))
  local gap=$(( mx + mw )) shorter=$(( mh < th ? mh : th ))
  import -window root -crop "$(( x1 - x0 ))x$(( y1 - y0 ))+$x0+$y0" +repage "$1"
  convert "$1" -fill '#c9ccd1' -draw "rectangle $(( gap - x0 )),0 $(( tx - x0 - 1 )),$(( y1 - y0 ))" "$1"
  if [ "$mh" -ne "$th" ]; then
    local lx=$(( mh < th ? mx : tx )) lw=$(( mh < th ? mw : tw ))
    convert "$1" -fill '#c9ccd1' -draw "rectangle $(( lx - x0 )),$(( shorter )) $(( lx - x0 + lw - 1 )),$(( y1 - y0 ))" "$1"
  fi
  echo "$1"
}

click 100 11                      # Tools
xdotool key Up Up Return; sleep 1 # Inspection, above Publish... at the end of the menu
win=$(xdotool search --name '^Inspection$' | head -1)
xdotool windowfocus --sync "$win"; sleep 0.5
# From the id field (focused when the window opens): point, operator, low, high.
xdotool key Tab; xdotool type J1
xdotool key Tab; xdotool type Wang
xdotool key Tab; xdotool type 12.0m
xdotool key Tab; xdotool type 12.4m
xdotool key Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab; sleep 0.5
read -r mx my _ _ < <(geometry "Micro Ohm Meter")
click $(( mx + 65 )) $(( my + 120 )) 1   # start: connects, uploads, samples every 500 ms
xdotool windowfocus --sync "$win"; sleep 0.3
start=$(date +%s.%N)
for id in C-0041 C-0042 C-0043 C-0044 C-0045; do
  xdotool type "$id"; xdotool key Return
  # The next part's open phase, 13.5 s after this one's.
  start=$(echo "$start + 13.5" | bc)
  while [ "$(echo "$(date +%s.%N) < $start" | bc)" = 1 ]; do sleep 0.2; done
done
sleep 3                            # the drifting part: UNSTABLE after 10 s of contact
picture "$out"
