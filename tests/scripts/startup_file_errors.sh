#!/usr/bin/env bash
# A data file that cannot be written at start-up (a folder stands under its name): the
# run ends with runtime error 5, and standard error says which file and what failed in
# one line ("cannot create kebissue.idx: is a folder") besides the runtime error's own
# line on standard output. corvanta-headless for each of the three data files; the
# desktop window for the issue's index, whose error screen stays shown (the title says
# what went wrong and that a key closes it) until a key, and ends with status 5.
# usage: startup_file_errors.sh CORVANTA_HEADLESS [CORVANTA]
set -u
headless=$(realpath "$1")
desktop=${2:+$(realpath "$2")}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid="" xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
# error_line PROGRAM NAME: the one line standard error must hold.
error_line() { echo "^$1: runtime error 5 at [0-9A-F]\{4\}:[0-9A-F]\{4\}: cannot create $2: is a folder\$"; }

for name in keb.snd kebissue.idx kebissue.txt; do
  rm -rf ./* && mkdir "$name"
  "$headless" --report r.json >stdout.txt 2>stderr.txt
  status=$?
  [ $status = 5 ] || fail "headless, $name a folder: status $status"
  [ "$(wc -l <stderr.txt)" = 1 ] && grep -q "$(error_line corvanta-headless "$name")" stderr.txt ||
    fail "headless, $name a folder: standard error does not name the file and the operation"
  grep -q "^Runtime error 5 at " stdout.txt || fail "headless, $name a folder: no runtime error on standard output"
  grep -q '"runtime_error": 5' r.json || fail "headless, $name a folder: the report has no runtime error 5"
  [ -d "$name" ] || fail "headless, $name a folder: the folder is gone"
done
echo "  corvanta-headless: each data file's folder named on standard error, status 5"

[ -n "$desktop" ] || { echo "start-up file errors: named (no desktop program)"; exit 0; }

rm -rf ./* && mkdir kebissue.idx
. "$here/xvfb_start.sh"
error_title="Runtime error 5: cannot create kebissue.idx: is a folder - press a key to close"
"$desktop" --raw-screenshots >stdout.txt 2>stderr.txt &
pid=$!
title_closing() { window=$(program_window) && [ -n "$window" ] && [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$error_title" ]; }
wait_for "$LIMIT" title_closing || fail "desktop: the window does not wait at the error screen with the error in its title"
grep -q "^Runtime error 5 at " stdout.txt || fail "desktop: no runtime error on standard output"
[ "$(wc -l <stderr.txt)" = 1 ] && grep -q "$(error_line corvanta kebissue.idx)" stderr.txt ||
  fail "desktop: standard error does not name the file and the operation"
f=$(shot "$window") || fail "desktop: no screenshot of the error screen"
[ "$(identify -format %wx%h "$f")" = 640x400 ] || fail "desktop: the window does not show the error's text screen"
[ "$(convert "$f" -colorspace gray -format '%[fx:maxima]' info:)" != 0 ] || fail "desktop: the error screen is blank"
sleep 1
kill -0 $pid 2>/dev/null || fail "desktop: the error screen did not stay"
xdotool key --window "$window" space 2>/dev/null
wait_for "$LIMIT" eval '! kill -0 $pid 2>/dev/null' || fail "desktop: a key did not close the error screen"
wait $pid
status=$?
pid=""
[ $status = 5 ] || fail "desktop: status $status, not 5"
[ -d kebissue.idx ] && [ -e keb.snd ] || fail "desktop: the files the error left are gone"
echo "  corvanta: the error screen shown until a key, the file named on standard error, status 5"
echo "start-up file errors: named on standard error and shown"
