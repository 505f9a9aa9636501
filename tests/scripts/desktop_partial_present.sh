#!/usr/bin/env bash
# The real desktop program under a virtual X server: a present that redraws only what
# changed (the balls, the pointer) leaves the window as a whole redraw would. The balls
# run over the options screen and are switched off there (K); the window, captured, must
# equal its own capture after a whole redraw (the window unmapped and mapped again, which
# exposes it). A stale rectangle shows as a ball left behind. The main menu, without its
# balls, likewise.
# usage: desktop_partial_present.sh CORVANTA
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
start_program "$program" --raw-screenshots || fail "no window or no input prompt"
xdotool key --window "$window" n
sleep 1
xdotool key --window "$window" space
await 'menu_up "$window"' || fail "the main menu did not appear"

# The window's pixels as the X server holds them.
capture() { xwd -silent -id "$window" | convert xwd:- "rgb:$1"; }
# Captures the window as the partial presents left it, then after a whole redraw.
same_after_redraw() {
  capture partial.rgb || return 1
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  sleep 0.5  # the expose reaches the program, which redraws the whole at the next retrace
  capture whole.rgb || return 1
  cmp -s partial.rgb whole.rgb
}
options_up() { local f; f=$(shot "$window") && [ "$(pixel "$f" 90 100)" = "srgb(0,0,125)" ]; }

sleep 2  # the menu takes keys once it has faded in
for key in Down Down Down Down Return; do
  xdotool key --window "$window" $key
  sleep 0.3
done
await options_up || fail "the options screen did not open"
sleep 3  # the balls run across it
xdotool key --window "$window" k
sleep 1
same_after_redraw || fail "the options screen after K differs from its whole redraw"
# No ball is left: a capture a moment later shows the same.
sleep 1
capture later.rgb
cmp -s whole.rgb later.rgb || fail "the options screen still changes with the balls off"

xdotool key --window "$window" Escape
await 'menu_up "$window"' || fail "the main menu did not come back"
sleep 2
same_after_redraw || fail "the main menu differs from its whole redraw"

kill -TERM $pid
await '! kill -0 $pid 2>/dev/null' || fail "the program did not end on SIGTERM"
wait $pid
echo "desktop program: partial presents leave the window as a whole redraw does"
