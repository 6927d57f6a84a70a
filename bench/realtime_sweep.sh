#!/usr/bin/env bash
# Real-time cost per voice from 500 voices to the most the engine holds, on
# a JACK dummy server: builds the capacity program (Release, in
# build-bench/), starts jackd in the background and keeps its process id,
# runs `zorv_realtime_capacity --sweep` for the sine voice (WaveSine ->
# LineOut) and the band-limited voice (WaveBandSawtooth ->
# FilterStateVariable -> LineOut), pinned to one core, then stops jackd by
# its id. Each count prints the process's CPU per voice-frame (its CPU over
# a span less the idle span's) and the load; the last line of each voice,
# the highest cost over the lowest (the goal: within 1.1).
#
#   bash bench/realtime_sweep.sh [seconds a count (5)] [core (2)] [load limit (0.8)]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
state="$build/realtime-sweep"
seconds="${1:-5}"
core="${2:-2}"
limit="${3:-0.8}"

ZORV_WITH_TEST_DEVICES=1 ZORV_EXTRA_PACKAGES="libbenchmark-dev" bash "$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target zorv_realtime_capacity >/dev/null

mkdir -p "$state"
cp "$root/tests/realtime/asound_jack.conf.in" "$state/asound_jack.conf"
export ALSA_CONFIG_PATH="$state/asound_jack.conf"
export JACK_DEFAULT_SERVER="${JACK_DEFAULT_SERVER:-zorvbenchsweep}"
export JACK_NO_START_SERVER=1

bash "$root/tests/realtime/jack_server.sh" start "$state"
trap 'bash "$root/tests/realtime/jack_server.sh" stop "$state"' EXIT
status=0
for voice in sine band; do
  timeout 900 taskset -c "$core" "$build/bench/zorv_realtime_capacity" --sweep "$voice" "$seconds" "$limit" || status=1
done
exit "$status"
