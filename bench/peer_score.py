#!/usr/bin/env python3
"""Writes the two reference voices for a peer engine (scsynth) in its own
binary formats: the synth definitions P1 (SinOsc * amp -> Out) and P2
(LFSaw * gain -> SOS lowpass -> Out) and a non-real-time score that starts N
voices at time 0 and ends after the given seconds. The voices are those of
bench_voices.cpp: f_k = 100 + 7k Hz, P1 amplitude 0.9/N * (1 - 0.5k/N), P2
gain 0.3/N * (1 - 0.5k/N), RBJ lowpass at 2 kHz with Q = 1/sqrt(2).

usage: peer_score.py <folder> <p1|p2> <N> <seconds>
"""
import math
import os
import struct
import sys

RATE = 44100.0


def pstring(s):
    b = s.encode()
    return struct.pack(">B", len(b)) + b


def ugen(name, rate, inputs, outputs, special=0):
    out = pstring(name) + struct.pack(">biih", rate, len(inputs), outputs, special)
    for u, i in inputs:
        out += struct.pack(">ii", u, i)
    out += struct.pack(">b", 2) * outputs  # every output at audio rate but Control's
    return out


def control(count):
    return pstring("Control") + struct.pack(">biih", 1, 0, count, 0) + struct.pack(">b", 1) * count


def synthdef(name, constants, params, ugens):
    out = pstring(name) + struct.pack(">i", len(constants))
    out += b"".join(struct.pack(">f", c) for c in constants)
    out += struct.pack(">i", len(params)) + b"".join(struct.pack(">f", v) for _, v in params)
    out += struct.pack(">i", len(params))
    for index, (pname, _) in enumerate(params):
        out += pstring(pname) + struct.pack(">i", index)
    out += struct.pack(">i", len(ugens)) + b"".join(ugens) + struct.pack(">h", 0)
    return b"SCgf" + struct.pack(">ih", 2, 1) + out


def lowpass():
    w = 2.0 * math.pi * 2000.0 / RATE
    alpha = math.sin(w) / (2.0 * (1.0 / math.sqrt(2.0)))
    c = math.cos(w)
    a0 = 1.0 + alpha
    return (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0


def p1():
    params = [("freq", 440.0), ("amp", 0.1)]
    ugens = [control(2),
             ugen("SinOsc", 2, [(0, 0), (-1, 0)], 1),
             ugen("BinaryOpUGen", 2, [(1, 0), (0, 1)], 1, special=2),  # *
             ugen("Out", 2, [(-1, 0), (2, 0)], 0)]
    return synthdef("p1", [0.0], params, ugens)


def p2():
    b0, b1, b2, a1, a2 = lowpass()
    # SOS: y0 = in + b1*y1 + b2*y2, out = a0*y0 + a1*y1 + a2*y2 (feedback added).
    constants = [0.0, b0, b1, b2, -a1, -a2]
    params = [("freq", 440.0), ("amp", 0.1)]
    ugens = [control(2),
             ugen("LFSaw", 2, [(0, 0), (-1, 0)], 1),
             ugen("BinaryOpUGen", 2, [(1, 0), (0, 1)], 1, special=2),
             ugen("SOS", 2, [(2, 0), (-1, 1), (-1, 2), (-1, 3), (-1, 4), (-1, 5)], 1),
             ugen("Out", 2, [(-1, 0), (3, 0)], 0)]
    return synthdef("p2", constants, params, ugens)


def osc_string(s):
    b = s.encode() + b"\0"
    return b + b"\0" * ((4 - len(b) % 4) % 4)


def message(address, *args):
    tags = ","
    data = b""
    for a in args:
        if isinstance(a, str):
            tags += "s"
            data += osc_string(a)
        elif isinstance(a, int):
            tags += "i"
            data += struct.pack(">i", a)
        else:
            tags += "f"
            data += struct.pack(">f", a)
    return osc_string(address) + osc_string(tags) + data


def bundle(seconds, messages):
    tag = int(seconds * (1 << 32))
    out = osc_string("#bundle") + struct.pack(">Q", tag)
    for m in messages:
        out += struct.pack(">i", len(m)) + m
    return struct.pack(">i", len(out)) + out


def main():
    folder, voice, n, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    with open(os.path.join(folder, voice + ".scsyndef"), "wb") as f:
        f.write(p1() if voice == "p1" else p2())
    scale = 0.9 if voice == "p1" else 0.3
    starts = [message("/s_new", voice, 1000 + k, 1, 0, "freq", 100.0 + 7.0 * k,
                      "amp", scale / n * (1.0 - 0.5 * k / n)) for k in range(n)]
    with open(os.path.join(folder, "%s-%d.osc" % (voice, n)), "wb") as f:
        f.write(bundle(0.0, starts))
        f.write(bundle(seconds, [message("/c_set", 0, 0)]))


if __name__ == "__main__":
    main()
