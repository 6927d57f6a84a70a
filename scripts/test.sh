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
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
ZORV_WITH_TEST_DEVICES=1 bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$folder" -DZORV_BUILD_TESTS=ON "${options[@]}"
cd "$folder"
ctest --output-on-failure -j "$(nproc)" --timeout 300
