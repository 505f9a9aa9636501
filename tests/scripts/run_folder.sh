#!/usr/bin/env bash
# One run per folder, with corvanta-headless:
#  - a second run in a folder a live run holds is refused at once with status 76 and one
#    line on standard error, having written nothing (not even its report), and the first
#    run ends as it would have alone;
#  - pairs started 0 to 20 ms apart: each run either ran as alone or was refused (76),
#    never a file error, and the folder is left clean;
#  - a run killed with SIGKILL does not keep the next one out: its lock goes with it, and
#    the data files it left (named in the lock file's record) are taken over and deleted;
#  - a file of the reader's under a data file's name is kept, byte for byte, and the run
#    does not start (status 73, one line naming the file);
#  - the sweep of review temporaries removes a dead run's and keeps a live writer's (a
#    process that holds its lock);
#  - with the desktop program (under Xvfb): started in a held folder it says so in a
#    message box and on standard error, and ends with 76 when the box is closed.
# usage: run_folder.sh CORVANTA_HEADLESS [CORVANTA]
set -u
headless=$(realpath "$1")
desktop=${2:+$(realpath "$2")}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
xvfb=""
trap 'kill "${pids[@]}" $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS=detect_leaks=0
PAIRS=${RUN_FOLDER_PAIRS:-20}

fail() { echo "FAIL: $* (in $work)"; for f in *.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }
clean() { [ -z "$(ls -A | grep -v -x -e s -e quick -e f -e '.*\.err' -e '.*\.out' -e display.txt)" ]; }
printf 'wait 30\n' >s
printf 'wait 1\n' >quick

# ----- a live run and a second one
mkfifo f
(sleep 2 && cat >/dev/null) <f &
pids+=($!)
"$headless" --script s --wav f --max-time 40 >a.out 2>a.err &
a=$!
pids+=($a)
for _ in $(seq 50); do [ -e kebissue.txt ] && break; sleep 0.1; done
[ -e kebissue.txt ] || fail "the first run did not start"
"$headless" --script quick --report second.json --capture shots >b.out 2>b.err
status=$?
[ $status = 76 ] || fail "a second run in a held folder: status $status, not 76"
[ "$(cat b.err)" = "corvanta-headless: Corvanta is already open in $work" ] || fail "the second run's line: $(cat b.err)"
[ ! -e second.json ] && [ ! -e shots ] || fail "the refused run wrote something"
wait $a
status=$?
[ $status = 124 ] || fail "the first run ended with $status beside a refused second one"
clean || fail "files left after the two runs: $(ls -A)"
echo "  a second run in a held folder: refused with 76, nothing written; the first unharmed"

# ----- pairs started close together
for i in $(seq "$PAIRS"); do
  "$headless" --script quick --max-time 2 >p1.out 2>p1.err &
  p1=$!
  sleep "0.0$((i % 3))"
  "$headless" --script quick --max-time 2 >p2.out 2>p2.err
  s2=$?
  wait $p1
  s1=$?
  for s in $s1 $s2; do
    [ "$s" = 124 ] || [ "$s" = 76 ] || fail "pair $i: a run ended with $s"
  done
  clean || fail "pair $i left files: $(ls -A)"
done
echo "  $PAIRS pairs started 0 to 20 ms apart: each ran as alone or was refused"

# ----- a killed run's lock and data files
rm -f f && mkfifo f
sleep 30 <f &
reader=$!
"$headless" --script s --wav f --max-time 40 >a.out 2>a.err &
a=$!
for _ in $(seq 50); do [ -e kebissue.txt ] && break; sleep 0.1; done
kill -9 $a
wait $a 2>/dev/null
kill $reader 2>/dev/null
[ -e keb.snd ] && grep -q '^keb.snd$' .corvanta.lock || fail "the killed run left no record of its data files"
"$headless" --script quick --max-time 2 >c.out 2>c.err
status=$?
[ $status = 124 ] || fail "after a killed run: status $status"
clean || fail "the killed run's files were not taken over: $(ls -A)"
echo "  a killed run keeps no one out; its data files are taken over"

# ----- a file of the reader's under a data file's name
for name in keb.snd kebissue.idx kebissue.txt; do
  printf 'the reader'"'"'s own %s\r\n' "$name" >"$name"
  cp "$name" expected
  "$headless" --script quick --report r.json >d.out 2>d.err
  status=$?
  [ $status = 73 ] || fail "$name of the reader's: status $status, not 73"
  cmp -s "$name" expected || fail "$name of the reader's was changed"
  [ "$(wc -l <d.err)" = 1 ] && grep -q "^corvanta-headless: $name in $work is a file of the reader's" d.err ||
    fail "$name of the reader's: standard error: $(cat d.err)"
  [ ! -e r.json ] && [ ! -e .corvanta.lock ] || fail "$name of the reader's: the refused run wrote something"
  rm -f "$name" expected
done
echo "  a data file of the reader's: kept, the run refused with 73"

# ----- the sweep of review temporaries
printf 'a dead run'"'"'s\r\n' >.Dragonmo.rev.dead01
printf 'a live run'"'"'s\r\n' >.Dragonmo.rev.live01
flock .Dragonmo.rev.live01 sleep 10 &
holder=$!
pids+=($holder)
sleep 0.3
"$headless" --script quick --max-time 2 >e.out 2>e.err
[ ! -e .Dragonmo.rev.dead01 ] || fail "a dead run's review temporary was not swept"
[ -e .Dragonmo.rev.live01 ] || fail "a live writer's review temporary was swept"
kill $holder 2>/dev/null
wait $holder 2>/dev/null
rm -f .Dragonmo.rev.live01
echo "  the sweep: a dead run's temporary removed, a live writer's kept"

[ -n "$desktop" ] || { echo "run folder: one run per folder (no desktop program)"; exit 0; }

# ----- the desktop in a held folder: a message box, status 76
. "$here/xvfb_start.sh"
rm -f f && mkfifo f
(sleep 60 && cat >/dev/null) <f &
reader=$!
pids+=($reader)
"$headless" --script s --wav f --max-time 40 >a.out 2>a.err &
a=$!
pids+=($a)
wait_for "$LIMIT" test -e kebissue.txt || fail "the headless run did not start"
SDL_AUDIODRIVER=dummy "$desktop" >desktop.out 2>desktop.err &
d=$!
pids+=($d)
box=""
wait_for "$LIMIT" eval 'box=$(xwininfo -root -tree | awk "/\"Corvanta\": \\(\\)/ { print \$1 }" | head -n 1); [ -n "$box" ]' ||
  fail "the desktop showed no message box"
[ "$(cat desktop.err)" = "corvanta: Corvanta is already open in $work" ] || fail "the desktop's line: $(cat desktop.err)"
xdotool key --window "$box" Return
wait_for "$LIMIT" eval '! kill -0 $d 2>/dev/null' || fail "the message box did not end the desktop run"
wait $d
status=$?
[ $status = 76 ] || fail "the desktop in a held folder: status $status, not 76"
kill $a $reader 2>/dev/null
echo "  the desktop in a held folder: a message box, status 76"
echo "run folder: one run per folder"
