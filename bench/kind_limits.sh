#!/usr/bin/env bash
# Every kind against its limit, on every path, side by side: for each of the
# 56 kinds, N running units computed by the engine's ticks
# (Unit/<Kind>/units:N, bench_units.cpp) beside the same units computed by
# the kind's own computes alone (KindLimit/<Kind>/units:N,
# bench_kind_limits.cpp: its registered batch computes over the engine's
# batches where the path gives it lanes, its one-unit compute elsewhere),
# under ZORV_SIMD=scalar, sse2, avx2 and avx512. Each process runs one path,
# every kind's engine and limit benchmarks in it interleaved at random for a
# number of repetitions; the rounds take the paths in turns, a new process
# each, spread over the cores given (one process per core at a time, each
# pinned to its core). Prints the table of bench/kind_limits_table.py: the
# medians, engine / limit (taken within each process), the worst vector path
# over scalar, and the flags.
#
#   bash bench/kind_limits.sh [rounds (3)] [cores (8)] [units (1000)]
#   bash bench/kind_limits.sh --quick [cores (8)]   one round, one repetition, shorter runs
#
# cores: a comma-separated list, e.g. 8,9. ZORV_BENCH_REPETITIONS sets the
# repetitions in each process (3), ZORV_BENCH_KINDS the kinds (a regular
# expression; default all), ZORV_BENCH_PATHS the paths, ZORV_BENCH_RAW a
# file that keeps every measurement (the table's input).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
min_time=0.1
repetitions="${ZORV_BENCH_REPETITIONS:-3}"
if [[ "${1:-}" == --quick ]]; then
  shift
  set -- 1 "${1:-8}"
  min_time=0.05
  repetitions=1
fi
rounds="${1:-3}"
cores="${2:-8}"
units="${3:-1000}"
kinds="${ZORV_BENCH_KINDS:-[A-Za-z0-9]+}"
paths="${ZORV_BENCH_PATHS:-scalar sse2 avx2 avx512}"
binary="${ZORV_BENCH_BINARY:-$root/build-bench/bench/zorv_bench}"
if [[ -z "${ZORV_BENCH_BINARY:-}" ]]; then
  ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh" >/dev/null
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$root/build-bench" -j 6 --target zorv_bench >/dev/null
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# One job a round and path, dealt to the cores in turn; each core runs its
# jobs one after another.
IFS=, read -r -a core_list <<<"$cores"
job=0
for round in $(seq "$rounds"); do
  for path in $paths; do
    echo "$round $path" >>"$out/jobs.${core_list[$((job % ${#core_list[@]}))]}"
    job=$((job + 1))
  done
done
for core in "${core_list[@]}"; do
  (
    while read -r round path; do
      ZORV_SIMD="$path" timeout 1800 taskset -c "$core" "$binary" \
        --benchmark_filter="^(Unit|KindLimit)/($kinds)/units:$units\$" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$min_time" --benchmark_format=json 2>>"$out/errors.$core" |
        python3 -c "
import json, sys
text = sys.stdin.read()
for run in (json.loads(text)['benchmarks'] if text.strip() else []):
    if run.get('run_type') != 'iteration': continue
    what, kind, _ = run['name'].split('/')
    if run.get('error_occurred'):
        print('$round $path $core', what, kind, 'error', (run.get('error_message') or '?').replace(' ', '_'), '-', '-')
        continue
    lane, width, batched = (run.get(c, '-') for c in ('lane_kind', 'width', 'batched'))
    print('$round $path $core', what, kind, 1e9 / run['items_per_second'], lane, width, batched)
" >>"$out/rows.$core"
    done <"$out/jobs.$core"
  ) &
done
wait
cat "$out"/rows.* >"$out/rows"
if grep -q . "$out"/errors.* 2>/dev/null; then
  echo "what the benchmark processes printed on their error stream:" && cat "$out"/errors.*
fi
if [[ -n "${ZORV_BENCH_RAW:-}" ]]; then cp "$out/rows" "$ZORV_BENCH_RAW"; fi
echo "units: $units; rounds: $rounds (a process each per path); repetitions: $repetitions in each process; cores: $cores"
python3 "$root/bench/kind_limits_table.py" "$out/rows" $paths
