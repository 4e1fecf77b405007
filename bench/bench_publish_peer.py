#!/usr/bin/python3
"""The plain publisher bench_publish compares with: Debian's python3-paho-mqtt, QoS 1,
its network thread started once (loop_start), one row every INTERVAL ms published as
soon as it is made. Each message carries the CLOCK_MONOTONIC time it was handed to paho
(sent_ns), which the benchmark's subscriber, on the same machine, subtracts from its
arrival time.

With INTERVAL_MS 0 the rows go as fast as paho takes them, and the time from the first
publish to the last PUBACK is printed: "acknowledged ROWS in SECONDS s".

usage: bench_publish_peer.py PORT TOPIC ROWS INTERVAL_MS"""
import json
import sys
import threading
import time

import paho.mqtt.client as mqtt


def main():
    port, topic, rows, interval = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    acked = threading.Semaphore(0)
    client = mqtt.Client(client_id="bench-paho-peer", clean_session=True)
    client.on_publish = lambda c, userdata, mid: acked.release()
    client.connect("127.0.0.1", port, keepalive=30)
    client.loop_start()
    time.sleep(0.5)
    tick = time.monotonic()
    start = tick
    for n in range(1, rows + 1):
        delay = tick - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        payload = json.dumps({"number": n, "sent_ns": time.clock_gettime_ns(time.CLOCK_MONOTONIC),
                              "time": "2026-12-16T08:00:01.700+01:00", "mode": "auto", "range": "10mΩ",
                              "reading": "12.345mΩ", "ohms": 0.012345, "instrument": "/dev/hidraw3",
                              "host": "bench-4"}, ensure_ascii=False)
        client.publish(topic, payload.encode(), qos=1)
        tick += interval / 1000.0
    received = 0
    for _ in range(rows):
        if not acked.acquire(timeout=30):
            break
        received += 1
    if interval == 0:
        print(f"acknowledged {received} in {time.monotonic() - start:.6f} s", flush=True)
    client.disconnect()
    client.loop_stop()


if __name__ == "__main__":
    main()
