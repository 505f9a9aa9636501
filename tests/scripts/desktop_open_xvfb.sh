#!/usr/bin/env bash
# The desktop program opened at a page (--open) under a virtual X server: the window shows
# the pixels corvanta-headless --open shows (read from the program's F12 screenshots),
# Escape goes back through the page's menu to the main menu and quits from there; a review
# the issue lacks opens the main menu, with a line on standard error.
# usage: desktop_open_xvfb.sh CORVANTA CORVANTA_HEADLESS
set -u
program=$(realpath "$1")
headless=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
# Whether the window's picture is the headless shot $1, pixel for pixel.
shows() {
  local f
  f=$(shot "$window") || return 1
  [ "$(compare -metric AE "$f" "$1" null: 2>&1)" = 0 ]
}


# The pointer's hot spot on screen pixel (160, 100) in both: the window is 960 x 720.
mkdir headless
printf 'mouse 160 100\nwait 5\nshot article\n' >headless/script.txt
(cd headless && "$headless" --open article=1 --script script.txt --capture . --max-time 6 >/dev/null 2>&1)
[ -s headless/article.png ] || fail "corvanta-headless --open article=1 took no shot"

start_program "$program" --raw-screenshots --open article=1 || fail "no window or no input prompt"
xdotool mousemove --window "$window" $((160 * 3 + 1)) $(((100 * 36 + 18) / 10))
await 'shows headless/article.png' || fail "--open article=1 does not show what corvanta-headless --open shows"
xdotool key --window "$window" Escape
await 'menu_up "$window" && wide_panel' || fail "Escape from the article did not lead to Author's Notes"
xdotool key --window "$window" Escape
await 'menu_up "$window" && ! wide_panel' || fail "Escape from Author's Notes did not lead to the main menu"
xdotool key --window "$window" Escape
await 'xdotool getwindowname "$window" | grep -q "press a key to close"' || fail "Escape from the main menu did not quit"
xdotool key --window "$window" space 2>/dev/null
await '! kill -0 $pid 2>/dev/null' || fail "a key did not close the window after the run"
wait $pid
status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status"

start_program "$program" --raw-screenshots --open review=Nothing || fail "no window or no input prompt"
await 'grep -q "^corvanta: cannot open \"review=Nothing\": the issue has no review of that name; the main menu is open instead$" stderr.txt' ||
  fail "a review the issue lacks is not named on standard error"
await 'menu_up "$window"' || fail "a review the issue lacks did not open the main menu"
kill -TERM $pid
wait $pid
status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
echo "desktop program: --open shows the headless program's page, Escape leads back to the main menu"
