#!/usr/bin/env bash
# The desktop program without a usable display: one line on standard error and status
# 69, promptly and with nothing run; SDL's offscreen and dummy video drivers are taken
# only when SDL_VIDEODRIVER names them. Also its one option, --version, and a refusal
# of any other argument. Needs no X server.
# usage: desktop_no_display.sh CORVANTA
set -u
program=$(realpath "$1")
work=$(mktemp -d)
pid=""
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work
unset WAYLAND_DISPLAY

# Each case: the environment, then what it must do. "refused": status 69 within the
# (generous) deadline, the one line on standard error, nothing on standard output and
# no data file written. "runs": the start-up prompt comes, and SIGTERM ends it with 0.
cases=(
  "refused|"
  "refused|DISPLAY=:987"
  "refused|SDL_VIDEODRIVER=x11"
  "runs|SDL_VIDEODRIVER=offscreen"
  "runs|SDL_VIDEODRIVER=dummy"
  "runs|SDL_VIDEODRIVER=x11,offscreen"
)
for c in "${cases[@]}"; do
  expect=${c%%|*}
  settings=${c#*|}
  # shellcheck disable=SC2086
  env -u DISPLAY $settings timeout -s KILL 60 "$program" >stdout.txt 2>stderr.txt &
  pid=$!
  case $expect in
    refused)
      wait $pid
      status=$?
      pid=""
      [ $status -eq 69 ] || fail "[$settings] status $status, not 69"
      [ "$(wc -l <stderr.txt)" = 1 ] && grep -q "^corvanta: no display to open the window on" stderr.txt ||
        fail "[$settings] standard error is not the one line"
      [ ! -s stdout.txt ] && [ ! -e keb.snd ] || fail "[$settings] the magazine started"
      ;;
    runs)
      for i in $(seq 600); do grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt && break; sleep 0.1; done
      grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt || fail "[$settings] the magazine did not start"
      kill -TERM $pid
      wait $pid
      status=$?
      pid=""
      [ $status -eq 0 ] || fail "[$settings] status $status after SIGTERM"
      ;;
  esac
  echo "  ${settings:-nothing set}: $expect"
done

# --version needs no display (the other command lines: command_lines.sh).
env -u DISPLAY "$program" --version >stdout.txt 2>stderr.txt || fail "--version failed"
grep -qx "corvanta [0-9]*\.[0-9]*\.[0-9]*" stdout.txt && [ ! -s stderr.txt ] || fail "--version printed something else"
# A well-formed page link gets as far as the display.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --open review=Dragonmo >stdout.txt 2>stderr.txt || status=$?
[ $status -eq 69 ] || fail "a well-formed --open without a display: status $status"
echo "desktop program: no display refused with 69, offscreen and dummy only by name, --version"
