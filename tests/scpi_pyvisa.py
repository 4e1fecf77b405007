#!/usr/bin/env python3
"""A client none of us wrote: Debian's PyVISA with its pure-Python backend (pyvisa-py)
queries `micro-ohm-meter-cli serve` as it would any bench instrument on a raw socket.

usage: scpi_pyvisa.py <micro-ohm-meter-cli-simulated> <version>
Starts the server on a free loopback port over a scripted simulated instrument, asks
*IDN?, READ?, DATA:DATA? and the measurement forms (MEAS?, CONF, INIT, FETC?), the
four-wire forms, IEEE 488.2 status reporting, SAMP:COUN, the bus trigger and ABOR as a
bench DMM's script does, then ends the server with SIGINT (exit status 0)."""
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

        # A bench DMM's script: reset, clear, self-test, the four-wire forms.
        meter.write("*RST;*CLS")
        check("*TST?", meter.query("*TST?"), "0")
        check("*OPC?", meter.query("*OPC?"), "1")
        for form in ["MEAS:FRES?", "MEAS:FRES? AUTO", "MEAS:RES? AUTO", "MEAS:RES? MAX,DEF", "READ:FRES?"]:
            check(form, meter.query(form), "+1.23450000E-02")
        meter.write("CONF:FRES AUTO,DEF")
        check("CONF:FRES, then CONF?", meter.query("CONF?"), '"FRES DEF,DEF"')
        # Several readings per READ?, as numbers.
        meter.write("SAMP:COUN 5")
        check("SAMP:COUN?", meter.query("SAMP:COUN?"), "5")
        check("READ? with SAMP:COUN 5", meter.query_ascii_values("READ?"), [0.012345] * 5)
        # The bus trigger: INIT arms, *TRG measures, FETC? answers; ABOR disarms.
        meter.write("TRIG:SOUR BUS")
        check("TRIG:SOUR?", meter.query("TRIG:SOUR?"), "BUS")
        meter.write("INIT")
        meter.write("*TRG")
        check("INIT, *TRG, FETC?", meter.query_ascii_values("FETC?"), [0.012345] * 5)
        meter.write("INIT;ABOR;*TRG")
        check("*TRG after ABOR is ignored", meter.query("SYST:ERR?"), '-211,"Trigger ignored"')
        # Status reporting: an error sets its bit; *STB? shows the queue and the event.
        meter.write("*ESE 60;*SRE 32")
        meter.write("TRIG:SOUR EXT")
        check("*STB? with an execution error queued", int(meter.query("*STB?")), 4 + 32 + 64)
        check("*ESR? reads the execution error bit", int(meter.query("*ESR?")), 16)
        check("*ESR? is cleared by reading", int(meter.query("*ESR?")), 0)
        check("the error", meter.query("SYST:ERR?"), '-224,"Illegal parameter value"')
        meter.write("*OPC")
        check("*OPC sets bit 0", int(meter.query("*ESR?")), 1)
        check("*STB? with nothing pending", int(meter.query("*STB?")), 0)
        # A command the instrument cannot do answers the standard's error, never a hang.
        meter.write("CONF:VOLT:DC")
        check("an unknown command", meter.query("SYST:ERR?"), '-113,"Undefined header"')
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
