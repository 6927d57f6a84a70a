#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   test.sh              the normal build, in build/
#   test.sh --sanitize   with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   test.sh --tsan       with ThreadSanitizer, in build-tsan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="$root/build"
options=()
case "${1:-}" in
  --sanitize)
    folder="$root/build-asan"
    options+=(-DZORV_SANITIZE=ON)
    # Full allocation stacks, so that the leak suppressions (allocations of
    # the audio plugins' own libraries, see the file) can match.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
    export LSAN_OPTIONS="suppressions=$root/tests/realtime/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
  --tsan)
    folder="$root/build-tsan"
    options+=(-DZORV_TSAN=ON)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/realtime/tsan.supp"
    ;;
esac
ZORV_WITH_TEST_DEVICES=1 bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$folder" -DZORV_BUILD_TESTS=ON "${options[@]}"
cd "$folder"
ctest --output-on-failure -j "$(nproc)" --timeout 300
