#!/usr/bin/env python3
"""The voice suite side by side with a peer engine, whole process against
whole process: for every voice and N, scsynth (Debian's supercollider-server)
renders the voices from a non-real-time score (bench/peer_score.py) and the
engine's render program (bench/voice_render.cpp) renders the same voices
through the public API, each to a WAV file. Every process is pinned to the
same core; its cost is its CPU time (user and system, from wait4), so start-up
counts on both sides and the marginal cost (N = largest less N = 1, per added
voice-frame) takes it out. Rounds alternate the engines (who goes first
flips every run). Each render is checked for level and pitch: not silent, not
clipped, the lowest voice's fundamental standing out in a second near the
start and one near the end, and its level and that fundamental within a few
dB of the peer's render of the same voices; noise is checked for its
lowpass tilt and percussion for its band (against the peer's too) instead
of a pitch. A failed check marks the row and makes the
exit status 1.

usage: peers.py --build BUILD [--seconds 20] [--core 2] [--rounds 2]
                [--counts 1,100,500] [--voices p1,fm,...] [--paths default]
                [--markdown FILE] [--keep DIR]
"""
import argparse
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_score  # noqa: E402

RATE = 44100
# label: (voice, voices per circuit on the engine's side)
ROWS = [
    ("p1 x100", "p1", 100), ("p1", "p1", 1), ("p2 x100", "p2", 100), ("p2", "p2", 1),
    ("subtractive", "subtractive", 1), ("fm", "fm", 1), ("square", "square", 1), ("pulse", "pulse", 1),
    ("impulse", "impulse", 1), ("triangle", "triangle", 1), ("noise", "noise", 1), ("sample", "sample", 1),
    ("echo", "echo", 1), ("demo", "demo", 1),
    ("additive", "additive", 1), ("pad", "pad", 1), ("ringmod", "ringmod", 1), ("tremolo", "tremolo", 1),
    ("percussion", "percussion", 1), ("pluck", "pluck", 1), ("chorus", "chorus", 1), ("glide", "glide", 1),
]
# Voices without a pitch, checked for the shape of their spectrum instead:
# noise for its lowpass tilt, percussion for its band standing out around
# 1500 Hz.
UNPITCHED = {"noise": "lowpass", "percussion": "bandpass"}
# Level and fundamental may differ by this much (dB) from the peer's render:
# the stand-ins that are not the same arithmetic get more.
TOLERANCE = {"p1": 1.0, "p2": 1.0, "fm": 1.5, "noise": 1.5, "additive": 1.0, "ringmod": 1.0, "tremolo": 1.5,
             "pluck": 1.0}
DEFAULT_TOLERANCE = 4.0
# The band of a noise in one second of a render against the peer's: both
# noises differ (scsynth seeds its noise anew each run), and over 18 seconds
# of 100 percussion voices either engine's band moved by a standard
# deviation of about 1 dB, 18 to 24 dB.
BAND_TOLERANCE = 6.0
PROCESS_TIMEOUT = 600  # seconds a render may take before it counts as failed


def run_timed(command, core, env=None):
    """Runs command pinned to one core; returns its CPU seconds (user + system)
    and its wall seconds, or raises on a failure or a time-out."""
    start = time.monotonic()
    process = subprocess.Popen(["taskset", "-c", str(core)] + command, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = start + PROCESS_TIMEOUT
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.monotonic() > deadline:
            process.kill()
            os.wait4(process.pid, 0)
            raise RuntimeError("timed out: %s" % " ".join(command))
        time.sleep(0.005)
    wall = time.monotonic() - start
    errors = process.stderr.read().decode(errors="replace")
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (" ".join(command), process.returncode, errors.strip()[-500:]))
    return usage.ru_utime + usage.ru_stime, wall


def read_wav(path):
    """The frames of a 16-bit stereo WAV file as one array of values, left first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("%s: not a WAV file" % path)
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                   int.from_bytes(body[4:8], "little"), int.from_bytes(body[14:16], "little"))
        elif chunk == b"data":
            samples = array.array("h")
            samples.frombytes(body[:len(body) // 2 * 2])
            if sys.byteorder != "little":
                samples.byteswap()
        at += 8 + size + (size & 1)
    if fmt != (1, 2, RATE, 16) or samples is None:
        raise ValueError("%s: not 16-bit stereo PCM at %d Hz: %s" % (path, RATE, fmt))
    return samples


def excerpt(samples, start_second):
    """One second of the mono mix less its mean (a pulse wave's offset adds up
    over voices, and is no level one hears), Hann-windowed."""
    first = int(start_second * RATE) * 2
    mono = [(samples[first + 2 * i] + samples[first + 2 * i + 1]) / 65536.0 for i in range(RATE)]
    mean = sum(mono) / RATE
    return [(0.5 - 0.5 * math.cos(2.0 * math.pi * i / (RATE - 1))) * (x - mean) for i, x in enumerate(mono)]


def amplitude_at(window, hz):
    """The amplitude of the component at hz (Goertzel), in dB."""
    c = 2.0 * math.cos(2.0 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in window:
        s1, s2 = x + c * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    return 10.0 * math.log10(max(power, 1e-30)) - 20.0 * math.log10(RATE / 4.0)  # Hann's gain of 1/2


def band_power(window, lo, hi, step):
    """The mean power of the components from lo to hi Hz, step apart: many
    of them, so that a noise's band is measured steadily."""
    hzs = range(lo, hi + 1, step)
    return sum(10 ** (amplitude_at(window, hz) / 10) for hz in hzs) / len(hzs)


def measure(path, seconds, voice=None):
    """Level (dBFS RMS), clipped fraction and, in a second near the start and
    one near the end: the fundamental of the lowest voice (100 Hz), the
    level a semitone below it (no voice there), and a low and high band."""
    samples = read_wav(path)
    frames = len(samples) // 2
    if frames < int(seconds * RATE) - 64:
        raise ValueError("%s: %d frames, not %g s" % (path, frames, seconds))
    square = sum(float(s) * s for s in samples)
    clipped = sum(1 for s in samples if s >= 32767 or s <= -32768) / max(1, len(samples))
    result = {"level": 10.0 * math.log10(max(square / max(1, len(samples)), 1e-9) / 32768.0 ** 2),
              "clipped": clipped, "parts": []}
    for start in (0.5, seconds - 1.25):
        window = excerpt(samples, start)
        low = sum(10 ** (amplitude_at(window, hz) / 10) for hz in (150, 200, 250, 300))
        high = sum(10 ** (amplitude_at(window, hz) / 10) for hz in (9000, 10000, 11000, 12000))
        result["parts"].append({
            "rms": 10.0 * math.log10(max(sum(x * x for x in window) / (0.375 * RATE), 1e-12)),
            "f0": amplitude_at(window, 100.0), "below": amplitude_at(window, 100.0 * 2 ** (-1 / 12)),
            "tilt": 10.0 * math.log10(max(low, 1e-30) / max(high, 1e-30))})
        if UNPITCHED.get(voice) == "bandpass":  # the band around 1500 Hz over the larger of the two sides
            mid = band_power(window, 1300, 1700, 20)
            side = max(band_power(window, 150, 350, 10), band_power(window, 9000, 13000, 200))
            result["parts"][-1]["band"] = 10.0 * math.log10(max(mid, 1e-30) / max(side, 1e-30))
    return result


def sound_problems(voice, mine):
    """What is wrong with a render by itself: silent, clipped, or without its
    fundamental (an unpitched voice: without its lowpass tilt or its band)."""
    problems = []
    if mine["clipped"] > 1e-4:
        problems.append("clipped %.3f %%" % (100 * mine["clipped"]))
    for where, part in zip(("start", "end"), mine["parts"]):
        if part["rms"] < -70:
            problems.append("silent at the %s (%.1f dBFS)" % (where, part["rms"]))
        elif UNPITCHED.get(voice) == "lowpass":
            if part["tilt"] < 10:
                problems.append("no lowpass tilt at the %s (%.1f dB)" % (where, part["tilt"]))
        elif UNPITCHED.get(voice) == "bandpass":
            if part["band"] < 10:
                problems.append("no band around 1500 Hz at the %s (%.1f dB)" % (where, part["band"]))
        elif part["f0"] - part["below"] < 10:
            problems.append("no 100 Hz fundamental at the %s (%.1f dB, %.1f a semitone below)"
                            % (where, part["f0"], part["below"]))
    return problems


def check(voice, mine, peer):
    """What is wrong with a render (mine) by itself and beside the peer's
    render of the same voices, or an empty list."""
    problems = sound_problems(voice, mine)
    tolerance = TOLERANCE.get(voice, DEFAULT_TOLERANCE)
    for where, part, other in zip(("start", "end"), mine["parts"], peer["parts"]):
        if abs(part["rms"] - other["rms"]) > tolerance:
            problems.append("level at the %s %.1f dB, peer %.1f" % (where, part["rms"], other["rms"]))
        if voice not in UNPITCHED and abs(part["f0"] - other["f0"]) > tolerance:
            problems.append("fundamental at the %s %.1f dB, peer %.1f" % (where, part["f0"], other["f0"]))
        if UNPITCHED.get(voice) == "bandpass" and abs(part["band"] - other["band"]) > BAND_TOLERANCE:
            problems.append("band at the %s %.1f dB, peer %.1f" % (where, part["band"], other["band"]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder with bench/zorv_voice_render")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--core", type=int, default=2)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--counts", default="1,100,500")
    parser.add_argument("--voices", default=",".join(label for label, _, _ in ROWS),
                        help="row labels (p1 x100, p1, p2 x100, ...) or voices, comma-separated")
    parser.add_argument("--paths", default="default", help="ZORV_SIMD paths for the engine, space-separated")
    parser.add_argument("--markdown", help="also write the table here")
    parser.add_argument("--keep", help="keep the renders in this folder")
    args = parser.parse_args()
    if args.seconds < 3:
        parser.error("--seconds must be at least 3 (the checks read a second near each end)")
    counts = sorted(int(n) for n in args.counts.split(","))
    wanted = [w.strip() for w in args.voices.split(",") if w.strip()]
    rows = [r for r in ROWS if r[0] in wanted or r[1] in wanted]
    if not rows:
        parser.error("no voice chosen of: %s" % ", ".join(label for label, _, _ in ROWS))
    paths = args.paths.split()
    render = os.path.join(args.build, "bench", "zorv_voice_render")
    folder = args.keep or tempfile.mkdtemp(prefix="zorv-peers-")
    os.makedirs(folder, exist_ok=True)
    frames = round(args.seconds * RATE / 64) * 64
    cpu = {}       # (engine, label, n) -> [cpu seconds of each round]
    sound = {}     # (engine, label, n) -> what measure() found in the first round's render
    problems = {}  # (engine, label) -> [what failed]
    started = time.monotonic()
    try:
        for voice in sorted({v for _, v, _ in rows}):
            for n in counts:
                peer_score.write(folder, voice, n, args.seconds)
        for r in range(args.rounds):
            for i, (label, voice, per) in enumerate(rows):
                for n in counts:
                    runs = [("scsynth", None)] + [("zorv-" + p, p) for p in paths]
                    if (r + i) % 2:
                        runs.reverse()
                    for engine, path in runs:
                        if engine == "scsynth" and any(v == voice for _, v, _ in rows[:i]):
                            continue  # one peer render a voice and round serves every row of it
                        wav = os.path.join(folder, "%s-%s-%d.wav" % (engine, label.replace(" ", ""), n))
                        if engine == "scsynth":
                            command = ["scsynth", "-N", os.path.join(folder, "%s-%d.osc" % (voice, n)), "_", wav,
                                       str(RATE), "WAV", "int16", "-o", "2", "-i", "0", "-m", "65536", "-n", "4096"]
                            env = dict(os.environ, SC_SYNTHDEF_PATH=folder)
                        else:
                            command = [render, voice, str(n), str(args.seconds), wav, str(per)]
                            env = dict(os.environ)
                            env.pop("ZORV_SIMD", None)
                            if path != "default":
                                env["ZORV_SIMD"] = path
                        key = (engine, voice if engine == "scsynth" else label, n)
                        try:
                            seconds, _ = run_timed(command, args.core, env)
                        except RuntimeError as e:
                            problems.setdefault(key[:2], []).append(str(e))
                            continue
                        cpu.setdefault(key, []).append(seconds)
                        if r == 0:  # the sound is the same every round: check the first
                            sound[key] = measure(wav, args.seconds, voice)
                        os.remove(wav) if not args.keep else None
                # Checks once both sides of the row are rendered in the first round.
                if r == 0:
                    for n in counts:
                        peer = sound.get(("scsynth", voice, n))
                        for path in paths:
                            mine = sound.get(("zorv-" + path, label, n))
                            if peer is None or mine is None:
                                continue
                            for p in check(voice, mine, peer):
                                problems.setdefault(("zorv-" + path, label), []).append("N=%d: %s" % (n, p))
                        if peer is not None and not any(v == voice for _, v, _ in rows[:i]):
                            for p in sound_problems(voice, peer):
                                problems.setdefault(("scsynth", voice), []).append("N=%d: %s" % (n, p))
                print("round %d: %-12s done (%.0f s)" % (r + 1, label, time.monotonic() - started), file=sys.stderr)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    lo, hi = counts[0], counts[-1]

    def ns(engine, name, n):
        runs = cpu.get((engine, name, n))
        return min(runs) * 1e9 / (n * frames) if runs else float("nan")

    def marginal(engine, name):
        a, b = cpu.get((engine, name, lo)), cpu.get((engine, name, hi))
        if not a or not b:
            return float("nan"), []
        rounds = [(y - x) * 1e9 / ((hi - lo) * frames) for x, y in zip(a, b)]
        return (min(b) - min(a)) * 1e9 / ((hi - lo) * frames), rounds

    lines = ["CPU ns per voice-frame, whole process (user + system), %g s at %d Hz, core %d, %d rounds, best round;"
             % (args.seconds, RATE, args.core, args.rounds),
             "marginal: N = %d less N = %d per added voice-frame; ratio: engine's marginal / scsynth's "
             "(range over rounds)" % (hi, lo), ""]
    header = "| voice | engine | " + " | ".join("N=%d" % n for n in counts) + " | marginal | ratio | check |"
    lines += [header, "|" + "---|" * (header.count("|") - 1)]
    failed = False
    for label, voice, _ in rows:
        peer_marginal, peer_rounds = marginal("scsynth", voice)
        entries = [("scsynth", voice)] + [("zorv-" + p, label) for p in paths]
        for engine, name in entries:
            m, rounds = marginal(engine, name)
            if engine == "scsynth":
                ratio = "1"
            else:
                per_round = [a / b for a, b in zip(rounds, peer_rounds) if b > 0]
                ratio = "%.2f" % (m / peer_marginal) if peer_marginal > 0 else "nan"
                if len(per_round) > 1:
                    ratio += " (%.2f-%.2f)" % (min(per_round), max(per_round))
            bad = problems.get((engine, name), [])
            failed = failed or bool(bad)
            cells = " | ".join("%.3g" % ns(engine, name, n) for n in counts)
            lines.append("| %s | %s | %s | %.3g | %s | %s |" % (label, engine, cells, m, ratio,
                                                               "ok" if not bad else "FAILED"))
    for (engine, name), bad in sorted(problems.items()):
        lines.append("")
        lines.append("%s %s: %s" % (engine, name, "; ".join(bad[:6])))
    lines.append("")
    lines.append("(%.0f s in all)" % (time.monotonic() - started))
    text = "\n".join(lines)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
