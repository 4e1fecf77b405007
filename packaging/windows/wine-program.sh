#!/usr/bin/env bash
# Runs the Windows program $OHM_WINE_PROGRAM under Wine with the given arguments, for
# the checks that start the logger themselves (tests/check_scpi_pyvisa.cmake,
# tests/check_modbus_clients.cmake). Wine turns SIGINT into the console's Ctrl+C, which
# the logger ends on cleanly, but ends the process outright on SIGTERM: a SIGTERM sent
# here reaches the program as Ctrl+C. The exit status is the program's.
#
# The logger, a console program, runs without the X display: Wine takes the SIGINT on
# whichever thread it lands and starts the Ctrl+C thread from within the signal handler,
# which allocates memory; landing on a thread inside malloc it waits for ever on the
# allocator's lock that thread holds, and the logger never ends. With the display, the
# logger's main thread is at times inside libX11 (Wine's user32 asking the X server
# about its screens), and it hung so a few times in 800 stops with five Modbus checks
# running at once (gdb: int_handler -> NtCreateThreadEx -> pthread_create -> calloc,
# over an interrupted _int_malloc under XRRGetOutputInfo); without it, never.
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
env -u DISPLAY "$wine" "$OHM_WINE_PROGRAM" "$@" &
child=$!
trap 'kill -INT "$child" 2>/dev/null' INT TERM
status=0
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
