#!/usr/bin/env bash
# CTest's emulator for the Windows build (CMAKE_CROSSCOMPILING_EMULATOR): runs a Qt Test
# program under Wine. Qt Test's log does not reach a Unix pipe from under Wine, so the
# program writes it to a file (-o FILE,txt), shown here after it ends; the exit status
# is the program's.
#
# Every test program runs in a Wine prefix of its own, made from $WINEPREFIX (the fresh
# one scripts/test-windows.sh boots) and removed afterwards. Windows keeps settings (the
# registry), plans and results in the user's known folders, which no variable moves:
# programs running side by side in one prefix would read each other's plans and
# settings, and fail to delete files another one holds open. Windows's own files are
# hard links to the booted prefix (nothing writes them); the registry and the users'
# folders are copies.
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
template=${WINEPREFIX:?wine-test.sh: WINEPREFIX names the booted prefix}
own=$(mktemp -d "$template.run-XXXXXX")
log=$(mktemp)
cleanup() {
  WINEPREFIX=$own wineserver -k 2>/dev/null
  rm -rf "$own" "$log"
}
trap cleanup EXIT
cp -al "$template/." "$own/"
for f in "$template"/*.reg "$template"/wineserver "$template"/drive_c/windows/*.ini; do
  [ -e "$f" ] && cp -a --remove-destination "$f" "$own/${f#"$template"/}"
done
for d in users ProgramData; do
  rm -rf "$own/drive_c/$d"
  [ -d "$template/drive_c/$d" ] && cp -a "$template/drive_c/$d" "$own/drive_c/$d"
done
export WINEPREFIX=$own
"$wine" "$@" -o "$(winepath -w "$log" 2>/dev/null || echo "$log"),txt"
status=$?
cat "$log"
exit "$status"
