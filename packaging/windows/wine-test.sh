#!/usr/bin/env bash
# CTest's emulator for the Windows build (CMAKE_CROSSCOMPILING_EMULATOR): runs a Qt Test
# program under Wine. Qt Test's log does not reach a Unix pipe from under Wine, so the
# program writes it to a file (-o FILE,txt), shown here after it ends; the exit status
# is the program's.
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
log=$(mktemp)
"$wine" "$@" -o "$(winepath -w "$log" 2>/dev/null || echo "$log"),txt"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
