#!/usr/bin/env python3
"""The peer side of bench/realtime_cpu.sh: scsynth (Debian's
supercollider-server) on the running JACK server with N voices of
Saw -> LPF -> Out (both channels), the voice that matches the engine's
WaveBandSawtooth -> FilterStateVariable (Lowpass) -> LineOut: the same
pitches (110 + 1.7 (k mod 997) Hz), gain 0.0001, cutoff 1500 Hz. Prints
scsynth's CPU time (user and system, all threads, from /proc) over a span
with no voices and with N voices, and the difference per voice-frame.

usage: realtime_scsynth.py <folder> <voices> <seconds> <udp port>
"""
import os
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_score import control, message, synthdef, ugen  # noqa: E402

RATE = 44100.0


def saw_lpf():
    params = [("freq", 440.0), ("amp", 0.1)]
    ugens = [control(2),
             ugen("Saw", 2, [(0, 0)], 1),
             ugen("BinaryOpUGen", 2, [(1, 0), (0, 1)], 1, special=2),  # *
             ugen("LPF", 2, [(2, 0), (-1, 1)], 1),
             ugen("Out", 2, [(-1, 0), (3, 0), (3, 0)], 0)]
    return synthdef("sawlpf", [0.0, 1500.0], params, ugens)


def sin_osc():
    params = [("freq", 440.0), ("amp", 0.1)]
    ugens = [control(2),
             ugen("SinOsc", 2, [(0, 0), (-1, 0)], 1),
             ugen("BinaryOpUGen", 2, [(1, 0), (0, 1)], 1, special=2),  # *
             ugen("Out", 2, [(-1, 0), (2, 0), (2, 0)], 0)]
    return synthdef("sinosc", [0.0], params, ugens)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_reply(sock, address, timeout=10.0):
    sock.settimeout(timeout)
    want = address.encode()
    while True:
        data = sock.recv(65536)
        if data.startswith(want):
            return


def cpu_over_span(pid, seconds):
    time.sleep(1.0)  # settle
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return cpu_seconds(pid) - before


def main():
    folder, voices, seconds, port = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    sine = len(sys.argv) > 5 and sys.argv[5] == "sine"
    name, label = ("sinosc", "SinOsc -> Out") if sine else ("sawlpf", "Saw -> LPF -> Out")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".scsyndef"), "wb") as f:
        f.write(sin_osc() if sine else saw_lpf())
    env = dict(os.environ, SC_SYNTHDEF_PATH=folder)
    log = open(os.path.join(folder, "scsynth.log"), "w")
    server = subprocess.Popen(["scsynth", "-u", str(port), "-i", "0", "-o", "2", "-R", "0", "-n", "4096"],
                              env=env, stdout=log, stderr=subprocess.STDOUT)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", port)
    try:
        for _ in range(100):
            sock.sendto(message("/status"), target)
            try:
                wait_reply(sock, "/status.reply", 0.2)
                break
            except socket.timeout:
                if server.poll() is not None:
                    raise SystemExit("scsynth exited; see %s/scsynth.log" % folder)
        idle = cpu_over_span(server.pid, seconds)
        for k in range(voices):
            sock.sendto(message("/s_new", name, 1000 + k, 1, 0, "freq", 110.0 + (k % 997) * 1.7,
                                "amp", 0.0001), target)
        sock.sendto(message("/sync", 1), target)
        wait_reply(sock, "/synced")
        busy = cpu_over_span(server.pid, seconds)
        print("scsynth %s: %d voices, %.1f s: CPU %.3f s idle, %.3f s with voices; "
              "%.2f ns per voice-frame" % (label, voices, seconds, idle, busy,
                                           (busy - idle) * 1e9 / (voices * seconds * RATE)))
        sock.sendto(message("/quit"), target)
        server.wait(timeout=10)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
