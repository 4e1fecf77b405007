#!/usr/bin/env bash
# Takes pictures of the Windows build's simulated window under Wine (Debian's wine64) on
# an Xvfb display, from build-windows/dist/ (scripts/build-windows.sh writes it). The
# steps (sim/demosteps.h) are played on the window as by scripts/screenshot.sh; the
# program takes the pictures itself. Wine's prefix is build-windows/wine-shot, made anew
# on every run, so nothing of the user's own Wine is touched.
#   scripts/screenshot-windows.sh [output.png] [steps]
# Default: start, six seconds of sampling, the picture into docs/screenshot-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
W=$PWD/build-windows
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
program=$W/dist/bin/micro-ohm-meter-simulated.exe
[ -f "$program" ] || { echo "screenshot-windows.sh: run scripts/build-windows.sh first" >&2; exit 1; }
out=${1:-docs/screenshot-windows.png}
steps=${2:-click readbackBtn; wait 6000}
mkdir -p "$(dirname "$out")"

display=:$(( 300 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export WINEPREFIX=$W/wine-shot DISPLAY=$display WINEDEBUG=-all
# No Mono, no Gecko, no menu entries of Wine's on the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" MESA_SHADER_CACHE_DISABLE=true
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
wineserver -w
# The picture's path as the program sees it: Wine's drive Z: is the Linux root.
target=$(winepath -w "$(realpath -m "$out")")
OHM_SIM_STEPS="wait 3000; $steps; shoot $target MainWindow; quit" timeout 600 "$WINE" "$program"
wineserver -w
echo "$out"
