#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the Java demo on
# the library: it renders the demo piece through the Java bindings to
# demo.wav in the current folder (non-real-time), and plays it in real time
# where the engine can open an audio stream. Arguments go to the demo
# (--output FILE). The C example of the same piece is build/examples/zorv_demo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# The build's progress goes to a log, shown only when the build fails, so
# that the terminal holds what the demo says.
mkdir -p "$root/build"
log="$root/build/demo-build.log"
if ! bash "$root/scripts/build.sh" "$root/build" -DZORV_BUILD_TESTS=OFF >"$log" 2>&1; then
  cat "$log"
  echo "The build failed (log: $log)."
  exit 1
fi
"$root/build/examples/java/zorv-java-demo" --output demo.wav --play "$@"
