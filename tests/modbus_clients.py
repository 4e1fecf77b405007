#!/usr/bin/env python3
"""Clients none of us wrote against the logger's Modbus TCP server: Debian's pymodbus and
mbpoll read every register, write the limits, and meet every exception; a client that
sends garbage is closed while the server goes on serving; the server samples only while
a client is connected; a client beyond --max-clients is closed at once.

usage: modbus_clients.py <micro-ohm-meter-cli-simulated>"""
import math
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time

from pymodbus.client import ModbusTcpClient

READING_12345_MOHM = "39303104"  # 12345 / 1000, 3 decimals, mOhm
READING_OVERLOAD = "f82a3201"    # 11000 / 10 = 1100: OL

failures = []


def check(name, got, expected):
    if got != expected:
        failures.append(name)
        print(f"FAIL: {name}: got {got!r}, expected {expected!r}")
    else:
        print(f"ok: {name} -> {got!r}")


def as_float(high, low):
    return struct.unpack(">f", struct.pack(">HH", high, low))[0]


def float_words(value):
    return list(struct.unpack(">HH", struct.pack(">f", value)))


class Server:
    def __init__(self, program, scenario, extra=()):
        env = dict(os.environ)
        env["OHM_SIM_SCENARIO"] = scenario
        self.process = subprocess.Popen(
            [program, "serve", "--port", "0", "--modbus-port", "0", "--interval", "100", *extra],
            env=env, stderr=subprocess.PIPE, text=True)
        self.port = None
        for line in self.process.stderr:
            match = re.search(r"Modbus TCP: listening on 127\.0\.0\.1:(\d+)$", line.rstrip("\n"))
            if match:
                self.port = int(match.group(1))
                break
        if self.port is None:
            raise SystemExit("FAIL: the Modbus server never said where it listens")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=20)
        check("exit status after SIGTERM", status, 0)


def client(port):
    c = ModbusTcpClient("127.0.0.1", port=port, timeout=5)
    if not c.connect():
        raise SystemExit("FAIL: cannot connect")
    return c


def inputs(c):
    r = c.read_input_registers(0, 9, slave=1)
    if r.isError():
        raise SystemExit(f"FAIL: reading the input registers: {r}")
    return r.registers


def wait_for_sample(c, after=0):
    """The input registers once the sample counter has passed `after`."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        regs = inputs(c)
        if (regs[3] << 16 | regs[4]) > after:
            return regs
        time.sleep(0.05)
    raise SystemExit("FAIL: no sample came")


def pdu_function(pdu_hex):
    return int(pdu_hex[0:2], 16)


def raw_request(port, pdu):
    """One request as bytes on the wire (transaction 7, unit 1); the whole reply."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        raw.sendall(struct.pack(">HHHB", 7, 0, len(pdu) + 1, 1) + pdu)
        reply = b""
        while len(reply) < 6 or len(reply) < 6 + struct.unpack(">H", reply[4:6])[0]:
            chunk = raw.recv(260)
            if not chunk:
                break
            reply += chunk
        return reply


def float_below(value):
    """The float32 just below the float32 of value."""
    bits = struct.unpack(">I", struct.pack(">f", value))[0]
    return struct.unpack(">f", struct.pack(">I", bits - 1))[0]


def float_above(value):
    bits = struct.unpack(">I", struct.pack(">f", value))[0]
    return struct.unpack(">f", struct.pack(">I", bits + 1))[0]


def exception_of(response):
    return getattr(response, "exception_code", None) if response.isError() else None


def readings_and_limits(program):
    server = Server(program, f"readings={READING_12345_MOHM}")
    try:
        # Nothing is sampled while no client is connected (at 100 ms, a second would
        # have made ten samples); the first client starts the sampling.
        time.sleep(1.0)
        c = client(server.port)
        regs = inputs(c)
        check("at most the first sample after a second without clients", (regs[3] << 16 | regs[4]) <= 1, True)
        regs = wait_for_sample(c)
        check("reading (float32, high word first)", as_float(regs[0], regs[1]), struct.unpack(">f", struct.pack(">f", 0.012345))[0])
        check("state: a reading", regs[2], 1)
        check("inspection result and its counter from the logger", regs[5:8], [0, 0, 0])
        check("limit test off", regs[8], 0)
        first = regs[3] << 16 | regs[4]
        check("the counter goes on", (wait_for_sample(c, first)[3] << 16) >= 0, True)

        r = c.read_holding_registers(100, 5, slave=1)
        check("limits at first", (as_float(*r.registers[0:2]), as_float(*r.registers[2:4]), r.registers[4]),
              (0.0, struct.unpack(">f", struct.pack(">f", 9.9e37))[0], 0))

        # The limits written, and the test on the newest reading.
        cases = [
            ("pass", 0.0119, 0.0124, 1),
            ("fail low", 0.013, 0.02, 2),
            # Inclusive edges through float32: a limit written as the reading's float meets
            # it; one float step past the reading fails.
            ("on the high limit", 0.0119, 0.012345, 1),
            ("on the low limit", 0.012345, 0.013, 1),
            ("high one float step under the reading", 0.0119, float_below(0.012345), 3),
            ("low one float step above", float_above(0.012345), 0.013, 2),
            ("fail high", 0.001, 0.012, 3),
        ]
        for name, low, high, expected in cases:
            w = c.write_registers(100, float_words(low) + float_words(high) + [1], slave=1)
            check(f"write limits ({name})", w.isError(), False)
            check(f"limit test: {name}", inputs(c)[8], expected)
        r = c.read_holding_registers(100, 5, slave=1)
        check("limits read back", r.registers, float_words(0.001) + float_words(0.012) + [1])

        # Writes that are refused whole (exception 03) and change nothing.
        refused = [
            ("low above high", lambda: c.write_registers(100, float_words(0.5), slave=1)),
            ("high below low", lambda: c.write_registers(102, float_words(0.0001), slave=1)),
            ("both, low above high", lambda: c.write_registers(100, float_words(2.0) + float_words(1.0), slave=1)),
            ("negative low", lambda: c.write_registers(100, float_words(-1.0), slave=1)),
            ("NaN high", lambda: c.write_registers(102, [0x7FC0, 0], slave=1)),
            ("limit test 2", lambda: c.write_register(104, 2, slave=1)),
            ("one word making low NaN", lambda: c.write_register(100, 0x7FC0, slave=1)),
        ]
        for name, write in refused:
            check(f"refused: {name}", exception_of(write()), 3)
        r = c.read_holding_registers(100, 5, slave=1)
        check("nothing changed by the refused writes", r.registers, float_words(0.001) + float_words(0.012) + [1])
        check("limit test off again", (exception_of(c.write_register(104, 0, slave=1)), inputs(c)[8]), (None, 0))

        # Other addresses: exception 02; other functions: exception 01.
        bad = [
            ("input 9", lambda: c.read_input_registers(9, 1, slave=1), 2),
            ("inputs 8-9", lambda: c.read_input_registers(8, 2, slave=1), 2),
            ("holding 99", lambda: c.read_holding_registers(99, 1, slave=1), 2),
            ("holding 104-105", lambda: c.read_holding_registers(104, 2, slave=1), 2),
            ("write holding 105", lambda: c.write_register(105, 0, slave=1), 2),
            ("write input 0", lambda: c.write_register(0, 0, slave=1), 2),
            ("too many registers", lambda: c.read_input_registers(0, 126, slave=1), 3),
            ("coils (01)", lambda: c.read_coils(0, 1, slave=1), 1),
            ("discrete inputs (02)", lambda: c.read_discrete_inputs(0, 1, slave=1), 1),
            ("write coil (05)", lambda: c.write_coil(0, True, slave=1), 1),
        ]
        for name, call, code in bad:
            check(f"exception: {name}", exception_of(call()), code)
        for name, pdu in [("read/write registers (23)", "17006400010068000102" "0000"),
                          ("device identification (43)", "2b0e0100")]:
            check(f"exception: {name}", raw_request(server.port, bytes.fromhex(pdu))[7:], bytes([pdu_function(pdu) | 0x80, 1]))

        # Garbage closes that client only.
        for name, garbage in [("text", b"GET / HTTP/1.0\r\n\r\n"),
                              ("protocol id 1", bytes.fromhex("000100010006010400000001")),
                              ("length 0", bytes.fromhex("000100000000")),
                              ("read with a short body", bytes.fromhex("0001000000040104000000"))]:
            raw = socket.create_connection(("127.0.0.1", server.port), timeout=5)
            raw.sendall(garbage)
            try:
                closed = raw.recv(100) == b""
            except ConnectionResetError:
                closed = True
            raw.close()
            check(f"garbage ({name}) closes the client", closed, True)
        check("the server still serves", inputs(c)[2], 1)

        # mbpoll: the float as a PLC reads it, and a refused write.
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "3:float", "-B", "-0", "-r", "0",
                              "-c", "1", "-1", "127.0.0.1"], capture_output=True, text=True, timeout=30)
        value = re.search(r"^\[0\]:\s+(\S+)$", out.stdout, re.M)
        check("mbpoll reads the reading", value.group(1) if value else out.stdout + out.stderr, "0.012345")
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "4:float", "-B", "-0", "-r", "100",
                              "-1", "127.0.0.1", "5"], capture_output=True, text=True, timeout=30)
        check("mbpoll: a low limit above the high one is refused",
              ("Illegal data value" in out.stdout + out.stderr, out.returncode != 0), (True, True))
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "4:float", "-B", "-0", "-r", "100",
                              "-1", "127.0.0.1", "0.0115"], capture_output=True, text=True, timeout=30)
        check("mbpoll writes the low limit", out.returncode, 0)
        r = c.read_holding_registers(100, 2, slave=1)
        check("the low limit mbpoll wrote", as_float(*r.registers), struct.unpack(">f", struct.pack(">f", 0.0115))[0])
        c.close()
    finally:
        server.stop()


def overload_and_failures(program):
    # Before the first sample (it takes a second here): none yet, NaN, counter 0.
    server = Server(program, f"readings={READING_12345_MOHM};reply-delay=1000")
    try:
        c = client(server.port)
        regs = inputs(c)
        check("before the first sample: NaN, state 0, counter 0",
              (math.isnan(as_float(regs[0], regs[1])), regs[2], regs[3] << 16 | regs[4]), (True, 0, 0))
        c.close()
    finally:
        server.stop()

    server = Server(program, f"readings={READING_OVERLOAD}")
    try:
        c = client(server.port)
        c.write_registers(100, float_words(0.0) + float_words(1.0) + [1], slave=1)
        regs = wait_for_sample(c)
        check("OL as 9.9E37, state 2, fails high",
              (as_float(regs[0], regs[1]), regs[2], regs[8]), (struct.unpack(">f", struct.pack(">f", 9.9e37))[0], 2, 3))
        c.close()
    finally:
        server.stop()

    server = Server(program, f"readings={READING_12345_MOHM};stop-after=0;time-scale=0.05")
    try:
        c = client(server.port)
        regs = wait_for_sample(c)
        check("failed sample: NaN, state 3", (math.isnan(as_float(regs[0], regs[1])), regs[2]), (True, 3))
        c.close()
    finally:
        server.stop()


def client_limit(program):
    server = Server(program, f"readings={READING_12345_MOHM}", ["--max-clients", "2"])
    try:
        first, second = client(server.port), client(server.port)
        extra = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        try:
            closed = extra.recv(10) == b""
        except ConnectionResetError:
            closed = True
        check("a client beyond --max-clients is closed", closed, True)
        check("the others are served", (inputs(first)[2] in (0, 1), inputs(second)[2] in (0, 1)), (True, True))
        first.close()
        second.close()
    finally:
        server.stop()


def main():
    program = sys.argv[1]
    readings_and_limits(program)
    overload_and_failures(program)
    client_limit(program)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
