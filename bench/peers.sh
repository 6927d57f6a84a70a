#!/usr/bin/env bash
# The reference voices P1 and P2 (see bench_voices.cpp) side by side with a
# peer engine in one run: scsynth (Debian's supercollider-server) renders the
# same voices from a non-real-time score, and the engine's benchmark computes
# them, each process pinned to the same core. Prints ns per voice-frame at
# each N, the marginal cost from N = 1 to the largest N, and the ratios.
#
#   bash bench/peers.sh [seconds (20)] [core (2)] [repeats (2)]
#
# ZORV_SIMD paths to measure may be given in ZORV_BENCH_PATHS (for example
# "scalar avx2"); by default the engine runs as it would choose by itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
core="${2:-2}"
repeats="${3:-2}"
counts=(1 100 500)
ZORV_EXTRA_PACKAGES="libbenchmark-dev supercollider-server" bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j 8 --target zorv_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
frames=$(python3 -c "print(int($seconds * 44100))")
results="$work/results.csv"
: > "$results"

# scsynth: wall time of the whole render, the best of the repeats.
for voice in p1 p2; do
  for n in "${counts[@]}"; do
    python3 "$root/bench/peer_score.py" "$work" "$voice" "$n" "$seconds"
    best=""
    for ((r = 0; r < repeats; ++r)); do
      start=$(date +%s.%N)
      SC_SYNTHDEF_PATH="$work" taskset -c "$core" scsynth -N "$work/$voice-$n.osc" _ "$work/out.wav" 44100 WAV int16 \
        -o 1 -i 0 >/dev/null
      end=$(date +%s.%N)
      t=$(python3 -c "print($end - $start)")
      best=$(python3 -c "print(min([$t] + ([$best] if '$best' else [])))")
    done
    echo "scsynth,$voice,$n,$(python3 -c "print($best * 1e9 / ($n * $frames))")" >> "$results"
  done
done

# The engine: Google Benchmark's figure per voice-frame, one line per path.
paths="${ZORV_BENCH_PATHS:-default}"
# Each voice in a process of its own: P2 measured right after the AVX-512
# runs of P1 in one process came out 10 to 25 % slower than alone.
for path in $paths; do
  for voice in P1 P2; do
    env_path=()
    [[ "$path" != default ]] && env_path=(env "ZORV_SIMD=$path")
    "${env_path[@]}" taskset -c "$core" "$root/build-bench/bench/zorv_bench" --benchmark_filter="BM_$voice(Engine|EngineGrouped|Limit|LimitPath|LimitLanes)/" \
      --benchmark_repetitions="$repeats" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      python3 -c "
import csv, sys
for row in csv.DictReader(l for l in sys.stdin if l.startswith(('name', '\"BM'))):
    name = row['name']
    if not name.endswith('_median') or not row.get('items_per_second'): continue
    bench, n = name[:-len('_median')].split('/')
    what = bench[3:5].lower() + {'Engine': '', 'EngineGrouped': '-grouped', 'Limit': '-limit',
                                 'LimitPath': '-limit-path', 'LimitLanes': '-limit-lanes'}[bench[5:]]
    print('zorv-$path,%s,%s,%s' % (what, n, 1e9 / float(row['items_per_second'])))
" >> "$results"
  done
done

python3 - "$results" "$frames" <<'PY'
import sys, collections
rows = collections.defaultdict(dict)
for line in open(sys.argv[1]):
    engine, voice, n, ns = line.strip().split(",")
    rows[(engine, voice)][int(n)] = float(ns)
def marginal(d):
    lo, hi = min(d), max(d)
    return (d[hi] * hi - d[lo] * lo) / (hi - lo)
print("ns per voice-frame (marginal: from N = 1 to the largest N)")
print("%-22s %-14s %9s %9s %9s %9s" % ("engine", "voice", "N=1", "N=100", "N=500", "marginal"))
for (engine, voice), d in sorted(rows.items()):
    print("%-22s %-14s %9.3f %9.3f %9.3f %9.3f" % (engine, voice, d[1], d[100], d[500], marginal(d)))
print("\nratios to scsynth (engine / scsynth) at N = 500 and marginal")
for (engine, voice), d in sorted(rows.items()):
    if engine == "scsynth": continue
    ref = rows[("scsynth", voice[:2])]
    print("%-22s %-14s %6.2f %6.2f" % (engine, voice, d[500] / ref[500], marginal(d) / marginal(ref)))
print("\nengine / limit kernels of its voice at N = 500: the scalar arithmetic, and the arithmetic as")
print("its path computes it (the lanes on avx2 and avx512, the block kernel on sse2)")
for (engine, voice), d in sorted(rows.items()):
    if engine == "scsynth" or "limit" in voice: continue
    lim = rows[(engine, voice[:2] + "-limit")]
    own = rows.get((engine, voice[:2] + "-limit-lanes")) or rows.get((engine, voice[:2] + "-limit-path")) or lim
    print("%-22s %-12s %6.2f %6.2f" % (engine, voice, d[500] / lim[500], d[500] / own[500]))
PY
