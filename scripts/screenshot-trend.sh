#!/usr/bin/env bash
# Takes a picture of the real program under Xvfb with the trend window open beside the
# main window: sampling the simulated instrument, limits nominal 12.06 mΩ ± 0.1 % and
# the temperature correction of a copper conductor at 25 °C set in the trend window.
#   scripts/screenshot-trend.sh [live.png] [stored.png]
# The first picture shows the live tab, the second (if a name is given) the stored tab.
# Both are cropped to the two windows. Clicks go to fixed places of the windows as the
# default fonts lay them out; the script stops if a window is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
live=${1:-docs/screenshot-trend.png}
stored=${2:-}
program=build/micro-ohm-meter-simulated
mkdir -p "$(dirname "$live")"

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 2200x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prog=
trap 'kill $prog $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
"$program" >/dev/null 2>&1 &
prog=$!
sleep 3

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.7}"; }
# x y width height of a top-level window, by title
geometry() {
  xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width/{w=$NF} /^ *Height/{h=$NF} END{print x, y, w, h}'
}
# Crops the screen to the smallest rectangle holding both windows.
picture() {
  read -r mx my mw mh < <(geometry "Micro Ohm Meter")
  read -r tx ty tw th < <(geometry "Trend and statistics")
  local x0=$(( mx < tx ? mx : tx )) y0=$(( my < ty ? my : ty ))
  local x1=$(( mx + mw > tx + tw ? mx + mw : tx + tw )) y1=$(( my + mh > ty + th ? my + mh : ty + th ))
  # Without a window manager the screen between and below the windows is black: paint
  # it like a desktop.
  local gap=$(( mx + mw )) shorter=$(( mh < th ? mh : th ))
  import -window root -crop "$(( x1 - x0 ))x$(( y1 - y0 ))+$x0+$y0" +repage "$1"
  convert "$1" -fill '#c9ccd1' -draw "rectangle $(( gap - x0 )),0 $(( tx - x0 - 1 )),$(( y1 - y0 ))" "$1"
  if [ "$mh" -ne "$th" ]; then
    local lx=$(( mh < th ? mx : tx )) lw=$(( mh < th ? mw : tw ))
    convert "$1" -fill '#c9ccd1' -draw "rectangle $(( lx - x0 )),$(( shorter )) $(( lx - x0 + lw - 1 )),$(( y1 - y0 ))" "$1"
  fi
  echo "$1"
}

click 100 11            # Tools
click 170 97            # Trend and statistics (after the session log entries)
read -r tx ty _ th < <(geometry "Trend and statistics")
# x from the window's left edge; y from its top (tclick) or its bottom (bclick)
tclick() { click $(( tx + $1 )) $(( ty + $2 )) "${3:-0.7}"; }
bclick() { click $(( tx + $1 )) $(( ty + th - $2 )) "${3:-0.7}"; }
bclick 213 141          # limits mode
xdotool key Down Down Return; sleep 0.7   # nominal ± percent
bclick 157 74; xdotool type "12.06m"; xdotool key Return
bclick 332 74; xdotool type "0.1"; xdotool key Return
bclick 666 191          # temperature correction on (copper)
bclick 802 96; xdotool key ctrl+a; xdotool type "25"; xdotool key Return
bclick 536 96           # "No zero" (changes nothing): no selected text in the pictures
click 65 120 25         # start: connects, uploads the stored records, samples every 500 ms
picture "$live"
if [ -n "$stored" ]; then
  tclick 193 28 1.5     # the stored-records tab
  picture "$stored"
fi
