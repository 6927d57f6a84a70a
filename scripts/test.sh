#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   test.sh              the normal build, in build/
#   test.sh --sanitize   with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="$root/build"
options=()
if [[ "${1:-}" == "--sanitize" ]]; then
  folder="$root/build-asan"
  options+=(-DZORV_SANITIZE=ON)
  # Full stacks for leak reports, so that the suppressions can name the audio
  # library's plugins (tests/realtime/lsan.supp says why they are left out).
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/tests/realtime/lsan.supp:print_suppressions=0"
fi
ZORV_WITH_TEST_DEVICES=1 bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$folder" -DZORV_BUILD_TESTS=ON "${options[@]}"
cd "$folder"
ctest --output-on-failure -j "$(nproc)" --timeout 300
