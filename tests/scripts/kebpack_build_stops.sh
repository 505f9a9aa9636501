#!/usr/bin/env bash
# kebpack build stopped by SIGINT, SIGTERM or SIGHUP at moments spread over the build,
# over an earlier build's outputs and a file of the reader's: each time the build ends
# by the signal (or had finished), OUT holds exactly the earlier outputs or exactly the
# new ones, the reader's file is as it was, and no staging folder is left, in OUT or
# beside it. A SIGKILL leaves OUT whole too, and the next build removes what it left.
# usage: kebpack_build_stops.sh KEBPACK ISSUE_DIR
set -u
kebpack=$(realpath "$1")
issue=$(realpath "$2")
work=$(mktemp -d)
pid=""
trap 'kill $pid 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS=detect_leaks=0

fail() { echo "FAIL: $* (in $work)"; [ -f err.txt ] && cat err.txt; exit 1; }
state() { (cd out && find . -type f -exec cksum {} + | sort); }
"$kebpack" build "$issue" new >/dev/null 2>err.txt || fail "the reference build failed"
new=$(cd new && find . -type f -exec cksum {} + | sort)
earlier_out() {
  rm -rf out && mkdir out
  for f in new/*; do echo "earlier $(basename "$f")" >"out/$(basename "$f")"; done
  echo "the reader's notes" >out/notes.txt
}
earlier_out
earlier=$(state)
echo "the reader's notes" >new/notes.txt
new=$(cd new && find . -type f -exec cksum {} + | sort)

trials=0
for sig in INT TERM HUP KILL; do
  for delay in 0.1 0.2 0.3 0.35 0.4 0.45 0.5 0.55 0.6 0.7 0.8 1.0; do
    earlier_out
    # (As from a terminal: a background job of a script would start with SIGINT ignored.)
    env --default-signal=INT "$kebpack" build "$issue" out >/dev/null 2>err.txt &
    pid=$!
    sleep $delay
    kill -s $sig $pid 2>/dev/null
    wait $pid 2>/dev/null
    status=$?
    pid=""
    trials=$((trials + 1))
    now=$(state)
    [ "$now" = "$earlier" ] || [ "$now" = "$new" ] || fail "SIG$sig after ${delay}s: OUT mixes earlier and new outputs"
    [ $status = 0 ] || [ $status = $((128 + $(kill -l $sig))) ] || fail "SIG$sig after ${delay}s: status $status"
    if [ $sig != KILL ]; then
      [ -z "$(ls -A | grep kebpack)" ] && [ -z "$(ls -A out | grep kebpack)" ] ||
        fail "SIG$sig after ${delay}s: a staging folder was left: $(ls -A . out)"
      grep -q "nothing built" err.txt && [ "$now" != "$earlier" ] && fail "SIG$sig: says nothing built, but OUT changed"
    fi
  done
done
"$kebpack" build "$issue" out >/dev/null 2>err.txt || fail "the build after the kills failed"
[ "$(state)" = "$new" ] || fail "the build after the kills is not whole"
[ -z "$(ls -A | grep kebpack)" ] && [ -z "$(ls -A out | grep kebpack)" ] || fail "the killed builds' staging folders were not swept"
echo "kebpack build: $trials stops, OUT always as it was or whole, nothing left behind"
