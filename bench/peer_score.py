#!/usr/bin/env python3
"""Writes voices for a peer engine (scsynth) in its own binary formats:
synth definitions and a non-real-time score that starts N voices at time 0
and ends after the given seconds. The voices are those of
bench/voice_render.cpp (VOICES below says which of scsynth's unit generators
stand for which of the engine's): voice k plays at f_k = 100 + 7k Hz with a
level of scale/N * (1 - 0.5k/N), panned to -0.8 + 1.6k/(N-1); P1 is
SinOsc * amp -> Out, P2 LFSaw * gain -> SOS (bilinear-transform lowpass at 2 kHz, Q =
1/sqrt(2)) -> Out, both channels.

usage: peer_score.py <folder> <voice> <N> <seconds>
writes <folder>/<voice>-<N>.osc and the definitions it names
"""
import math
import os
import struct
import sys

RATE = 44100.0


def pstring(s):
    b = s.encode()
    return struct.pack(">B", len(b)) + b


def ugen(name, rate, inputs, outputs, special=0, output_rate=2):
    out = pstring(name) + struct.pack(">biih", rate, len(inputs), outputs, special)
    for u, i in inputs:
        out += struct.pack(">ii", u, i)
    out += struct.pack(">b", output_rate) * outputs  # audio rate unless told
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


def lowpass(hz=2000.0):
    w = 2.0 * math.pi * hz / RATE
    alpha = math.sin(w) / (2.0 * (1.0 / math.sqrt(2.0)))
    c = math.cos(w)
    a0 = 1.0 + alpha
    return (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0


IR, KR, AR = 0, 1, 2
MUL, ADD = 2, 0  # BinaryOpUGen's special index for * and +


class Graph:
    """A synth definition built unit generator by unit generator: add()
    returns the outputs of the new one, each usable as an input, as are
    numbers (constants) and param(name)."""

    def __init__(self, name, params):
        self.name = name
        self.params = params
        self.constants = []
        self.ugens = [control(len(params))] if params else []

    def param(self, pname):
        return (0, [p for p, _ in self.params].index(pname))

    def _input(self, x):
        if isinstance(x, tuple):
            return x
        x = float(x)
        if x not in self.constants:
            self.constants.append(x)
        return (-1, self.constants.index(x))

    def add(self, name, rate, inputs, outputs=1, special=0):
        self.ugens.append(ugen(name, rate, [self._input(x) for x in inputs], outputs, special, output_rate=rate))
        index = len(self.ugens) - 1
        refs = [(index, i) for i in range(outputs)]
        return refs[0] if outputs == 1 else refs

    def mul(self, a, b, rate=AR):
        return self.add("BinaryOpUGen", rate, [a, b], special=MUL)

    def bytes(self):
        return synthdef(self.name, self.constants, self.params, self.ugens)


def p1():
    g = Graph("p1", [("freq", 440.0), ("amp", 0.1)])
    x = g.mul(g.add("SinOsc", AR, [g.param("freq"), 0]), g.param("amp"))
    g.add("Out", AR, [0, x, x], outputs=0)
    return g.bytes()


def p2():
    b0, b1, b2, a1, a2 = lowpass()
    g = Graph("p2", [("freq", 440.0), ("amp", 0.1)])
    x = g.mul(g.add("LFSaw", AR, [g.param("freq"), 0]), g.param("amp"))
    # SOS: y0 = in + b1*y1 + b2*y2, out = a0*y0 + a1*y1 + a2*y2 (feedback added).
    y = g.add("SOS", AR, [x, b0, b1, b2, -a1, -a2])
    g.add("Out", AR, [0, y, y], outputs=0)
    return g.bytes()


VOICE_PARAMS = [("freq", 440.0), ("amp", 0.1), ("pan", 0.0)]


def env_array(levels, times, release=-99, loop=-99):
    """EnvGen's envelope inputs: linear segments from levels[0]."""
    out = [levels[0], len(times), release, loop]
    for level, time in zip(levels[1:], times):
        out += [level, time, 1, 0]  # shape 1: linear
    return out


def env_gen(g, envelope, level):
    return g.add("EnvGen", AR, [1, level, 0, 1, 0] + envelope)


def pan_out(g, x, bus=0):
    left, right = g.add("LinPan2", AR, [x, g.param("pan"), 1], outputs=2)
    g.add("Out", AR, [bus, left, right], outputs=0)


def subtractive(seconds):
    g = Graph("subtractive", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 1, 0.6, 0.6, 0], [0.01, 0.2, seconds, 0.3]), g.param("amp"))
    x = g.mul(g.add("Saw", AR, [g.param("freq")]), env)
    pan_out(g, g.add("RLPF", AR, [x, 1500, 0.3]))
    return g.bytes()


def fm(_):
    g = Graph("fm", VOICE_PARAMS + [("mfreq", 880.0), ("dev", 440.0)])
    modulated = g.add("MulAdd", AR, [g.add("SinOsc", AR, [g.param("mfreq"), 0]), g.param("dev"), g.param("freq")])
    pan_out(g, g.mul(g.add("SinOsc", AR, [modulated, 0]), g.param("amp")))
    return g.bytes()


def band(name, oscillator):
    def make(_):
        g = Graph(name, VOICE_PARAMS)
        pan_out(g, g.add("RLPF", AR, [g.mul(oscillator(g), g.param("amp")), 1500, 0.3]))
        return g.bytes()
    return make


def noise(_):
    g = Graph("noise", VOICE_PARAMS)
    x = g.mul(g.add("WhiteNoise", AR, []), g.param("amp"))
    pan_out(g, g.add("OnePole", AR, [x, 0.9]))  # y = 0.1 x + 0.9 y1
    return g.bytes()


def sample(_):
    g = Graph("sample", VOICE_PARAMS + [("rate", 1.0)])
    x = g.add("PlayBuf", AR, [0, g.param("rate"), 0, 0, 1, 0])  # buffer 0, looped
    pan_out(g, g.mul(x, g.param("amp")))
    return g.bytes()


def comb_decay(delay, feedback):
    """CombN's decay time for a feedback factor per pass."""
    return delay * math.log(0.001) / math.log(feedback)


def echo(_):
    g = Graph("echo", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 1, 0, 0, 0], [0.005, 0.2, 0.295, 0.01], release=3, loop=0), g.param("amp"))
    x = g.mul(g.add("Saw", AR, [g.param("freq")]), env)
    comb = g.add("CombN", AR, [x, 0.1, 0.1, comb_decay(0.1, 0.4)])
    pan_out(g, g.add("MulAdd", AR, [comb, 0.45, x]))
    return g.bytes()


def kr_mul(g, a, b):
    return g.mul(a, b, rate=KR)


def additive(_):
    g = Graph("additive", VOICE_PARAMS)
    partials = [g.mul(g.add("SinOsc", AR, [kr_mul(g, g.param("freq"), p), 0]), kr_mul(g, g.param("amp"), 1.0 / p))
                for p in (1, 2, 3, 4)]
    pan_out(g, g.add("Sum4", AR, partials))
    return g.bytes()


PAD_DETUNE = (0.99712, 1.0, 1.00289)  # -5, 0, +5 cents


def pad(seconds):
    b0, b1, b2, a1, a2 = lowpass(1200.0)
    g = Graph("pad", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 1, 0.7, 0.7, 0], [0.3, 0.5, seconds, 0.3]), g.param("amp"))
    saws = [g.add("Saw", AR, [kr_mul(g, g.param("freq"), d)]) for d in PAD_DETUNE]
    x = g.mul(g.add("Sum3", AR, saws), env)
    pan_out(g, g.add("SOS", AR, [x, b0, b1, b2, -a1, -a2]))
    return g.bytes()


def ringmod(_):
    g = Graph("ringmod", VOICE_PARAMS)
    carrier = g.mul(g.add("SinOsc", AR, [g.param("freq"), 0]), g.param("amp"))
    pan_out(g, g.mul(carrier, g.add("SinOsc", AR, [kr_mul(g, g.param("freq"), 2), 0])))
    return g.bytes()


def tremolo(_):
    g = Graph("tremolo", VOICE_PARAMS)
    depth = g.add("MulAdd", AR, [g.add("SinOsc", AR, [5, 0]), kr_mul(g, g.param("amp"), 0.3),
                                 kr_mul(g, g.param("amp"), 0.7)])
    pan_out(g, g.mul(g.add("LFTri", AR, [g.param("freq"), 0]), depth))
    return g.bytes()


def percussion(_):
    g = Graph("percussion", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 1, 0, 0, 0], [0.002, 0.1, 0.148, 0.01], release=3, loop=0), g.param("amp"))
    pan_out(g, g.add("BPF", AR, [g.mul(g.add("WhiteNoise", AR, []), env), 1500, 0.5]))
    return g.bytes()


PLUCK_FRAMES = 22050  # 0.5 s


def pluck_frames():
    """A plucked 100 Hz tone of half a second: six harmonics at 1/p, each
    decaying faster than the one below, peak 1, as 16 bits (the frames the
    engine's render program makes)."""
    tone = []
    for j in range(PLUCK_FRAMES):
        t = j / RATE
        tone.append(sum(math.exp(-4.0 * p * t) * math.sin(2.0 * math.pi * 100.0 * p * t) / p for p in range(1, 7)))
    peak = max(abs(x) for x in tone)
    return [int(math.floor(x / peak * 32767.0 + 0.5)) for x in tone]


def write_mono_wav(path, frames):
    data = struct.pack("<%dh" % len(frames), *frames)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, int(RATE), int(RATE) * 2, 2, 16) + b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def pluck(_):
    g = Graph("pluck", VOICE_PARAMS)
    x = g.mul(g.add("PlayBuf", AR, [0, 1, 0, 0, 1, 0]), g.param("amp"))  # buffer 0, looped
    pan_out(g, g.add("OneZero", AR, [x, 0.5]))  # 0.5 x + 0.5 x1
    return g.bytes()


def chorus(_):
    g = Graph("chorus", VOICE_PARAMS)
    x = g.mul(g.add("Saw", AR, [g.param("freq")]), g.param("amp"))
    time = g.add("MulAdd", AR, [g.add("SinOsc", AR, [0.3, 0]), 0.002, 0.008])
    wet = g.add("DelayL", AR, [x, 0.05, time])
    pan_out(g, g.add("BinaryOpUGen", AR, [wet, x], special=ADD))
    return g.bytes()


def lag_time(half_life):
    """Lag's time (to 60 dB down) for a one-pole of that half-life."""
    return half_life * math.log(0.001) / math.log(0.5)


def glide(_):
    g = Graph("glide", VOICE_PARAMS)
    target = g.add("MulAdd", AR, [g.add("LFPulse", AR, [2, 0, 0.5]), kr_mul(g, g.param("freq"), 0.12),
                                  g.param("freq")])
    hz = g.add("Lag", AR, [target, lag_time(0.01)])
    x = g.mul(g.add("Saw", AR, [hz]), g.param("amp"))
    pan_out(g, g.add("RLPF", AR, [x, 1500, 0.3]))
    return g.bytes()


DEMO_BUS = 16  # a private stereo bus the voices add into


def demo_lead(_):
    g = Graph("demo_lead", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 0.5, 0.3, 0.3, 0, 0, 0], [0.01, 0.2, 0.25, 0.3, 0.24, 0.01], release=5, loop=0),
                  g.param("amp"))
    x = g.mul(env, g.add("Saw", AR, [g.param("freq")]))
    cutoff = g.add("In", KR, [0])
    pan_out(g, g.add("RLPF", AR, [x, cutoff, 0.25]), DEMO_BUS)
    return g.bytes()


def demo_bass(_):
    g = Graph("demo_bass", VOICE_PARAMS)
    env = env_gen(g, env_array([0, 0.45, 0.35, 0.35, 0, 0], [0.05, 0.3, 0.25, 0.4, 0.01], release=4, loop=0),
                  g.param("amp"))
    pan_out(g, g.mul(env, g.add("LFTri", AR, [g.param("freq"), 0])), DEMO_BUS)
    return g.bytes()


def demo_sweep(seconds):
    g = Graph("demo_sweep", [])
    g.add("Out", KR, [0, g.add("Line", KR, [280, 3550, seconds, 0])], outputs=0)
    return g.bytes()


def demo_echo(_):
    g = Graph("demo_echo", [])
    sides = g.add("In", AR, [DEMO_BUS], outputs=2)
    out = []
    for side, delay in zip(sides, (16538 / RATE, 22050 / RATE)):
        dry = g.mul(side, 0.776)
        out.append(g.add("MulAdd", AR, [g.add("CombN", AR, [dry, 0.6, delay, comb_decay(delay, 0.4)]), 0.45, dry]))
    g.add("Out", AR, [0] + out, outputs=0)
    return g.bytes()


def pitch(k):
    return 100.0 + 7.0 * k


def level(scale, k, n):
    return scale / n * (1.0 - 0.5 * k / n)


def pan(k, n):
    return -0.8 + 1.6 * k / (n - 1) if n > 1 else 0.0


def voice_args(k, n, scale=0.9):
    return ["freq", pitch(k), "amp", level(scale, k, n), "pan", pan(k, n)]


def plain_score(name, scale=0.9, extra=lambda k, n: []):
    def score(n):
        return [], [message("/s_new", name, 1000 + k, 1, 0, *(voice_args(k, n, scale) + extra(k, n)))
                    for k in range(n)]
    return score


def reference_score(name, scale):
    def score(n):
        return [], [message("/s_new", name, 1000 + k, 1, 0, "freq", pitch(k), "amp", level(scale, k, n))
                    for k in range(n)]
    return score


def sample_score(n):
    # One second of a 100 Hz tone, harmonics 1, 1/2, 1/3, peak 1: partial p
    # of a 44100-frame buffer is p cycles in it.
    amplitudes = [0.0] * 300
    for p, a in ((100, 1.0), (200, 0.5), (300, 1.0 / 3.0)):
        amplitudes[p - 1] = a
    setup = [message("/b_alloc", 0, 44100, 1), message("/b_gen", 0, "sine1", 5, *amplitudes)]  # 5: normalise, clear
    return setup, plain_score("sample", extra=lambda k, n: ["rate", 1.0 + k / n])(n)[1]


def pluck_score(folder):
    def score(n):
        path = os.path.join(os.path.abspath(folder), "pluck-tone.wav")
        write_mono_wav(path, pluck_frames())
        return [message("/b_allocRead", 0, path)], plain_score("pluck")(n)[1]
    return score


def demo_score(n):
    starts = [message("/s_new", "demo_sweep", 999, 1, 0)]
    for k in range(n):
        name = "demo_lead" if k % 3 != 2 else "demo_bass"
        starts.append(message("/s_new", name, 1000 + k, 1, 0, *voice_args(k, n, 2 * 0.9 if k % 3 != 2 else 0.9)))
    starts.append(message("/s_new", "demo_echo", 900, 1, 0))
    return [], starts


# Each voice: its synth definitions (functions of the seconds) and its score
# (the setup messages and the voices' starts for N). The engine's units and
# scsynth's stand-ins (same arithmetic where a like unit exists):
#   p1, p2       WaveSine, WaveSawtooth -> FilterBiquad, BusWriter: SinOsc,
#                LFSaw -> SOS (same coefficients), Out
#   subtractive  PlayerEnvelope, WaveBandSawtooth, FilterStateVariable (lowpass,
#                1500 Hz, damping 0.3): EnvGen (linear segments, audio rate), Saw,
#                RLPF (1500 Hz, rq 0.3)
#   fm           WaveSine -> MathAdd -> WaveSine: SinOsc -> MulAdd -> SinOsc
#   square, pulse  WaveBandSquare, WaveBandPulse (width 0.5): Pulse (width 0.5, 0.25)
#   impulse      WaveBandImpulse: Blip (200 harmonics, at most those below Nyquist)
#   triangle     WaveBandTriangle: LFTri (not band-limited: scsynth has no
#                band-limited triangle)
#   noise        NoiseWhite -> FilterOnePole: WhiteNoise -> OnePole (same filter)
#   sample       PlayerSampleVarRate (linear interpolation): PlayBuf (cubic)
#   echo         MathMultiplyAdd -> DelayFixed -> MathMultiplyAdd: CombN -> MulAdd
#   demo         the same, the sweep LagLinear: Line on a control bus
#   additive     WaveSine x4 -> MathAdd x3: SinOsc * amp x4 -> Sum4
#   pad          PlayerEnvelope on three WaveBandSawtooths' amplitudes -> MathAdd
#                x2 -> FilterBiquad (1200 Hz): EnvGen, Saw x3 -> Sum3 -> * env -> SOS
#   ringmod      WaveSine x WaveSine (MathMultiply): SinOsc * SinOsc
#   tremolo      WaveSine -> MathAdd -> WaveTriangle's Amplitude: SinOsc -> MulAdd,
#                LFTri * that
#   percussion   PlayerEnvelope on NoiseWhite -> FilterStateVariable's Bandpass
#                (1500 Hz, damping 0.5, a peak gain of 2): EnvGen, WhiteNoise * env
#                -> BPF (1500 Hz, rq 0.5, a peak gain of 1; the score doubles it)
#   pluck        PlayerSampleMono -> FilterOneZero (0.5, 0.5): PlayBuf -> OneZero (0.5)
#   chorus       WaveBandSawtooth -> DelayVariable, its time WaveSine -> MathAdd,
#                -> MathAdd (wet + dry): Saw -> DelayL (SinOsc -> MulAdd) -> + dry
#   glide        WaveSquare -> MathAdd -> LagExponential -> WaveBandSawtooth ->
#                FilterStateVariable: LFPulse -> MulAdd -> Lag (the same one-pole)
#                -> Saw -> RLPF
#   MixPan -> LineOut: LinPan2 -> Out (both linear pan laws)
# scsynth's Saw and Pulse come out at half the level of the engine's
# band-limited sawtooth and pulse: the scores give them twice the amplitude.
VOICES = {
    "p1": ([lambda _: p1()], reference_score("p1", 0.9)),
    "p2": ([lambda _: p2()], reference_score("p2", 0.3)),
    "subtractive": ([subtractive], plain_score("subtractive", 2 * 0.9)),
    "fm": ([fm], plain_score("fm", extra=lambda k, n: ["mfreq", 2.0 * pitch(k), "dev", pitch(k)])),
    "square": ([band("square", lambda g: g.add("Pulse", AR, [g.param("freq"), 0.5]))], plain_score("square", 2 * 0.5)),
    "pulse": ([band("pulse", lambda g: g.add("Pulse", AR, [g.param("freq"), 0.25]))], plain_score("pulse", 2 * 0.5)),
    "impulse": ([band("impulse", lambda g: g.add("Blip", AR, [g.param("freq"), 200]))], plain_score("impulse", 0.5)),
    "triangle": ([band("triangle", lambda g: g.add("LFTri", AR, [g.param("freq"), 0]))], plain_score("triangle", 0.5)),
    "noise": ([noise], plain_score("noise")),
    "sample": ([sample], sample_score),
    "echo": ([echo], plain_score("echo", 2 * 0.5)),
    "demo": ([demo_lead, demo_bass, demo_sweep, demo_echo], demo_score),
    "additive": ([additive], plain_score("additive", 0.45)),
    "pad": ([pad], plain_score("pad", 2 * 0.25)),
    "ringmod": ([ringmod], plain_score("ringmod")),
    "tremolo": ([tremolo], plain_score("tremolo")),
    "percussion": ([percussion], plain_score("percussion", 2 * 0.5)),
    "pluck": ([pluck], None),
    "chorus": ([chorus], plain_score("chorus", 2 * 0.4)),
    "glide": ([glide], plain_score("glide", 2 * 0.5)),
}


def write(folder, voice, n, seconds):
    """Writes the voice's definitions and its score for N voices; returns
    the score's path."""
    makers, score = VOICES[voice]
    for make in makers:
        data = make(seconds)
        name = data[11:11 + data[10]].decode()  # after "SCgf", version, count: the pstring name
        with open(os.path.join(folder, name + ".scsyndef"), "wb") as f:
            f.write(data)
    setup, starts = (score or pluck_score(folder))(n)
    path = os.path.join(folder, "%s-%d.osc" % (voice, n))
    with open(path, "wb") as f:
        if setup:
            f.write(bundle(0.0, setup))
        f.write(bundle(0.0, starts))
        f.write(bundle(seconds, [message("/c_set", 0, 0)]))
    return path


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
    write(folder, voice, n, seconds)


if __name__ == "__main__":
    main()
