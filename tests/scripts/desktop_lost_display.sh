#!/usr/bin/env bash
# The desktop program when its display goes away: the X server it runs on is killed.
# During the run that ends the run as a closed window does: the audio device closed
# (its timing report written), the three data files deleted, one line on standard error
# (no sanitizer report) and status 75. At the start-up prompt, and with the music
# playing (several times: the audio thread once read the machine's freed tables there).
# After the run, at its error screen, the run keeps its own status (5) and its files.
# usage: desktop_lost_display.sh CORVANTA
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid="" xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
lost_line="corvanta: the connection to the display was lost; the run ended"

fail() { echo "FAIL: $* (in $work)"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
running() { kill -0 "$pid" 2>/dev/null; }

# lose WHERE STATUS: a fresh X server, the program on it brought to WHERE, the server
# killed; the program must end with STATUS and the one line (after any runtime error).
lose() {
  local where=$1 expected=$2
  rm -f display.txt audio.txt
  . "$here/xvfb_start.sh"
  export CORVANTA_AUDIO_REPORT=$work/audio.txt
  case $where in
    "error screen") start_error_run || fail "$where: no runtime error" ;;
    *) start_program "$program" || fail "$where: no window or no start-up prompt" ;;
  esac
  case $where in
    music)
      xdotool key --window "$window" n
      wait_for "$LIMIT" grep -q "Please wait" stdout.txt || fail "$where: the prompt took no answer"
      sleep 2  # the music plays: the audio thread runs the timer interrupt
      ;;
  esac
  # (At the error screen the run stopped before the issue's index: keb.snd stands alone.)
  [ -e kebissue.txt ] || { [ "$where" = "error screen" ] && [ -e keb.snd ]; } || fail "$where: the data files were not written"
  kill -KILL "$xvfb"
  wait "$xvfb" 2>/dev/null
  wait_for "$LIMIT" eval '! running' || fail "$where: the program did not end when its display went away"
  wait "$pid"
  status=$?
  pid=""
  [ "$status" = "$expected" ] || fail "$where: status $status, not $expected"
  [ "$(tail -n 1 stderr.txt)" = "$lost_line" ] || fail "$where: the last line on standard error is not the lost display's"
  grep -q "Sanitizer" stderr.txt && fail "$where: a sanitizer report"
  [ -s audio.txt ] || fail "$where: the audio device was not closed (no audio timing report)"
}

for where in prompt music music music; do
  lose "$where" 75
  [ "$(wc -l <stderr.txt)" = 1 ] || fail "$where: more than one line on standard error"
  [ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] || fail "$where: data files left behind"
  echo "  lost at the $where: status 75, data files deleted, one line on standard error"
done

# The error screen (a folder where the issue's index goes): the run has ended with
# runtime error 5; the lost display ends the wait with that status, the files as the
# error left them.
mkdir kebissue.idx
start_error_run() {
  : >stdout.txt; : >stderr.txt
  ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$program" >stdout.txt 2>stderr.txt &
  pid=$!
  wait_for "$LIMIT" grep -q "Runtime error 5" stdout.txt || return 1
  sleep 1  # the window waits at the error screen
  running
}
lose "error screen" 5
[ -e keb.snd ] && [ -d kebissue.idx ] || fail "error screen: the files the error left are gone"
echo "  lost at the error screen: the run's status 5, the one line last"
echo "desktop program: a lost display ends the run cleanly with status 75"
