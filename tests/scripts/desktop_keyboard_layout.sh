#!/usr/bin/env bash
# The reader's keyboard layout under a virtual X server set to German (setxkbmap de):
# typed text reaches the PC as the layout types it (Z and Y swapped, the shifted
# symbols of the German keys, AltGr's @, an umlaut and ß as code page 437's characters),
# and the options' + and - (the German keys, and the keypad's) change the volume.
# CORVANTA_KEY_LOG lists each keystroke the window types into the PC: its character
# and scan code, in hexadecimal. The keys go through the X server as a reader's do
# (XTEST, to the window under the pointer).
# usage: desktop_keyboard_layout.sh CORVANTA
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- keys"; cat keys.log; echo "--- stderr"; cat stderr.txt; exit 1; }
setxkbmap -display "$DISPLAY" de || fail "setxkbmap de failed"
CORVANTA_KEY_LOG=$work/keys.log start_program "$program" --raw-screenshots || fail "no window or no input prompt"
xdotool mousemove --window "$window" 480 360  # the keys go to the window under the pointer

# ----- typed text, at the start-up prompt (which waits for M or N)

# Each character of the text with the PC's character and scan code: the scan code of its
# place on the PC's US keyboard, 00 for a character that keyboard lacks.
text='zy*/_:(?"=äöüß@'
expected='7A 2C|79 15|2A 09|2F 35|5F 0C|3A 27|28 0A|3F 35|22 28|3D 0D|84 00|94 00|81 00|E1 00|40 03'
xdotool type "$text"
await '[ "$(wc -l <keys.log)" -ge 15 ]' || fail "the text did not arrive: $(tr '\n' '|' <keys.log)"
sleep 0.5
[ "$(tr '\n' '|' <keys.log)" = "$expected|" ] || fail "typed \"$text\", the PC got $(tr '\n' '|' <keys.log), not $expected"
echo "  typed \"$text\" on the German layout: the PC got each character as typed"

# ----- + and - in the options

xdotool key n
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"
sleep 1
xdotool key space
await 'menu_up "$window"' || fail "the main menu did not appear"
sleep 2  # the menu takes keys once it has faded in
options_up() { local f; f=$(shot "$window") && [ "$(pixel "$f" 90 100)" = "srgb(0,0,125)" ]; }
xdotool key Up
sleep 0.3
xdotool key Return
await options_up || fail "the options did not open"
sleep 1
xdotool key k  # the balls off: the screen keeps still
sleep 2
# keep NAME: the screen once it has stopped changing; shows NAME: the screen is that one.
keep() {
  local f n
  f=$(shot "$window") && cp "$f" "$1.png" || fail "no screenshot for $1"
  for n in $(seq 100); do
    f=$(shot "$window") || fail "no screenshot for $1"
    cmp -s "$f" "$1.png" && return 0
    cp "$f" "$1.png"
  done
  fail "the screen did not settle for $1"
}
shows() { local f; f=$(shot "$window") && cmp -s "$f" "$1.png"; }
keep volume
: >keys.log
for keys in "minus plus" "KP_Subtract KP_Add"; do
  xdotool key ${keys% *}
  await '! shows volume' || fail "${keys% *} did not change the volume"
  keep lower
  xdotool key ${keys#* }
  await 'shows volume' || fail "${keys#* } did not bring the volume back"
done
[ "$(tr '\n' '|' <keys.log)" = "2D 0C|2B 0D|2D 4A|2B 4E|" ] || fail "the PC got $(tr '\n' '|' <keys.log) for - + and the keypad's - +"
echo "  the options: - and + (the German keys and the keypad's) turn the volume down and up again"

kill -TERM $pid
await '! kill -0 $pid 2>/dev/null' || fail "the program did not end on SIGTERM"
wait $pid
pid=""
echo "keyboard layout: text as the German layout types it, + and - change the volume"
