#!/usr/bin/env bash
# The desktop window itself under a virtual X server: its icon (the installed 64-pixel
# one) and its least size; the wheel as Up and Down in a menu; a saved review and an F12
# screenshot confirmed in the title, F12 never replacing a file; and the screen a run
# ends on staying in the window until a key, a click or the window's close (a stop
# signal ends it at once), for the closing text and for the error screen alike.
# usage: desktop_window_xvfb.sh CORVANTA X11_CLOSE_WINDOW ICON_64_PNG
set -u
program=$(realpath "$1")
close_window=$(realpath "$2")
icon_png=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
running() { kill -0 "$pid" 2>/dev/null; }
title() { xdotool getwindowname "$window" 2>/dev/null; }
name="Corvanta  Issue# 2 '93"
closing_title="$name - press a key to close"

# keep NAME: the screen, once it has stopped changing (two shots in a row the same), as
# NAME.png.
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
# shows NAME: the screen is now the one kept as NAME.png.
shows() { local f; f=$(shot "$window") && cmp -s "$f" "$1.png"; }

# ----- the window: its icon and its least size

start_program "$program" --raw-screenshots || fail "no window or no input prompt"
[ "$(title)" = "$name" ] || fail "the title is \"$(title)\""
xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size: 320 by 240" || fail "no least size of 320 x 240: $(xprop -id "$window" WM_NORMAL_HINTS)"
# _NET_WM_ICON: width, height, then each pixel as alpha, red, green, blue in one number.
xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' >icon-window.txt
{ echo 64; echo 64; convert "$icon_png" -depth 8 rgba:- | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; ++i) { v[n++ % 4] = $i; if (n % 4 == 0) printf "%.0f\n", v[3] * 16777216 + v[0] * 65536 + v[1] * 256 + v[2] } }'; } >icon-installed.txt
[ "$(wc -l <icon-window.txt)" = $((2 + 64 * 64)) ] || fail "the window's icon is not 64 x 64: $(head -n 2 icon-window.txt | tr '\n' ' ')"
cmp -s icon-window.txt icon-installed.txt || fail "the window's icon differs from the installed 64-pixel icon"
grep -qv '^0$' icon-window.txt || fail "the window's icon is empty"
echo "  the window: the installed 64-pixel icon, at least 320 x 240"

# ----- the wheel in the main menu: a notch down is Down, a notch up is Up

xdotool mousemove --window "$window" 480 360
xdotool key --window "$window" n
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"
sleep 1
xdotool key --window "$window" space
await 'menu_up "$window"' || fail "the main menu did not appear"
sleep 2  # the menu takes keys once it has faded in
# The balls off (the options are the last entry, a wrap up from the first), so the menu
# keeps still; back at the main menu the selection is on its first entry.
balls_off_at_main_menu || fail "the balls could not be switched off"
keep first
xdotool key --window "$window" Down
keep second
cmp -s first.png second.png && fail "Down did not move the selection"
xdotool key --window "$window" Up
await 'shows first' || fail "Up did not move the selection back"
xdotool click --window "$window" 5
await 'shows second' || fail "a notch down of the wheel did not move the selection as Down does"
xdotool click --window "$window" 4
await 'shows first' || fail "a notch up of the wheel did not move the selection as Up does"
echo "  the wheel: a notch down moves the selection as Down, a notch up as Up"

# ----- a saved review and a screenshot, confirmed in the title for a while

# press KEY: types it and waits for the screen to change from the one kept last and
# settle again.
press() {
  xdotool key --window "$window" "$1"
  await '! shows current' || fail "$1 changed nothing"
  keep current
}
keep current
for key in Return Return Return; do press Return; done
# The review page stays still once the jingle is over, so nothing but the title's own
# timer ends its confirmation: it must go two seconds after it came, not at the next key.
xdotool key --window "$window" e
await 'title | grep -q "^Saved [^ ]*\.rev - $name\$"' || fail "no confirmation of the saved review in the title: \"$(title)\""
seen=$(date +%s.%N)
saved=$(title | sed 's/^Saved \([^ ]*\) - .*/\1/')
[ -s "$saved" ] || fail "the title names $saved, which is not there"
await '[ "$(title)" = "$name" ]' || fail "the confirmation stays in the title: \"$(title)\""
stayed=$(echo "$(date +%s.%N) - $seen" | bc)
# (A second either way: on a loaded machine the title is read late, at both ends; a
# confirmation that never leaves, or leaves at once, is far outside.)
[ "$(echo "$stayed >= 1 && $stayed <= 4" | bc)" = 1 ] ||
  fail "the confirmation stayed ${stayed} s on the still review page, not two seconds"
echo "  a saved review: \"Saved $saved\" in the title for $(printf %.2f "$stayed") s on the still page, then the name again"

# F12 takes no name that is taken: with every name of the coming minute there already,
# two shots get names of their own and the files stay as they were.
rm -f corvanta-*.png
for s in $(seq 0 60); do
  echo old >"corvanta-$(date -d "+$s sec" +%Y%m%d-%H%M%S).png"
done
xdotool key --window "$window" F12 F12
await '[ "$(ls corvanta-*-*-*.png 2>/dev/null | wc -l)" = 2 ]' || fail "two F12 shots did not make two files: $(ls corvanta-*-*-*.png)"
for f in corvanta-*-*-*.png; do
  [[ $f =~ ^corvanta-[0-9]{8}-[0-9]{6}-[0-9]+\.png$ ]] || fail "an unexpected screenshot name $f"
  await '[ "$(identify -format %wx%h "$f" 2>/dev/null)" = 320x200 ]' || fail "$f is not a picture of the screen"
done
for f in $(ls corvanta-*.png | grep -Ev -- '-[0-9]+-[0-9]+-[0-9]+\.png$'); do
  [ "$(cat "$f")" = old ] || fail "F12 wrote over $f"
done
last=$(ls -t corvanta-*-*-*.png | head -n 1)
await 'title | grep -q "^Saved corvanta-[0-9-]*\.png - $name\$"' || fail "no confirmation of the screenshot in the title: \"$(title)\""
echo "  F12: $(ls corvanta-*-*-*.png | tr '\n' ' ')beside the taken names; \"Saved $last\" in the title"
rm -f corvanta-*.png

# ----- the end: the closing text stays until a key

keep current
for key in Escape Escape Escape; do press Escape; done
await 'menu_up "$window"' || fail "the main menu did not come back from the review"
sleep 1
xdotool key --window "$window" Escape
await 'grep -q "February 7th, 1993" stdout.txt' || fail "the closing lines are missing"
await '[ "$(title)" = "$closing_title" ]' || fail "the title after the run is \"$(title)\""
[ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "data files left behind"
f=$(shot "$window") || fail "no screenshot of the closing screen"
[ "$(identify -format %wx%h "$f")" = 640x400 ] || fail "the window does not show the closing text screen"
[ "$(convert "$f" -colorspace gray -format '%[fx:maxima]' info:)" != 0 ] || fail "the closing text screen is blank"
xdotool key --window "$window" shift
sleep 1
running || fail "the window closed at the end of the run without a key"
xdotool key --window "$window" space 2>/dev/null  # (its release finds the window gone)
await '! running' || fail "a key did not close the window after the run"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
echo "  the end: the closing text in the window (title \"$closing_title\") until a key; Shift alone does not close it"

# ----- the error screen: a folder where the music cannot be written (its name is a
# folder) ends the run at once with runtime error 5, which stays until a click, the
# window's close, or a stop signal, each ending with status 5. The screen shows the
# error's number and address only; the title says what went wrong.
mkdir keb.snd
error_title="Runtime error 5: cannot create keb.snd: is a folder - press a key to close"
# The first run's F12 saves the picture the window shows (4:3, 1280 x 960), the others'
# the screen's own pixels (--raw-screenshots): the one is the other scaled.
for closing in click close sigterm; do
  raw=--raw-screenshots
  [ $closing = click ] && raw=""
  ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" $raw >stdout.txt 2>stderr.txt &
  pid=$!
  await '[ -n "$(program_window)" ]' || fail "no window"
  window=$(program_window)
  await '[ "$(title)" = "$error_title" ]' || fail "$closing: the title after the error is \"$(title)\""
  grep -q "Runtime error 5 at" stdout.txt || fail "$closing: no runtime error on standard output"
  f=$(shot "$window") || fail "no screenshot of the error screen"
  if [ -z "$raw" ]; then
    mv "$f" error-4x3.png
    [ "$(identify -format %wx%h error-4x3.png)" = 1280x960 ] || fail "F12 did not save the 4:3 picture: $(identify error-4x3.png)"
    [ -z "$(ls -A | grep '^\.corvanta-.*\.png\.')" ] || fail "F12 left a temporary file: $(ls -A)"
  else
    [ "$(identify -format %wx%h "$f")" = 640x400 ] || fail "the window does not show the error's text screen"
    [ "$(convert "$f" -colorspace gray -format '%[fx:maxima]' info:)" != 0 ] || fail "the error screen is blank"
    # The 4:3 picture brought back to the screen's size is that screen, but for the
    # blended seams between rows.
    convert error-4x3.png -resize '640x400!' error-back.png
    difference=$(compare -metric RMSE error-back.png "$f" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    [ "$(echo "$difference < 0.05" | bc 2>/dev/null)" = 1 ] || fail "the 4:3 picture is not the screen scaled (RMSE $difference)"
  fi
  sleep 1
  running || fail "$closing: the error screen did not stay"
  case $closing in
    click) xdotool mousemove --window "$window" 480 360 click 1 2>/dev/null ;;
    close) "$close_window" "$window" || fail "cannot close the window" ;;
    sigterm) kill -TERM $pid ;;
  esac
  await '! running' || fail "$closing did not end the error screen"
  wait $pid
  status=$?
  [ $status -eq 5 ] || fail "$closing: exit status $status, not the error's 5"
done
echo "  the error screen: stays with the runtime error (title \"$error_title\") until a click, the window's close or SIGTERM; status 5"
echo "  F12 by default: the 4:3 picture the window shows, 1280 x 960, no temporary file left"
echo "desktop window: icon, least size, wheel, confirmations in the title, F12 names, the closing and error screens held"
