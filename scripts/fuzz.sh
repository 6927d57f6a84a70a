#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang 14 into build-fuzz/ and
# runs each for as long as asked, starting from the seed corpus checked in
# under tests/fuzz/corpus/:
#   fuzz.sh [seconds per target, default 60]
# New inputs collect in build-fuzz/corpus/, findings (crashes, leaks, slow
# inputs) in build-fuzz/findings/. Exits non-zero when a target found
# anything; `build-fuzz/tests/fuzz/<target> <file>` replays a finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
folder="$root/build-fuzz"
targets=(zorv_fuzz_calls zorv_fuzz_jni)

ZORV_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" bash "$root/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORV_FUZZ=ON -DZORV_BUILD_TESTS=OFF >/dev/null
jobs="$(nproc)"
(( jobs > 8 )) && jobs=8
cmake --build "$folder" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$folder/findings"
passed=0
failed=0
for target in "${targets[@]}"; do
  name="${target#zorv_fuzz_}"
  work="$folder/corpus/$name"
  mkdir -p "$work"
  echo "== $target for ${seconds} s"
  # The first folder takes the new inputs; the seeds are only read.
  if "$folder/tests/fuzz/$target" -max_total_time="$seconds" -max_len=2048 -timeout=60 \
       -print_final_stats=1 -artifact_prefix="$folder/findings/$name-" \
       "$work" "$root/tests/fuzz/corpus/$name" </dev/null 2>"$folder/$name.log"; then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$folder/$name.log" || true
  else
    failed=$((failed + 1))
    tail -n 60 "$folder/$name.log"
    echo "$target: a finding, see $folder/findings/"
  fi
done
echo "fuzz: $passed passed, $failed failed"
(( failed == 0 ))
