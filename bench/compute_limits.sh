#!/usr/bin/env bash
# Each compute that runs in vector lanes against its limit, in one run: N
# running units of one kind in the engine (Unit/<Kind>/units:N) beside the
# same lane arithmetic alone on plain blocks (LaneLimit/<Kind>/units:N,
# bench/bench_compute_limits.cpp), repetitions interleaved at random, the
# process pinned to one core. Prints the medians and engine / limit (the
# cost of the engine's compute over that of its arithmetic alone); for the
# bus writer also the same adds over the blocks of the engine's own records
# (RecordLimit/BusWriter) and the engine's cost over that.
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
printf "%-7s %-13s %6s %12s %12s %8s %12s %8s\n" path kind units "engine M/s" "limit M/s" ratio "records M/s" ratio
for path in ${ZORV_BENCH_PATHS:-avx2 avx512}; do
  ZORV_SIMD="$path" taskset -c "$core" "$root/build-bench/bench/zorv_bench" \
    --benchmark_filter="^(Unit|LaneLimit|RecordLimit)/($kinds)/units:(100|500|1000)\$" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    python3 -c "
import csv, sys
rate = {}
for row in csv.DictReader(l for l in sys.stdin if l.startswith(('name', '\"'))):
    name = row['name']
    if not name.endswith('_median') or not row.get('items_per_second'): continue
    what, kind, units = name[:-len('_median')].split('/')
    rate[(what, kind, units.split(':')[1])] = float(row['items_per_second']) / 1e6
for (what, kind, n) in sorted((k for k in rate if k[0] == 'Unit'), key=lambda k: (k[1], int(k[2]))):
    limit = rate.get(('LaneLimit', kind, n))
    if limit is None: continue
    engine = rate[(what, kind, n)]
    line = '%-7s %-13s %6s %12.0f %12.0f %8.2f' % ('$path', kind, n, engine, limit, limit / engine)
    records = rate.get(('RecordLimit', kind, n))
    if records is not None: line += ' %12.0f %8.2f' % (records, records / engine)
    print(line)
"
done
