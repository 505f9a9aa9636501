#!/usr/bin/env bash
# The real desktop program under a virtual X server, used with the mouse: a click on a
# menu entry opens its menu, "Back" returns, and a click on "Quit" ends the run cleanly
# (a key then closes the window).
# What the window shows is read from the program's own F12 screenshots (320 x 200).
# usage: desktop_menu_clicks.sh CORVANTA
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
# Waits up to the deadline for a condition (a shell command line).
start_program "$program" --raw-screenshots || fail "no window or no input prompt"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 480 360
xdotool key --window "$window" m
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"

# The window is 960 x 720: screen pixel (x, y) lies at 3x + 1, 3.6y + 1.
screen_click() {
  xdotool mousemove --window "$window" $(( $1 * 3 + 1 )) $(( ($2 * 36 + 18) / 10 ))
  sleep 0.3
  # A hand's click: the button held for a moment. The driver reports a press to at least
  # one read however short it is, and a press shorter than the magazine takes to answer
  # it (two clicks, an 80 ms flash, the next menu) is not seen again by the next menu.
  xdotool mousedown --window "$window" 1
  sleep 0.05
  xdotool mouseup --window "$window" 1
}

# A key ends the start-up screen after its blue cycle (about 15 s); the menu fades in.
# It is up when the face of the Quit button and of the menu's panel show the same grey.
sleep 1
xdotool key --window "$window" space
await 'menu_up "$window"' || fail "the main menu did not appear"
sleep 3
wide_panel && fail "the main menu's panel is too wide"

screen_click 160 74   # "Author's Notes"
await wide_panel || fail "a click on \"Author's Notes\" did not open its menu"

screen_click 20 195   # "Back"
await '! wide_panel' || fail "\"Back\" did not return to the main menu"
sleep 1

screen_click 20 195   # "Quit"
# The run ends; its closing text stays in the window until a key.
await 'xdotool getwindowname "$window" | grep -q "press a key to close"' || fail "a click on \"Quit\" did not end the run"
xdotool key --window "$window" space 2>/dev/null
await '! kill -0 $pid 2>/dev/null' || fail "a key did not close the window after the run"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
grep -q "February 7th, 1993" stdout.txt || fail "the closing lines are missing"
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind"
echo "desktop program: clicks open a menu, go back and quit"
