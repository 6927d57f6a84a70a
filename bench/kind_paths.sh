#!/usr/bin/env bash
# The per-kind table on every path, side by side in one run: N running units
# of each kind (Unit/<Kind>/units:N) under ZORV_SIMD=scalar, sse2, avx2 and
# avx512, each kind and path its own process, the processes taken in turns
# for a number of rounds, pinned to one core. Prints the median cost in
# nanoseconds per unit-frame of each kind on each path, and each vector
# path's cost over the scalar one's (below 1: faster).
#
#   bash bench/kind_paths.sh [rounds (5)] [core (2)] [units (1000)]
#
# ZORV_BENCH_KINDS chooses the kinds (a regular expression; default all).
# ZORV_BENCH_BINARIES names benchmark programs to compare (default the one
# this script builds); with more than one (say, a copy built before a change
# and the current one), each is run in the same rounds and printed in turn.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-5}"
core="${2:-2}"
units="${3:-1000}"
if [[ -z "${ZORV_BENCH_BINARIES:-}" ]]; then
  ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$root/build-bench" -j 8 --target zorv_bench >/dev/null
fi
binaries="${ZORV_BENCH_BINARIES:-$root/build-bench/bench/zorv_bench}"
kinds="${ZORV_BENCH_KINDS:-[A-Za-z0-9]+}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Each kind in a process of its own: the cheapest kinds' figures fall on one
# of two levels up to a third apart from process to process (the same
# compute of the same build, with or without address randomisation), so the
# medians are taken over many processes.
first="${binaries%% *}"
names="$("$first" --benchmark_list_tests --benchmark_filter="^Unit/($kinds)/units:$units\$" 2>/dev/null)"
for round in $(seq "$rounds"); do
  b=0
  for binary in $binaries; do
    for path in scalar sse2 avx2 avx512; do
      for name in $names; do
        ZORV_SIMD="$path" taskset -c "$core" "$binary" --benchmark_filter="^$name\$" \
          --benchmark_min_time=0.1 --benchmark_format=csv 2>/dev/null |
          grep '^"Unit' | sed "s|^|$b,$path,|" >>"$out/rows.csv"
      done
    done
    b=$((b + 1))
  done
done
python3 - "$out/rows.csv" $binaries <<'EOF'
import csv, statistics, sys
names = sys.argv[2:]
paths = ['scalar', 'sse2', 'avx2', 'avx512']
cost = {}
order = []
for row in csv.reader(open(sys.argv[1])):
    b, path, name = int(row[0]), row[1], row[2]
    kind = name.split('/')[1]
    if kind not in order: order.append(kind)
    items = float(row[8]) if row[8] else 0.0  # items_per_second
    if items > 0: cost.setdefault((b, kind, path), []).append(1e9 / items)
for b, name in enumerate(names):
    print('%s (ns per unit-frame, median; x: over scalar)' % name)
    print('%-24s %8s %8s %8s %8s %7s %7s %7s' % ('kind', *paths, 'x sse2', 'x avx2', 'x 512'))
    for kind in order:
        m = [statistics.median(cost[(b, kind, p)]) if (b, kind, p) in cost else float('nan') for p in paths]
        print('%-24s %8.3f %8.3f %8.3f %8.3f %7.2f %7.2f %7.2f' % (kind, *m, m[1] / m[0], m[2] / m[0], m[3] / m[0]))
EOF
