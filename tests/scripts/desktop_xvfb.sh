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

running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }
fail() { echo "FAIL: $*"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; kill $pid 2>/dev/null; exit 1; }

# start: runs the program in the background, its process id in $pid. Its output files
# are emptied first, here: the child shell opens them only some time after `&`, and a
# wait that read an earlier run's prompt there would send its signal too soon.
# Leaks inside the X and audio libraries are not ours to report.
start() {
  : >stdout.txt; : >stderr.txt
  ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" >stdout.txt 2>stderr.txt &
  pid=$!
}
start
window=""
find_window() {
  window=$(xdotool search --name 'Corvanta' 2>/dev/null | head -n 1)
  [ -n "$window" ] || stopped
}
wait_for "$LIMIT" find_window
[ -n "$window" ] || { running && fail "no window appeared in $LIMIT s"; fail "the program ended before its window appeared"; }
prompted() { grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt || stopped; }
wait_for "$LIMIT" prompted
grep -q "Soundblaster detected." stdout.txt || fail "the start-up lines are missing"
[ -f keb.snd ] && [ -f kebissue.idx ] && [ -f kebissue.txt ] || fail "the data files were not written"

# The window shows the text screen: some pixels are lit.
lit() {
  xwd -silent -id "$window" -out screen.xwd 2>/dev/null &&
    [ "$(convert screen.xwd -colorspace gray -format '%[fx:maxima]' info: 2>/dev/null)" != "0" ]
}
wait_for "$LIMIT" lit || fail "the window stays black"

"$close_window" "$window" || fail "cannot close the window"
wait_for "$LIMIT" stopped || fail "the program did not end when its window closed"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind"

# term_when WHAT CONDITION...: a fresh run gets SIGTERM as soon as CONDITION holds, and
# ends as cleanly as a closed window (status 0, data files gone).
term_when() {
  local what=$1
  shift
  start
  wait_for "$LIMIT" "$@" || fail "no $what in $LIMIT s"
  kill -TERM $pid
  wait_for "$LIMIT" stopped || fail "the program did not end on a SIGTERM at the $what"
  wait $pid
  status=$?
  [ $status -eq 0 ] || fail "exit status $status after a SIGTERM at the $what"
  [ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind after a SIGTERM at the $what"
}
term_when "start-up prompt" prompted
# So does a SIGTERM while the program is still starting: as soon as its window shows.
term_when "window's first showing" find_window
echo "desktop program: window opened, text screen shown, closed cleanly, SIGTERM handled at the prompt and during the start"
