#!/usr/bin/env bash
# The per-kind table: ns per unit-frame of each of the 56 kinds
# (Unit/<Kind>/units:1000, bench/bench_units.cpp) on every path (ZORV_SIMD
# scalar, sse2, avx2, avx512; a path the processor cannot run falls back to
# the best one below it), the worst path against scalar, each band-limited
# kind against the band-limited sawtooth on the same path, and, for a kind
# with a lane limit (LaneLimit/<Kind>/units:1000, bench_compute_limits.cpp),
# the engine's cost over its limit's on avx2 and avx512. Medians of the
# repetitions, interleaved at random, the process pinned to one core.
# bench/kind_limits.sh has every kind against its own computes alone
# (KindLimit/<Kind>/units:N) on every path.
#
#   bash bench/kinds.sh [repetitions (3)] [core (2)]
#   bash bench/kinds.sh --quick [core (2)]    one repetition, shorter runs
# ZORV_BENCH_PATHS chooses the paths; ZORV_BENCH_UNITS the unit count (1000).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
min_time=0.2
if [[ "${1:-}" == --quick ]]; then
  shift
  set -- 1 "${1:-2}"  # one repetition, on the core given after --quick
  min_time=0.05
fi
repetitions="${1:-3}"
core="${2:-2}"
units="${ZORV_BENCH_UNITS:-1000}"
paths="${ZORV_BENCH_PATHS:-scalar sse2 avx2 avx512}"
ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j 6 --target zorv_bench >/dev/null

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for path in $paths; do
  ZORV_SIMD="$path" timeout 900 taskset -c "$core" "$root/build-bench/bench/zorv_bench" \
    --benchmark_filter="^(Unit|LaneLimit)/[A-Za-z0-9]+/units:$units\$" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null |
    python3 -c "
import csv, statistics, sys
runs = {}
for row in csv.DictReader(l for l in sys.stdin if l.startswith(('name', '\"'))):
    name = row['name']
    if row.get('error_occurred') == 'true' or not row.get('items_per_second'): continue
    if name.endswith(('_mean', '_median', '_stddev', '_cv')): continue
    runs.setdefault(name, []).append(float(row['items_per_second']))
for name, rates in runs.items():
    what, kind, _ = name.split('/')
    print('$path', what, kind, 1e9 / statistics.median(rates))
" >> "$results"
done

python3 - "$results" "$paths" "$units" <<'PY'
import sys
rows, paths, units = {}, sys.argv[2].split(), sys.argv[3]
for line in open(sys.argv[1]):
    path, what, kind, ns = line.split()
    rows[(path, what, kind)] = float(ns)
kinds = []
for (path, what, kind) in rows:
    if what == "Unit" and kind not in kinds:
        kinds.append(kind)
order = {k: i for i, k in enumerate(
    "WaveSine WaveSawtooth WaveSquare WaveTriangle WavePulse WaveImpulse WaveTable TableLookup NoiseWhite "
    "NoiseInterpolated WaveBandSawtooth WaveBandSquare WaveBandPulse WaveBandImpulse WaveBandTriangle".split())}
kinds.sort(key=lambda k: (order.get(k, 99), k))
lanes = [p for p in paths if p in ("avx2", "avx512")]
def cell(x):
    return "-" if x is None else "%.3g" % x
print("ns per unit-frame, %s units of one kind, unconnected (median of the repetitions)" % units)
print("worst / scalar: the slowest vector path over scalar (above 1: a path slower than scalar);")
print("/ limit: the engine over its lane limit, the same lane arithmetic alone, where one exists\n")
head = ["kind"] + paths + (["worst / scalar"] if "scalar" in paths else []) + ["%s / limit" % p for p in lanes]
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
slower = []
for kind in kinds:
    ns = [rows.get((p, "Unit", kind)) for p in paths]
    cells = [kind] + [cell(x) for x in ns]
    if "scalar" in paths:
        scalar = rows.get(("scalar", "Unit", kind))
        others = [rows.get((p, "Unit", kind)) for p in paths if p != "scalar"]
        others = [x for x in others if x is not None]
        worst = max(others) / scalar if others and scalar else None
        if worst is not None and worst > 1.15:
            slower.append(kind)
        cells.append(cell(worst))
    for p in lanes:
        limit = rows.get((p, "LaneLimit", kind))
        engine = rows.get((p, "Unit", kind))
        cells.append(cell(engine / limit) if limit and engine else "-")
    print("| " + " | ".join(cells) + " |")
print("\nband-limited kinds over WaveBandSawtooth on the same path")
print("| kind | " + " | ".join(paths) + " |")
print("|" + "---|" * (len(paths) + 1))
for kind in ("WaveBandSquare", "WaveBandPulse", "WaveBandImpulse", "WaveBandTriangle"):
    cells = []
    for p in paths:
        saw, x = rows.get((p, "Unit", "WaveBandSawtooth")), rows.get((p, "Unit", kind))
        cells.append(cell(x / saw) if saw and x else "-")
    print("| %s | %s |" % (kind, " | ".join(cells)))
if slower:
    print("\nkinds with a path more than 15 %% slower than scalar: %s" % ", ".join(slower))
PY
