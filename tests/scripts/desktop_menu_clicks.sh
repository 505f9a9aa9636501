#!/usr/bin/env bash
# The real desktop program under a virtual X server, used with the mouse: a click on a
# menu entry opens its menu, "Back" returns, and a click on "Quit" ends the run cleanly.
# What the window shows is read from the program's own F12 screenshots (320 x 200).
# usage: desktop_menu_clicks.sh CORVANTA
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 display.txt)
export XDG_RUNTIME_DIR="$work"
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" >stdout.txt 2>stderr.txt &
pid=$!
fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
# Waits up to 60 s (a busy machine is slow) for a condition.
await() { for i in $(seq 600); do eval "$1" && return 0; sleep 0.1; done; return 1; }

await '[ -n "$(xdotool search --name Corvanta 2>/dev/null | head -n 1)" ]' || fail "no window appeared"
window=$(xdotool search --name Corvanta | head -n 1)
await 'grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt' || fail "no input prompt"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 480 360
xdotool key --window "$window" m
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"

# The window is 960 x 720: screen pixel (x, y) lies at 3x + 1, 3.6y + 1.
screen_click() {
  xdotool mousemove --window "$window" $(( $1 * 3 + 1 )) $(( ($2 * 36 + 18) / 10 ))
  sleep 0.3
  # A hand's click: the button is held for a moment, shorter than the magazine takes to
  # answer it (it reads the button's state: two clicks, an 80 ms flash, the next menu),
  # or the next menu would see the same press.
  xdotool mousedown --window "$window" 1
  sleep 0.1
  xdotool mouseup --window "$window" 1
}
# F12 writes the screen as it is; prints the file's name.
shot() {
  rm -f corvanta-*.png
  xdotool key --window "$window" F12
  await 'ls corvanta-*.png >/dev/null 2>&1' || fail "F12 wrote no screenshot"
  sleep 0.2
  ls corvanta-*.png | head -n 1
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# Whether (100, 62) shows the panel face, as (210, 58) does in either menu: it lies
# inside the panel of "Author's Notes" but left of the main menu's.
wide_panel() {
  local f
  f=$(shot)
  [ "$(pixel "$f" 100 62)" = "$(pixel "$f" 210 58)" ]
}

# A key ends the start-up screen after its blue cycle (about 15 s); the menu fades in.
# It is up when the face of the Quit button and of the menu's panel show the same grey.
sleep 1
xdotool key --window "$window" space
menu_up() { local f; f=$(shot); [ "$(pixel "$f" 9 193)" = "$(pixel "$f" 210 58)" ]; }
await menu_up || fail "the main menu did not appear"
sleep 3
wide_panel && fail "the main menu's panel is too wide"

screen_click 160 74   # "Author's Notes"
sleep 1.5
wide_panel || fail "a click on \"Author's Notes\" did not open its menu"

screen_click 20 195   # "Back"
sleep 1.5
wide_panel && fail "\"Back\" did not return to the main menu"

screen_click 20 195   # "Quit"
await '! kill -0 $pid 2>/dev/null' || fail "a click on \"Quit\" did not end the run"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
grep -q "February 7th, 1993" stdout.txt || fail "the closing lines are missing"
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind"
echo "desktop program: clicks open a menu, go back and quit"
