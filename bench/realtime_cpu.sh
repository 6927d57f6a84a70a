#!/usr/bin/env bash
# CPU per voice-frame of the real-time band-limited voice beside scsynth's
# Saw -> LPF on one JACK dummy server in one run: builds the capacity
# program (Release, in build-bench/), installs supercollider-server (here
# only), starts jackd, then alternates the engine (zorv_realtime_capacity
# --cpu) and scsynth (bench/realtime_scsynth.py) for the given rounds, and
# stops jackd by its process id.
#   realtime_cpu.sh [voices (128)] [seconds (10)] [rounds (2)] [engine program]
# An engine program other than build-bench's (a build of older code) is
# measured in its place. ZORV_BENCH_VOICE=sine measures the sine voice
# (WaveSine -> LineOut beside SinOsc -> Out) instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
state="$build/realtime-cpu"
voices="${1:-128}"
seconds="${2:-10}"
rounds="${3:-2}"
program="${4:-$build/bench/zorv_realtime_capacity}"
voice="${ZORV_BENCH_VOICE:-band}"  # band, or sine: WaveSine -> LineOut beside SinOsc -> Out

ZORV_WITH_TEST_DEVICES=1 ZORV_EXTRA_PACKAGES="libbenchmark-dev supercollider-server" bash "$root/scripts/install-deps.sh"
if [[ -z "${4:-}" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j 8 --target zorv_realtime_capacity >/dev/null
fi

mkdir -p "$state"
cp "$root/tests/realtime/asound_jack.conf.in" "$state/asound_jack.conf"
export ALSA_CONFIG_PATH="$state/asound_jack.conf"
export JACK_DEFAULT_SERVER=zorvbenchcpu
export JACK_NO_START_SERVER=1

bash "$root/tests/realtime/jack_server.sh" start "$state"
trap 'bash "$root/tests/realtime/jack_server.sh" stop "$state"' EXIT
for _ in $(seq 1 "$rounds"); do
  "$program" --cpu "$voices" "$seconds" "$voice"
  python3 "$root/bench/realtime_scsynth.py" "$state/scsynth" "$voices" "$seconds" 57193 "$voice"
done
