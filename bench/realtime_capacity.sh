#!/usr/bin/env bash
# Measures the real-time capacity (bench/realtime_capacity.cpp) on a JACK
# dummy server: builds the program (Release, in build-bench/), starts jackd
# in the background and keeps its process id, runs the program with the
# default ALSA device routed to that server, then stops jackd by its id.
# Arguments go to the program: [settle seconds] [largest count tried].
#
# The server runs under a name of its own, so that neither a JACK server of
# the machine nor the real-time tests' server (zorvtest), which may run at
# the same time, is touched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
state="$build/realtime-capacity"

ZORV_WITH_TEST_DEVICES=1 ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zorv_realtime_capacity

# The tests' ALSA configuration for the JACK device (the build copies it
# unchanged from this template).
mkdir -p "$state"
cp "$root/tests/realtime/asound_jack.conf.in" "$state/asound_jack.conf"
export ALSA_CONFIG_PATH="$state/asound_jack.conf"
export JACK_DEFAULT_SERVER=zorvbench
export JACK_NO_START_SERVER=1

bash "$root/tests/realtime/jack_server.sh" start "$state"
trap 'bash "$root/tests/realtime/jack_server.sh" stop "$state"' EXIT
"$build/bench/zorv_realtime_capacity" "$@"
