#!/usr/bin/env bash
# Measures the call-to-graph latency (bench/jack_latency.cpp) on a JACK dummy
# server, side by side in one run: on JACK's host API, which the engine picks
# while a server runs, and through ALSA's jack plugin (ZORV_HOST_API=alsa
# with the tests' ALSA configuration), the path the engine took before.
# Builds the program (Release, in build-bench/), starts jackd in the
# background under a name of its own, stops it by its process id.
#   jack_latency.sh [trials (40)]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
state="$build/jack-latency"

ZORV_WITH_TEST_DEVICES=1 ZORV_EXTRA_PACKAGES="libbenchmark-dev libjack-jackd2-dev" bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 8 --target zorv_jack_latency

mkdir -p "$state"
cp "$root/tests/realtime/asound_jack.conf.in" "$state/asound_jack.conf"
export ALSA_CONFIG_PATH="$state/asound_jack.conf"
export JACK_DEFAULT_SERVER=zorvlatency
export JACK_NO_START_SERVER=1

bash "$root/tests/realtime/jack_server.sh" start "$state"
trap 'bash "$root/tests/realtime/jack_server.sh" stop "$state"' EXIT
echo "JACK host API:"
ZORV_HOST_API=jack "$build/bench/zorv_jack_latency" "$@"
echo "ALSA's jack plugin:"
ZORV_HOST_API=alsa "$build/bench/zorv_jack_latency" "$@"
