# Sourced by the screenshot scripts: runs the simulated window under Xvfb and plays steps
# on it (OHM_SIM_STEPS, see sim/demosteps.h). Windows, menu entries, dialogs and fields
# are reached by their object names, never by screen positions or menu order, and the
# program takes the picture itself ("shoot"), so a menu that grows or a layout that
# moves changes nothing here.
#
#   take_pictures WIDTHxHEIGHT STEPS [VARIABLE=value...]
# waits for the window to come up, plays STEPS, then ends the program; the pictures'
# names are printed. OHM_SCREENSHOT_PROGRAM overrides the program
# (default build/micro-ohm-meter-simulated).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
screenshot_program=${OHM_SCREENSHOT_PROGRAM:-build/micro-ohm-meter-simulated}

take_pictures() {
  local screen=$1 steps=$2
  shift 2
  local display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  local data
  data=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "kill $xvfb 2>/dev/null || true; rm -rf '$data'" EXIT
  sleep 1
  # Session logs, results files, settings and plans of this run go to a temporary folder,
  # not the user's: every picture starts from a first start (the example plan seeded).
  env DISPLAY="$display" XDG_DATA_HOME="$data/data" XDG_CONFIG_HOME="$data/config" "$@" \
    OHM_SIM_STEPS="wait 3000; $steps; quit" timeout 600 "$screenshot_program" 2> >(grep -v '^QStandardPaths' >&2)
}
