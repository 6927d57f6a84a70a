#!/usr/bin/env bash
# Starts or stops the JACK dummy server the real-time tests play through.
#   jack_server.sh start <state folder>   starts it in the background, waits until it answers
#   jack_server.sh stop <state folder>    stops the server started here, by its process id
# The server has a name of its own (JACK_DEFAULT_SERVER), so a JACK server
# that may already run on the machine is left alone.
set -euo pipefail
action="$1"
state="$2"
export JACK_DEFAULT_SERVER="${JACK_DEFAULT_SERVER:-zorvtest}"
export JACK_NO_START_SERVER=1
mkdir -p "$state"
case "$action" in
  start)
    jackd --no-realtime -d dummy -r 44100 -p 512 >"$state/jackd.log" 2>&1 &
    echo $! >"$state/jackd.pid"
    for _ in $(seq 1 100); do
      # Our own server must still run: another one of the same name answering
      # jack_lsp does not count.
      if ! kill -0 "$(cat "$state/jackd.pid")" 2>/dev/null; then
        echo "jackd exited:"; cat "$state/jackd.log"; exit 1
      fi
      if jack_lsp >/dev/null 2>&1; then exit 0; fi
      sleep 0.1
    done
    echo "jackd did not answer"; cat "$state/jackd.log"; exit 1
    ;;
  stop)
    if [[ -f "$state/jackd.pid" ]]; then
      pid="$(cat "$state/jackd.pid")"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$state/jackd.pid"
    fi
    ;;
  *) echo "usage: $0 start|stop <state folder>"; exit 2 ;;
esac
