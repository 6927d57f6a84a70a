#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the Java demo on
# the library: it renders the demo piece through the Java layer to demo.wav
# in the current folder (non-real-time, in pull mode), and plays it in real
# time where an audio device opens. Arguments go to the demo (--output FILE,
# --picture FILE.png). The C example of the same piece is build/examples/zorv_demo.
#
# Installing and building say nothing unless they fail: then their output
# is shown.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { bash "$root/scripts/install-deps.sh" && bash "$root/scripts/build.sh" "$root/build" -DZORV_BUILD_TESTS=OFF; } \
    >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: installing or building failed" >&2
  exit 1
fi
"$root/build/examples/java/zorv-java-demo" --output demo.wav --play "$@"
