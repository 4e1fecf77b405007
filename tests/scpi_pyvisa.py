#!/usr/bin/env python3
"""A client none of us wrote: Debian's PyVISA with its pure-Python backend (pyvisa-py)
queries `micro-ohm-meter-cli serve` as it would any bench instrument on a raw socket.

usage: scpi_pyvisa.py <micro-ohm-meter-cli-simulated> <version>
Starts the server on a free loopback port over a scripted simulated instrument, asks
*IDN?, READ?, DATA:DATA? and the measurement forms (MEAS?, CONF, INIT, FETC?), then ends the server with SIGINT (exit status 0)."""
import os
import re
import signal
import subprocess
import sys

import pyvisa

READING_12345_MOHM = "39303104"  # 12345 / 1000, 3 decimals, mOhm
READING_OVERLOAD = "f82a3201"    # 11000 / 10 = 1100: OL
RECORD_10_OHM = "e8031202"       # 1000 / 100, 1 decimal, Ohm


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def check(name, got, expected):
    if got != expected:
        fail(f"{name}: got {got!r}, expected {expected!r}")
    print(f"ok: {name} -> {got!r}")


def main():
    program, version = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    env["OHM_SIM_SCENARIO"] = (f"readings={READING_12345_MOHM};"
                               f"records={READING_12345_MOHM},{READING_OVERLOAD},{RECORD_10_OHM}")
    server = subprocess.Popen([program, "serve", "--port", "0"], env=env,
                              stderr=subprocess.PIPE, text=True)
    try:
        port = None
        for line in server.stderr:
            match = re.search(r"listening on 127\.0\.0\.1:(\d+)$", line.rstrip("\n"))
            if match:
                port = int(match.group(1))
                break
        if port is None:
            fail("the server never said where it listens")

        rm = pyvisa.ResourceManager("@py")
        meter = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                 read_termination="\n", write_termination="\n", timeout=10000)
        check("*IDN?", meter.query("*IDN?"),
              f"Simulated instruments,USB micro-ohmmeter (simulated),SIM-0001,{version}")
        check("READ?", meter.query("READ?"), "+1.23450000E-02")
        check("READ? as a number", meter.query_ascii_values("READ?"), [0.012345])
        check("DATA:DATA?", meter.query("DATA:DATA?"),
              "+1.23450000E-02,+9.90000000E+37,+1.00000000E+01")
        check("DATA:DATA? as numbers", meter.query_ascii_values("DATA:DATA?"), [0.012345, 9.9e37, 10.0])
        # The forms test software sends to any multimeter: each answers like READ?.
        for form in ["MEAS?", "MEAS:RES?", "MEAS:RES? DEF,DEF", "MEAS:RES? MIN,MAX", "MEASure:RESistance? 1,0.001",
                     "MEAS? 100 OHM,DEF"]:
            check(form, meter.query(form), "+1.23450000E-02")
        meter.write("CONF:RES DEF,DEF")
        check("CONF?", meter.query("CONF?"), '"RES DEF,DEF"')
        meter.write("INIT")
        check("INIT, then FETC?", meter.query("FETC?"), "+1.23450000E-02")
        check("FETC? again, as a number", meter.query_ascii_values("FETC?"), [0.012345])
        check("SYST:ERR?", meter.query("SYST:ERR?"), '0,"No error"')
        meter.close()
        rm.close()

        server.send_signal(signal.SIGINT)
        status = server.wait(timeout=20)
        check("exit status after SIGINT", status, 0)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
