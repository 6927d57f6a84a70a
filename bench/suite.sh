#!/usr/bin/env bash
# Every speed benchmark of the voices in one command, each part bounded in
# time: the voice suite beside scsynth (bench/peers.sh), the per-kind table
# (bench/kinds.sh) and the real-time cost per voice (bench/realtime_sweep.sh).
# Prints each part's table and keeps them in the output folder.
#
#   bash bench/suite.sh [--quick] [core (2)] [output folder (build-bench/suite)]
#
# In full: 20 s renders, two rounds, three repetitions of every kind, 5 s a
# real-time count (about 10 minutes). --quick: 5 s renders, one repetition,
# 3 s a count (about 3 minutes). Exit status 1 when a part failed (a render,
# a check of its sound, or a real-time count).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [[ "${1:-}" == --quick ]]; then
  quick=1
  shift
fi
core="${1:-2}"
out="${2:-$root/build-bench/suite}"
mkdir -p "$out"
status=0
run() {  # name, time limit in seconds, command...
  local name="$1" limit="$2"
  shift 2
  echo "== $name" >&2
  if ! timeout "$limit" "$@" >"$out/$name.txt" 2>"$out/$name.log"; then
    echo "$name failed (see $out/$name.log)" >&2
    status=1
  fi
  echo "== $name"
  cat "$out/$name.txt"
  echo
}
if ((quick)); then
  run peers 900 bash "$root/bench/peers.sh" --quick --core "$core" --rounds 2
  run kinds 600 bash "$root/bench/kinds.sh" --quick "$core"
  run realtime 600 bash "$root/bench/realtime_sweep.sh" 3 "$core"
else
  run peers 1800 bash "$root/bench/peers.sh" --seconds 20 --core "$core" --rounds 2
  run kinds 900 bash "$root/bench/kinds.sh" 3 "$core"
  run realtime 900 bash "$root/bench/realtime_sweep.sh" 5 "$core"
fi
exit "$status"
