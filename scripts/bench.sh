#!/usr/bin/env bash
# Builds the benchmarks in Release mode into build-bench/ and runs them;
# arguments go to the benchmark program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j "$(nproc)" --target zorv_bench
"$root/build-bench/bench/zorv_bench" "$@"
