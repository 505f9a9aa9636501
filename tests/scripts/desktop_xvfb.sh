#!/usr/bin/env bash
# The real desktop program under a virtual X server: it opens its window, shows the
# start-up text screen, and ends cleanly (status 0, data files gone) when the window is
# closed.
# usage: desktop_xvfb.sh CORVANTA X11_CLOSE_WINDOW
set -u
program=$1
close_window=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

# Leaks inside the X and audio libraries are not ours to report.
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" >stdout.txt 2>stderr.txt &
pid=$!
window=""
for i in $(seq 300); do
  window=$(xdotool search --name 'Corvanta' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
fail() { echo "FAIL: $*"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; kill $pid 2>/dev/null; exit 1; }
[ -n "$window" ] || fail "no window appeared"
for i in $(seq 300); do grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt && break; sleep 0.1; done
grep -q "Soundblaster detected." stdout.txt || fail "the start-up lines are missing"
[ -f keb.snd ] && [ -f kebissue.idx ] && [ -f kebissue.txt ] || fail "the data files were not written"

# The window shows the text screen: some pixels are lit.
sleep 0.5
xwd -silent -id "$window" -out screen.xwd || fail "cannot capture the window"
lit=$(convert screen.xwd -colorspace gray -format '%[fx:maxima]' info:) || fail "cannot read the capture"
[ "$lit" != "0" ] || fail "the window is black"

"$close_window" "$window" || fail "cannot close the window"
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the program did not end when its window closed"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind"

# SIGTERM ends a run as cleanly as a closed window.
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" >stdout.txt 2>stderr.txt &
pid=$!
for i in $(seq 300); do grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt && break; sleep 0.1; done
kill -TERM $pid
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the program did not end on SIGTERM"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind after SIGTERM"
echo "desktop program: window opened, text screen shown, closed cleanly, SIGTERM handled"
