#!/usr/bin/env bash
# The main job: installs what is missing, builds, renders the demo piece to
# demo.wav in the current folder (non-real-time), and plays it in real time
# where the build and the machine can. Arguments go to the demo program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DZORV_BUILD_TESTS=OFF
"$root/build/examples/zorv_demo" --output demo.wav --play "$@"
