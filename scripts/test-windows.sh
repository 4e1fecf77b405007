#!/usr/bin/env bash
# Tests the Windows build under Wine (Debian's wine64), with Xvfb as its display:
#   1. the test programs built for Windows (tests/windows.cmake lists them), through
#      CTest, which runs each under Wine (CMAKE_CROSSCOMPILING_EMULATOR); they link the
#      simulated instrument behind hidapi's functions, as on Linux;
#   2. the installer: installed silently (/S) into a fresh Wine prefix, then the
#      installed logger's --version and a simulated `read`, and the uninstaller.
# Needs scripts/build-windows.sh to have run. Wine's prefixes live in build-windows/wine-*
# and are made anew on every run, so nothing of the user's own Wine is touched.
#   scripts/test-windows.sh [ctest arguments, e.g. -R tst_protocol]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
W=$ROOT/build-windows
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
program=$W/program
if [ ! -f "$program/CTestTestfile.cmake" ] || ! ls "$W"/micro-ohm-meter-setup-*.exe >/dev/null 2>&1; then
  echo "test-windows.sh: run scripts/build-windows.sh first" >&2
  exit 1
fi

times=()
timed() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name"
  "$@"
  times+=("$name: $((SECONDS - start)) s")
}

# A display for Wine, and a fresh prefix without Mono or Gecko (none is needed).
display=:$(( 200 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX=$W/wine-tests wineserver -k 2>/dev/null || true
  WINEPREFIX=$W/wine-install wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# No Mono, no Gecko, and no menu entries or file types of Wine's on the Linux desktop
# (winemenubuilder would write them into the XDG folders the tests watch).
export DISPLAY=$display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's own OpenGL (Mesa) would keep a shader cache in the XDG cache folder, which the
# tests point at the canary tree that nothing may touch.
export MESA_SHADER_CACHE_DISABLE=true

fresh_prefix() {
  rm -rf "$1"
  WINEPREFIX=$1 "$WINE" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$1 wineserver -w
}

tests() {
  fresh_prefix "$W/wine-tests"
  # The DLLs beside the test programs and the logger they start.
  bash packaging/windows/collect-dlls.sh "$program/tests" "$W/prefix" "$W/qt"
  bash packaging/windows/collect-dlls.sh "$program" "$W/prefix" "$W/qt"
  WINEPREFIX=$W/wine-tests ctest --test-dir "$program" -j"${OHM_WINDOWS_JOBS:-4}" --output-on-failure \
    --timeout 600 "$@"
}

installer() {
  local prefix=$W/wine-install setup
  setup=$(ls "$W"/micro-ohm-meter-setup-*.exe | head -n1)
  fresh_prefix "$prefix"
  export WINEPREFIX=$prefix
  "$WINE" "$setup" /S
  wineserver -w
  local folder
  folder=$(WINEPREFIX=$prefix winepath -u 'C:\Program Files\Micro Ohm Meter')
  for f in bin/micro-ohm-meter.exe bin/micro-ohm-meter-cli.exe bin/platforms/qwindows.dll \
           bin/translations/qtbase_zh_CN.qm share/doc/micro-ohm-meter/README.md uninstall.exe; do
    [ -f "$folder/$f" ] || { echo "installer: $f is not installed" >&2; return 1; }
  done
  local startmenu
  startmenu=$(WINEPREFIX=$prefix winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Micro Ohm Meter')
  ls "$startmenu"/*.lnk >/dev/null || { echo "installer: no Start-menu entries" >&2; return 1; }
  local cli='C:\Program Files\Micro Ohm Meter\bin\micro-ohm-meter-cli.exe'
  local version
  version=$("$WINE" "$cli" --version | tr -d '\r')
  echo "installed: $version"
  [ "$version" = "micro-ohm-meter-cli $(sed -n 's/^project(MicroOhmMeter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]
  local reading
  reading=$("$WINE" "$cli" --simulated read | tr -d '\r')
  echo "$reading"
  echo "$reading" | sed -n 2p | grep -Eq '^1,[0-9T:.+-]+,auto,[^,]+,[0-9.]+[mµ]?Ω,[0-9.e-]+$' ||
    { echo "installer: the installed logger's simulated read gave no reading" >&2; return 1; }
  # _?= runs the uninstaller in place and waits for it (it leaves itself behind).
  "$WINE" "$folder/uninstall.exe" /S "_?=C:\\Program Files\\Micro Ohm Meter"
  wineserver -w
  [ ! -f "$folder/bin/micro-ohm-meter.exe" ] || { echo "installer: the uninstaller left the programs" >&2; return 1; }
}

timed "Wine tests" tests "$@"
timed "installer under Wine" installer
printf '%s\n' "${times[@]}"
