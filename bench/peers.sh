#!/usr/bin/env bash
# The voice suite beside a peer engine, whole process against whole process
# (bench/peers.py): installs scsynth (Debian's supercollider-server) if
# missing, builds the engine's render program (Release, in build-bench/),
# then renders every voice at N = 1, 100 and 500 on both engines, pinned to
# one core, rounds alternating, and prints CPU ns per voice-frame, the
# marginal cost and the ratios, every render checked for level and pitch.
#
#   bash bench/peers.sh [--quick] [peers.py options: --seconds 20 --core 2 --rounds 2
#                        --counts 1,100,500 --voices p1,fm,... --paths "default avx2" --markdown FILE]
#
# --quick renders 5 s instead of 20 (the whole suite in about 3 minutes).
# ZORV_BENCH_PATHS, when set, gives the engine's ZORV_SIMD paths (as --paths).
# Exit status 1 when a render failed or a check did not pass.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
args=()
for a in "$@"; do
  if [[ "$a" == --quick ]]; then args+=(--seconds 5); else args+=("$a"); fi
done
[[ -n "${ZORV_BENCH_PATHS:-}" ]] && args=(--paths "$ZORV_BENCH_PATHS" "${args[@]}")
ZORV_EXTRA_PACKAGES="libbenchmark-dev supercollider-server" bash "$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j 6 --target zorv_voice_render >/dev/null
exec python3 "$root/bench/peers.py" --build "$root/build-bench" "${args[@]}"
