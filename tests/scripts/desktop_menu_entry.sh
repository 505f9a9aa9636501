#!/usr/bin/env bash
# The magazine started from the application menu does not litter. The build is installed
# into a temporary DESTDIR with the prefix /usr, and its desktop entry launched as a
# desktop launches it (gio launch, its Exec line found through PATH) under Xvfb with a
# window manager (openbox), with a temporary home folder:
#  - from the home folder itself: the keys (sent to the focused window, as a reader's
#    are) save a review and take an F12 screenshot, and quit; both files are in
#    ~/Corvanta, made for the run, and nothing else is left in the home folder;
#  - from the root folder: the data files are unpacked in ~/Corvanta, not in /, and a
#    SIGTERM removes them; the root folder is as it was;
#  - with a file named Corvanta in the home folder: a message box says the folder
#    cannot be had, the run ends with status 73, and nothing is written.
# The window's class is the entry's StartupWMClass. The installed tree is unchanged by
# the runs.
# usage: desktop_menu_entry.sh BUILD_DIR
set -u
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid="" wm=""
trap 'kill $pid $wm $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

. "$here/xvfb_start.sh"

fail() {
  echo "FAIL: $* (in $work)"
  for f in stdout.txt stderr.txt; do echo "--- $f"; cat "$f" 2>/dev/null; done
  exit 1
}
running() { kill -0 "$pid" 2>/dev/null; }
id=org.corvanta.Corvanta
name="Corvanta  Issue# 2 '93"

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >install.log 2>&1 || { cat install.log; fail "cmake --install failed"; }
entry=$work/stage/usr/share/applications/$id.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "corvanta --menu" ] || fail "the desktop entry's Exec line is \"$exec_line\""
installed() { (cd "$work/stage" && find . -printf '%p %s %T@\n' | sort); }
installed >stage-before.txt
root_before=$(ls -A /)

# The window manager keeps its own files in a home of its own.
mkdir wm-home
HOME=$work/wm-home openbox --sm-disable >wm.log 2>&1 &
wm=$!
await 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "openbox did not start"

home=$work/home
mkdir "$home"
# launch FOLDER: the desktop entry launched from FOLDER with the temporary home; leaves
# the program's process id in $pid.
launch() {
  : >stdout.txt; : >stderr.txt
  (cd "$1" && env HOME="$home" PATH="$work/stage/usr/bin:$PATH" ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy \
    gio launch "$entry" >"$work/stdout.txt" 2>"$work/stderr.txt")
  await 'pid=$(ours)' || fail "the desktop entry started no program"
}
# ours: the process of the entry's command whose home is the temporary one: the installed
# program with the entry's one argument, however the launcher names it in argv[0] (GLib
# 2.74's gio launch passes "corvanta" as the entry says, 2.84's the full path it found).
staged_program=$(realpath "$work/stage/usr/bin/corvanta")
ours() {
  local p
  for p in $(pgrep -x corvanta); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$staged_program" ] || continue
    [ "$(tail -z -n +2 "/proc/$p/cmdline" 2>/dev/null | tr '\0' ' ')" = "--menu " ] || continue
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$home" && { echo "$p"; return 0; }
  done
  return 1
}
# The window's picture, for waiting on a change.
picture() { xwd -silent -id "$window" 2>/dev/null | md5sum; }
# settle: the picture once it has stopped changing (the same twice in a row).
settle() {
  local a b
  a=$(picture)
  for i in $(seq 100); do
    sleep 0.3
    b=$(picture)
    [ "$a" = "$b" ] && { echo "$a"; return 0; }
    a=$b
  done
  return 1
}
# press KEY: typed to the focused window; waits for the picture to change and settle.
press() {
  local before now
  before=$(settle) || fail "the window did not settle before $1"
  xdotool key "$1"
  await '[ "$(picture)" != "$before" ]' || fail "$1 changed nothing"
  settle >/dev/null || fail "the window did not settle after $1"
}
title() { xdotool getwindowname "$window" 2>/dev/null; }
# The menu is up once its backdrop's marble (the only green on these screens) shows.
menu_showing() {
  xwd -silent -id "$window" -out screen.xwd 2>/dev/null &&
    [ "$(convert screen.xwd -resize '320x240!' -crop 320x40+0+50 -channel G -separate -format '%[fx:mean > 0.01]' info: 2>/dev/null)" = 1 ]
}

# ----- from the home folder: a review saved, a screenshot taken, the run quit

launch "$home"
window=$(xdotool search --sync --name "Issue# 2" | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null
# The desktop groups the window with its launcher by the entry's StartupWMClass, which
# must be the window's class (WM_CLASS's second string).
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ] ||
  fail "the window's class \"$wm_class\" is not the entry's StartupWMClass \"$startup_class\""
await 'grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt' || fail "no start-up prompt"
[ -z "$(ls -A "$home" | grep -vx Corvanta)" ] || fail "the home folder has files of its own: $(ls -A "$home")"
xdotool key n
await 'grep -q "Please wait" stdout.txt' || fail "the prompt took no answer"
# The start-up screen takes a key between its colour phases: Space again every 5 s.
typed=0
menu_or_space() {
  menu_showing && return 0
  [ $((SECONDS - typed)) -ge 5 ] && { xdotool key space; typed=$SECONDS; }
  return 1
}
wait_for 300 menu_or_space || fail "the main menu did not appear"
sleep 2  # the menu takes keys once it has faded in
for key in Return Return Return; do press Return; done
xdotool key e
await 'title | grep -q "^Saved [^ ]*\.rev - $name\$"' || fail "no review saved: the title is \"$(title)\""
review=$(title | sed 's/^Saved \([^ ]*\) - .*/\1/')
await '[ "$(title)" = "$name" ]' || fail "the confirmation stays in the title"
xdotool key F12
await 'title | grep -q "^Saved corvanta-[0-9-]*\.png - $name\$"' || fail "no screenshot: the title is \"$(title)\""
shot=$(title | sed 's/^Saved \([^ ]*\) - .*/\1/')
for key in Escape Escape Escape; do press Escape; done
await 'menu_showing' || fail "the main menu did not come back"
sleep 1
xdotool key Escape
await 'grep -q "February 7th, 1993" stdout.txt' || fail "the run did not end"
await '[ "$(title)" = "$name - press a key to close" ]' || fail "the closing screen is not held"
xdotool key space
await '! running' || fail "a key did not close the window"
pid=""
[ -s "$home/Corvanta/$review" ] || fail "the review $review is not in ~/Corvanta"
[ -s "$home/Corvanta/$shot" ] || fail "the screenshot $shot is not in ~/Corvanta"
left=$(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./Corvanta ./Corvanta/$review ./Corvanta/$shot " ] || fail "the home folder holds more: $left"
echo "  from the home folder: the window of class $wm_class, as the entry's StartupWMClass; $review and $shot in ~/Corvanta, nothing else in the home folder"

# ----- from the root folder: the data files in ~/Corvanta, removed by a SIGTERM

launch /
await 'grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt' || fail "no start-up prompt from /"
for f in keb.snd kebissue.idx kebissue.txt; do
  [ -s "$home/Corvanta/$f" ] || fail "$f is not in ~/Corvanta during the run"
  [ ! -e "/$f" ] || fail "$f was written in /"
done
kill -TERM "$pid"
await '! running' || fail "SIGTERM did not end the run"
pid=""
left=$(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./Corvanta ./Corvanta/$review ./Corvanta/$shot " ] || fail "the run from / left more: $left"
[ "$(ls -A /)" = "$root_before" ] || fail "the root folder changed: $(diff <(echo "$root_before") <(ls -A /))"
echo "  from the root folder: the data files in ~/Corvanta while it ran, then gone; / as it was"

# ----- a file where the folder would be: told in a message box, status 73

rm -rf "$home/Corvanta"
echo "not a folder" >"$home/Corvanta"
# Run as the entry says, as a child of this script, for its exit status.
(cd "$home" && exec env HOME="$home" PATH="$work/stage/usr/bin:$PATH" ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy \
  sh -c "$exec_line" >"$work/stdout.txt" 2>"$work/stderr.txt") &
pid=$!
# The box is a window named Corvanta alone (xdotool's search does not see its name).
box=""
await 'box=$(xwininfo -root -tree | awk "/\"Corvanta\": \\(\\)/ { print \$1 }" | head -n 1); [ -n "$box" ]' || fail "no message box"
xdotool key --window "$box" Return
await '! running' || fail "the message box did not end the run"
wait "$pid"
status=$?
pid=""
[ "$status" = 73 ] || fail "status $status, not 73"
grep -q "^corvanta: cannot keep its files: cannot enter $home/Corvanta" stderr.txt || fail "standard error does not say why"
[ "$(cat "$home/Corvanta")" = "not a folder" ] && [ "$(ls -A "$home")" = Corvanta ] || fail "the home folder changed"
echo "  a file named Corvanta: a message box, status 73, and nothing written"

installed >stage-after.txt
cmp -s stage-before.txt stage-after.txt || fail "the installed tree changed: $(diff stage-before.txt stage-after.txt)"
[ "$(ls -A /)" = "$root_before" ] || fail "the root folder changed"
echo "started from the menu: reviews and screenshots in ~/Corvanta, nothing left anywhere else"
