#!/usr/bin/env python3
"""Clients none of us wrote against the logger's Modbus TCP server: Debian's pymodbus and
mbpoll read every register, write the limits and the acknowledged counter, and meet every
exception; a client that sends garbage or an exception's function code is closed while
the server goes on serving; the server samples only while a client is connected; a
client beyond --max-clients is closed at once unless one has been idle for 10 s, whose
place it then takes (sixteen clients that never send, then a PLC that reconnects);
--modbus-read-only refuses every write; every client socket has TCP keep-alive.

usage: modbus_clients.py <micro-ohm-meter-cli-simulated>"""
import math
import os
import resource
import re
import signal
import socket
import struct
import subprocess
import sys
import time

from pymodbus.client import ModbusTcpClient
from pymodbus.exceptions import ConnectionException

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
    def __init__(self, program, scenario, extra=(), descriptors=None):
        env = dict(os.environ)
        env["OHM_SIM_SCENARIO"] = scenario
        limit = None
        if descriptors:
            def limit():
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
        self.process = subprocess.Popen(
            [program, "serve", "--port", "0", "--modbus-port", "0", "--interval", "100", *extra],
            env=env, stderr=subprocess.PIPE, text=True, preexec_fn=limit)
        self.port = None
        self.scpi_port = None
        for line in self.process.stderr:
            match = re.search(r"(Modbus TCP: )?listening on 127\.0\.0\.1:(\d+)$", line.rstrip("\n"))
            if match and match.group(1):
                self.port = int(match.group(2))
                break
            if match:
                self.scpi_port = int(match.group(2))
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
    r = c.read_input_registers(0, 12, slave=1)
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
        check("part verdict and part counter from the logger", regs[9:12], [0, 0, 0])
        check("control-chart alarms and their rule from the logger", c.read_input_registers(12, 2, slave=1).registers, [0, 0])
        first = regs[3] << 16 | regs[4]
        check("the counter goes on", (wait_for_sample(c, first)[3] << 16) >= 0, True)

        r = c.read_holding_registers(100, 7, slave=1)
        check("limits and acknowledged counter at first",
              (as_float(*r.registers[0:2]), as_float(*r.registers[2:4]), r.registers[4], r.registers[5:7]),
              (0.0, struct.unpack(">f", struct.pack(">f", 9.9e37))[0], 0, [0, 0]))

        # The handshake's register takes any counter, high word first, and keeps it.
        check("acknowledge 0x00010002", c.write_registers(105, [1, 2], slave=1).isError(), False)
        check("the acknowledged counter read back", c.read_holding_registers(105, 2, slave=1).registers, [1, 2])
        check("acknowledge by single writes", (c.write_register(105, 0, slave=1).isError(),
                                               c.write_register(106, 7, slave=1).isError()), (False, False))
        check("the acknowledged counter is 7", c.read_holding_registers(105, 2, slave=1).registers, [0, 7])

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
        r = c.read_holding_registers(100, 7, slave=1)
        check("limits read back", r.registers, float_words(0.001) + float_words(0.012) + [1, 0, 7])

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
        r = c.read_holding_registers(100, 7, slave=1)
        check("nothing changed by the refused writes", r.registers, float_words(0.001) + float_words(0.012) + [1, 0, 7])
        check("limit test off again", (exception_of(c.write_register(104, 0, slave=1)), inputs(c)[8]), (None, 0))

        # Other addresses: exception 02; other functions: exception 01.
        bad = [
            ("input 14", lambda: c.read_input_registers(14, 1, slave=1), 2),
            ("inputs 13-14", lambda: c.read_input_registers(13, 2, slave=1), 2),
            ("holding 99", lambda: c.read_holding_registers(99, 1, slave=1), 2),
            ("holding 106-107", lambda: c.read_holding_registers(106, 2, slave=1), 2),
            ("write holding 107", lambda: c.write_register(107, 0, slave=1), 2),
            ("write holdings 105-107", lambda: c.write_registers(105, [0, 0, 0], slave=1), 2),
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

        # Garbage closes that client only; so does a function code of 0x80 or above, which
        # only an exception reply carries.
        for name, garbage in [("text", b"GET / HTTP/1.0\r\n\r\n"),
                              ("function 0x84", bytes.fromhex("000100000006018400000001")),
                              ("function 0xff", bytes.fromhex("00010000000201ff")),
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
        # mbpoll as a PLC acknowledging result 9: both words of 105-106 (int32, high word first).
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "4:int", "-B", "-0", "-r", "105",
                              "-1", "127.0.0.1", "9"], capture_output=True, text=True, timeout=30)
        check("mbpoll acknowledges", (out.returncode, c.read_holding_registers(105, 2, slave=1).registers), (0, [0, 9]))
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "3", "-0", "-r", "9", "-c", "3",
                              "-1", "127.0.0.1"], capture_output=True, text=True, timeout=30)
        check("mbpoll reads the part registers", re.findall(r"^\[(\d+)\]:\s+(\S+)$", out.stdout, re.M),
              [("9", "0"), ("10", "0"), ("11", "0")])

        # Keep-alive on the server's side of a client's connection (one that sends
        # nothing, so that no other timer of it shows).
        # Until the server has taken it from the queue, the socket has no options of ours:
        # ask again until it has, for at most 10 s.
        quiet = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        peer = quiet.getsockname()[1]
        keepalive = False
        deadline = time.monotonic() + 10
        while not keepalive and time.monotonic() < deadline:
            out = subprocess.run(["ss", "-tnoH", "state", "established",
                                  f"( sport = :{server.port} and dport = :{peer} )"],
                                 capture_output=True, text=True, timeout=30)
            keepalive = "timer:(keepalive" in out.stdout
            if not keepalive:
                time.sleep(0.05)
        check("the client socket has keep-alive", keepalive, True)
        quiet.close()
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
        regs = wait_for_sample(c)
        counter = regs[3] << 16 | regs[4]
        check("the first sample: a reading", (as_float(regs[0], regs[1]), regs[2]),
              (struct.unpack(">f", struct.pack(">f", 0.012345))[0], 1))
        c.close()
        # The last client has gone and the sampling with it: the next client, before its
        # own first sample (a second away), reads none yet, never the old sample.
        c = client(server.port)
        regs = inputs(c)
        check("after the last client left: NaN, state 0, the counter kept",
              (math.isnan(as_float(regs[0], regs[1])), regs[2], (regs[3] << 16 | regs[4]) >= counter), (True, 0, True))
        regs = wait_for_sample(c, counter)
        check("the new client's sample: a reading", regs[2], 1)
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


def closed_by_server(sock):
    try:
        return sock.recv(10) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def idle_clients_make_room(program):
    """Sixteen clients that connect and never send (the sockets a rebooted PLC leaves
    behind) hold every place; a newcomer is closed at once until the eldest has sent
    nothing for 10 s, then takes its place and is served."""
    server = Server(program, f"readings={READING_12345_MOHM}")
    try:
        idle = [socket.create_connection(("127.0.0.1", server.port), timeout=5) for _ in range(16)]
        all_idle_since = time.monotonic()
        def answered(c):
            try:
                return not c.read_input_registers(2, 1, slave=1).isError()
            except ConnectionException:
                return False

        c = ModbusTcpClient("127.0.0.1", port=server.port, timeout=2, retries=0)
        c.connect()
        check("a newcomer while the sixteen are fresh is closed", answered(c), False)
        c.close()
        # The PLC reconnects every half second, as one does after a reboot.
        served_after = None
        while time.monotonic() - all_idle_since < 20:
            c = ModbusTcpClient("127.0.0.1", port=server.port, timeout=2, retries=0)
            if c.connect():
                asked = time.monotonic()
                if answered(c):
                    served_after = time.monotonic() - all_idle_since
                    print(f"info: the newcomer was served {served_after:.2f} s after the sixteen went idle "
                          f"(its request answered in {1000 * (time.monotonic() - asked):.1f} ms)")
                    break
            c.close()
            time.sleep(0.5)
        check("a newcomer is served once the sixteen have been idle 10 s",
              served_after is not None and served_after >= 9.5, True)
        for sock in idle:
            sock.settimeout(0.2)
        check("the eldest idle client gave up its place", closed_by_server(idle[0]), True)
        check("the others keep theirs", any(closed_by_server(s) for s in idle[1:]), False)
        check("the newcomer goes on being served", c.read_input_registers(0, 12, slave=1).isError(), False)
        c.close()
        for sock in idle:
            sock.close()
    finally:
        server.stop()


def read_only(program):
    server = Server(program, f"readings={READING_12345_MOHM}", ["--modbus-read-only"])
    try:
        c = client(server.port)
        for name, write in [("limits", lambda: c.write_registers(100, float_words(0.0) + float_words(1.0), slave=1)),
                            ("limit test", lambda: c.write_register(104, 1, slave=1)),
                            ("acknowledgement", lambda: c.write_registers(105, [0, 1], slave=1))]:
            check(f"read-only: {name} refused with exception 01", exception_of(write()), 1)
        r = c.read_holding_registers(100, 7, slave=1)
        check("read-only: nothing changed", r.registers, float_words(0.0) + float_words(9.9e37) + [0, 0, 0])
        check("read-only: the reading is served", wait_for_sample(c)[2], 1)
        out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-t", "4", "-0", "-r", "104",
                              "-1", "127.0.0.1", "1"], capture_output=True, text=True, timeout=30)
        check("read-only: mbpoll's write is refused",
              ("Illegal function" in out.stdout + out.stderr, out.returncode != 0), (True, True))
        c.close()
    finally:
        server.stop()


def cpu_seconds(pid):
    """The user and system time a process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def out_of_descriptors(program):
    """With its descriptors used up, neither server spins on the listener that stays
    readable: each says so once and takes connections again once some are free."""
    if "UBSAN_OPTIONS" in os.environ:
        # UBSan tells a live object from a stray pointer by writing it into a pipe: with
        # every descriptor taken that fails, and it reports every virtual call made
        # meanwhile (a shared_ptr's release) as a call on a wrong type.
        print("skipped under UndefinedBehaviorSanitizer: its own checks need descriptors")
        return
    server = Server(program, f"readings={READING_12345_MOHM}", ["--max-clients", "200"], descriptors=48)
    try:
        held = []
        for port in (server.port, server.scpi_port):
            for _ in range(40):
                held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        said = ""
        deadline = time.monotonic() + 10
        while said.count("run out of file descriptors") < 2 and time.monotonic() < deadline:
            said += server.process.stderr.readline()
        check("each server says once that it ran out of descriptors",
              (said.count("Modbus TCP: the process has run out of file descriptors"),
               said.count("SCPI: the process has run out of file descriptors")), (1, 1))
        before = cpu_seconds(server.process.pid)
        time.sleep(2.0)  # real time is the point: how much of it the server spends
        used = cpu_seconds(server.process.pid) - before
        print(f"info: out of descriptors, the server used {used:.2f} s of CPU in 2 s")
        check("out of descriptors, the server does not spin", used < 0.5, True)
        for sock in held:
            sock.close()
        c = ModbusTcpClient("127.0.0.1", port=server.port, timeout=5)
        regs = None
        deadline = time.monotonic() + 10
        while regs is None and time.monotonic() < deadline:
            try:
                if c.connect():
                    r = c.read_input_registers(0, 12, slave=1)
                    regs = None if r.isError() else r.registers
            except ConnectionException:
                pass
            if regs is None:
                c.close()
                time.sleep(0.2)
        check("with descriptors free again, a client is served", regs is not None, True)
        c.close()
    finally:
        server.stop()


def main():
    program = sys.argv[1]
    readings_and_limits(program)
    overload_and_failures(program)
    client_limit(program)
    idle_clients_make_room(program)
    read_only(program)
    out_of_descriptors(program)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
