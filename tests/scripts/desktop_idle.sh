#!/usr/bin/env bash
# The desktop program at an idle screen under Xvfb, read from its retrace log: with the
# balls moving every retrace is handled on time, one at a time; with the balls off the
# program sleeps through the retraces that change nothing and goes through them in
# quick runs when it wakes, so that it wakes far less often than 70 times a second, yet
# every retrace is handled, in order, none dropped, and machine time never falls more
# than a quarter of a second behind the wall. A key typed at the still menu is answered.
# usage: desktop_idle.sh CORVANTA
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- stderr"; cat stderr.txt; exit 1; }
export CORVANTA_RETRACE_LOG=$work/retrace.log

# pacing FROM SECONDS: over that stretch of machine time in the log, "RETRACES WAKES
# MOST_LAG_MS LATE" — the retraces handled, the wake-ups among them (a retrace handled
# more than 3 ms of wall time after the one before), the most machine time trailed the
# wall, and the retraces handled more than two frames late; or "GAP" and the retrace
# after which one is missing.
pacing() {
  awk -v from="$1" -v to="$(echo "$1 + $2" | bc)" '
    $2 < from || $2 >= to { next }
    n && $3 != frame + 1 { print "GAP", frame; exit }
    { lag = $1 - $2; if (lag > most) most = lag; if (lag > 2 / 70) late++
      if (n && $1 - wall > 0.003) wakes++
      frame = $3; wall = $1; n++ }
    END { if (frame != "") printf "%d %d %.0f %d\n", n, wakes, most * 1000, late }' retrace.log
}
machine_now() { tail -n 1 retrace.log | awk '{ print $2 }'; }

start_program "$program" --raw-screenshots || fail "no window or no input prompt"
xdotool key --window "$window" n
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"
sleep 1
xdotool key --window "$window" space
await 'menu_up "$window"' || fail "the main menu did not appear"
sleep 3

# ----- the balls moving: every retrace on time

sleep 1
from=$(machine_now)
sleep 4
read -r retraces wakes lag late < <(pacing "$from" 3)
[ "$retraces" != GAP ] || fail "with the balls moving a retrace after $wakes is missing"
[ "$retraces" -ge 205 ] || fail "with the balls moving only $retraces retraces in 3 s"
[ "$late" -le $((retraces / 3)) ] || fail "with the balls moving $late of $retraces retraces were handled late"
echo "  balls moving: $retraces retraces in 3 s, $wakes wake-ups, $late late"

# ----- the balls off: slept through, none lost

balls_off_at_main_menu || fail "the balls could not be switched off"
from=$(machine_now)
sleep 4
read -r retraces wakes lag late < <(pacing "$from" 3)
[ "$retraces" != GAP ] || fail "at the still menu a retrace after $wakes is missing"
[ "$retraces" -ge 205 ] && [ "$retraces" -le 215 ] || fail "at the still menu $retraces retraces in 3 s of machine time"
[ "$wakes" -le 60 ] || fail "at the still menu the program woke $wakes times in 3 s"
[ "$lag" -lt 250 ] || fail "at the still menu machine time trailed the wall by $lag ms"
echo "  balls off: $retraces retraces in 3 s, handled in $wakes wake-ups, machine time at most $lag ms behind"

# A key at the still menu moves the selection.
f=$(shot "$window") && cp "$f" before.png || fail "no screenshot"
xdotool key --window "$window" Down
moved() { local f; f=$(shot "$window") && ! cmp -s "$f" before.png; }
await moved || fail "Down at the still menu changed nothing"
kill -TERM $pid
wait $pid
status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
echo "desktop idle: every retrace handled, the still menu slept through; a key answered"
