#!/usr/bin/env bash
# A stop signal while the WAV's write to a pipe is blocked (its reader slow to read):
# the write goes on once the reader reads, the run ends with 128 + the signal (not as a
# failed output), and the reader gets the WAV whole up to where the run stopped: the
# header and every sample of the virtual time the report gives, none cut in two.
# usage: blocked_write_stop.sh CORVANTA_HEADLESS
set -u
headless=$(realpath "$1")
work=$(mktemp -d)
pid=""
trap 'kill $pid 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS=detect_leaks=0

fail() { echo "FAIL: $* (in $work)"; echo "--- stderr"; cat stderr.txt; exit 1; }
printf 'wait 1\nkey n\nwait 100\n' >s
for sig in TERM INT; do
  rm -f pipe count.txt r.json && mkfifo pipe
  (sleep 3 && wc -c) <pipe >count.txt &
  reader=$!
  "$headless" --script s --wav pipe --report r.json >/dev/null 2>stderr.txt &
  pid=$!
  sleep 1
  kill -s $sig $pid
  wait $pid
  status=$?
  pid=""
  wait $reader
  [ $status = $((128 + $(kill -l $sig))) ] || fail "SIG$sig during a blocked write: status $status"
  grep -q "cannot write" stderr.txt && fail "SIG$sig during a blocked write: taken for a failed output"
  seconds=$(grep -o '"virtual_seconds": [0-9.e+-]*' r.json | cut -d' ' -f2)
  expected=$(echo "44 + 2 * ($seconds * 22050) / 1" | bc)
  expected=$((44 + 2 * ((expected - 44) / 2)))
  [ "$(cat count.txt)" = "$expected" ] || fail "SIG$sig during a blocked write: $(cat count.txt) bytes, not $expected"
  echo "  SIG$sig during a blocked write: status $status, the WAV whole ($expected bytes)"
done
echo "blocked write: a stop signal ends the run with the output whole"
