#!/usr/bin/env bash
# The desktop's retrace is the virtual PC's, as on the headless clock: the start-up
# screen's glow and its two colour cycles take as many retraces in the window under
# Xvfb (where each present costs wall time) as on the virtual clock, within one.
# usage: desktop_retrace.sh CORVANTA CORVANTA_HEADLESS
set -u
program=$(realpath "$1")
headless=$(realpath "$2")
phases=$(dirname "$(realpath "$0")")/retrace_phases.awk
work=$(mktemp -d)
pid=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $* (in $work)"; for f in headless.txt desktop.txt stderr.txt; do echo "--- $f"; cat $f 2>/dev/null; done; exit 1; }

mkdir headless desktop
printf 'wait 0.5\nkey n\nwait 40\nkey Space\n' > startup.script
( cd headless && CORVANTA_RETRACE_LOG=../headless.log "$headless" --script ../startup.script --max-time 45 >/dev/null 2>&1 )
awk -f "$phases" headless.log > headless.txt
[ "$(wc -l < headless.txt)" = 3 ] || fail "the headless run did not show the start-up screen's phases"

. "$(dirname "$(realpath "$0")")/xvfb_start.sh"
cd desktop
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy CORVANTA_RETRACE_LOG=../desktop.log "$program" >stdout.txt 2>../stderr.txt &
pid=$!
cd ..
await() { for i in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done; return 1; }
await '[ -n "$(xdotool search --name Corvanta 2>/dev/null | head -n 1)" ]' 300 || fail "no window appeared"
window=$(xdotool search --name Corvanta | head -n 1)
await 'grep -q "Use:  \[M\]ouse \[N\]one" desktop/stdout.txt' 300 || fail "no input prompt"
xdotool key --window "$window" n
await '[ "$(awk -f "$phases" desktop.log | wc -l)" = 3 ]' 900 || fail "the desktop did not reach the colour phase"
kill -TERM $pid
wait $pid
awk -f "$phases" desktop.log > desktop.txt

paste headless.txt desktop.txt | awk '
    { d = $2 - $6; if (d < 0) d = -d
      printf "%-6s headless %4d retraces, desktop %4d retraces (%d presents in %.1f s)\n", $1, $2, $6, $7, $8
      if ($1 != $5 || d > 1) bad = 1 }
    END { exit bad }' || fail "the phases took different numbers of retraces"
echo "the start-up screen's phases take as many retraces on the desktop as headless"
