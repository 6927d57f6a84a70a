#!/usr/bin/env bash
# Each compute that runs in vector lanes against its limit, in one run: N
# running units of one kind in the engine (Unit/<Kind>/units:N) beside the
# same lane arithmetic alone on plain blocks (LaneLimit/<Kind>/units:N,
# bench/bench_compute_limits.cpp), repetitions interleaved at random, the
# process pinned to one core. Prints the medians (million unit-frames a
# second) of the engine, the limit and the same arithmetic over the blocks
# of the engine's own records (RecordLimit/<Kind>/units:N), then the
# engine's cost over the limit's, over the records limit's, and over the
# limit's once a tick's fixed cost (BM_EmptyTicks, in the same run) is
# taken off the engine's; last, the kind's own registered batch computes
# alone over the engine's batches (KindLimit/<Kind>/units:N,
# bench_kind_limits.cpp; bench/kind_limits.sh has it for every kind) and the
# engine's cost over that.
#
#   bash bench/compute_limits.sh [repetitions (9)] [core (2)]
#
# ZORV_BENCH_PATHS chooses the paths (default "avx2 avx512"; a path the
# processor cannot run falls back to the best one below it), ZORV_BENCH_KINDS
# the kinds (a regular expression; default all four).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
repetitions="${1:-9}"
core="${2:-2}"
ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j 8 --target zorv_bench >/dev/null

kinds="${ZORV_BENCH_KINDS:-WaveSine|WaveSawtooth|FilterBiquad|BusWriter}"
printf "%-7s %-13s %6s %9s %9s %9s %9s %8s %8s %8s %8s\n" path kind units engine limit records kernels "/limit" "/records" "-tick" "/kernels"
for path in ${ZORV_BENCH_PATHS:-avx2 avx512}; do
  ZORV_SIMD="$path" taskset -c "$core" "$root/build-bench/bench/zorv_bench" \
    --benchmark_filter="^((Unit|LaneLimit|RecordLimit|KindLimit)/($kinds)/units:(100|500|1000)|BM_EmptyTicks)\$" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c "
import json, sys
rate = {}
for row in json.load(sys.stdin)['benchmarks']:
    name = row['name']
    if not name.endswith('_median') or not row.get('items_per_second'): continue
    name = name[:-len('_median')]
    if name == 'BM_EmptyTicks':
        tick = 1.0 / float(row['items_per_second'])  # seconds per tick
        continue
    what, kind, units = name.split('/')
    rate[(what, kind, int(units.split(':')[1]))] = float(row['items_per_second'])
for (what, kind, n) in sorted((k for k in rate if k[0] == 'Unit'), key=lambda k: (k[1], k[2])):
    limit = rate.get(('LaneLimit', kind, n))
    records = rate.get(('RecordLimit', kind, n))
    kernels = rate.get(('KindLimit', kind, n), float('nan'))
    if limit is None or records is None: continue
    engine = rate[(what, kind, n)]
    frames = n * 64  # unit-frames a tick
    less_tick = (frames / engine - tick) * limit / frames
    print('%-7s %-13s %6d %9.0f %9.0f %9.0f %9.0f %8.2f %8.2f %8.2f %8.2f' % ('$path', kind, n, engine / 1e6,
          limit / 1e6, records / 1e6, kernels / 1e6, limit / engine, records / engine, less_tick, kernels / engine))
"
done
