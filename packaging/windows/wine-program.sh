#!/usr/bin/env bash
# Runs the Windows program $OHM_WINE_PROGRAM under Wine with the given arguments, for
# the checks that start the logger themselves (tests/check_scpi_pyvisa.cmake,
# tests/check_modbus_clients.cmake). Wine turns SIGINT into the console's Ctrl+C, which
# the logger ends on cleanly, but ends the process outright on SIGTERM: a SIGTERM sent
# here reaches the program as Ctrl+C. The exit status is the program's.
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
"$wine" "$OHM_WINE_PROGRAM" "$@" &
child=$!
trap 'kill -INT "$child" 2>/dev/null' INT TERM
status=0
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
