#!/usr/bin/env bash
# Stop signals (SIGTERM, SIGINT, SIGHUP) from the very start of a run, on both programs.
# A signal waiting when the program starts (held back by its parent's mask) must end it
# cleanly too: corvanta-headless with 128 + the signal and its report and WAV, the
# desktop with 0, no data file left. Then many runs signalled at once after their start,
# at delays spread over the start-up: whenever anything was written the run ended as a
# closed window ends it (no data file or temporary left, the report written with the
# signal's status); a signal that beats the program's own start leaves nothing at all.
# SIGHUP at the desktop's prompt (its terminal closed) ends it as SIGTERM does.
# usage: stop_signals.sh CORVANTA_HEADLESS START_WITH_SIGNAL [CORVANTA]
set -u
headless=$(realpath "$1")
start_with_signal=$(realpath "$2")
desktop=${3:+$(realpath "$3")}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid="" xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
TRIALS=${STOP_SIGNAL_TRIALS:-30}
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $* (in $work)"; for f in stdout.txt stderr.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }
number() { kill -l "$1"; }
# Nothing of a run left in the folder: no data file, no temporary file (.NAME.XXXXXX).
no_leftovers() {
  [ ! -e keb.snd ] && [ ! -e kebissue.idx ] && [ ! -e kebissue.txt ] && [ -z "$(ls -A | grep '^\.')" ]
}
# signalled DELAY SIGNAL COMMAND...: COMMAND in the background, SIGNAL sent to it after
# DELAY seconds; its status in $status. A shell without job control starts a background
# command with SIGINT ignored, so one that came before the program's own handler would be
# lost: the command starts with SIGINT at its default, as from a terminal.
signalled() {
  local delay=$1 sig=$2
  shift 2
  env --default-signal=INT "$@" >stdout.txt 2>stderr.txt &
  pid=$!
  sleep "$delay"
  kill -s "$sig" $pid
  wait $pid
  status=$?
  pid=""
}
report_status() { grep -o '"exit_status": [0-9]*' r.json | grep -o '[0-9]*$'; }

printf 'wait 1\nkey n\nwait 1000\n' >long.txt
headless_args=(--script "$work/long.txt" --report r.json --wav w.wav --max-time 1000)

# ----- corvanta-headless

for sig in TERM INT HUP; do
  mkdir -p "pending-$sig" && cd "pending-$sig"
  "$start_with_signal" "$(number $sig)" "$headless" "${headless_args[@]}" >stdout.txt 2>stderr.txt
  status=$?
  [ $status = $((128 + $(number $sig))) ] || fail "headless, SIG$sig waiting at the start: status $status"
  [ -f r.json ] && [ "$(report_status)" = $status ] || fail "headless, SIG$sig waiting at the start: no report of $status"
  [ -f w.wav ] || fail "headless, SIG$sig waiting at the start: no WAV"
  no_leftovers || fail "headless, SIG$sig waiting at the start: files left: $(ls -A)"
  grep -q "stopped by SIG$sig" stderr.txt || fail "headless, SIG$sig waiting at the start: not said on standard error"
  cd "$work"
done
echo "  corvanta-headless: a stop signal waiting at its start ends it with its report"

reported=0
for i in $(seq 0 $((TRIALS - 1))); do
  sigs=(TERM INT HUP)
  sig=${sigs[i % 3]}
  delay=$(printf '0.%03d' $(((i * 37) % 400)))  # 0 to 0.4 s, spread
  mkdir -p "at-once-$i" && cd "at-once-$i"
  signalled "$delay" "$sig" "$headless" "${headless_args[@]}"
  expected=$((128 + $(number $sig)))
  [ $status = $expected ] || fail "headless, SIG$sig after $delay s: status $status"
  no_leftovers || fail "headless, SIG$sig after $delay s: files left: $(ls -A)"
  if [ -f r.json ]; then
    [ "$(report_status)" = $expected ] || fail "headless, SIG$sig after $delay s: the report says $(report_status)"
    reported=$((reported + 1))
  else
    [ ! -e w.wav ] || fail "headless, SIG$sig after $delay s: a WAV but no report"
  fi
  cd "$work"
done
[ $reported -gt 0 ] || fail "headless: no run lived to take its signal"
echo "  corvanta-headless: $TRIALS runs signalled at once, $reported of them after their own start, all clean"

[ -n "$desktop" ] || { echo "stop signals: corvanta-headless clean (no desktop program)"; exit 0; }

# ----- corvanta, under a virtual X server

. "$here/xvfb_start.sh"
for sig in TERM INT HUP; do
  mkdir -p "desktop-pending-$sig" && cd "desktop-pending-$sig"
  timeout -s KILL "$LIMIT" "$start_with_signal" "$(number $sig)" "$desktop" >stdout.txt 2>stderr.txt
  status=$?
  [ $status = 0 ] || fail "desktop, SIG$sig waiting at the start: status $status"
  no_leftovers || fail "desktop, SIG$sig waiting at the start: files left: $(ls -A)"
  cd "$work"
done
echo "  corvanta: a stop signal waiting at its start ends it with 0"

mkdir -p desktop-prompt && cd desktop-prompt
for sig in HUP INT; do
  start_program "$desktop" || fail "desktop: no window or no start-up prompt"
  kill -s "$sig" $pid
  wait $pid
  status=$?
  pid=""
  [ $status = 0 ] || fail "desktop, SIG$sig at the prompt: status $status"
  no_leftovers || fail "desktop, SIG$sig at the prompt: files left: $(ls -A)"
done
cd "$work"
echo "  corvanta: SIGHUP and SIGINT at the prompt end it with 0, the data files deleted"

desktop_trials=$((TRIALS * 2 / 3))
for i in $(seq 0 $((desktop_trials - 1))); do
  sigs=(HUP TERM INT)
  sig=${sigs[i % 3]}
  delay=$(printf '%d.%03d' $((i * 1500 / desktop_trials / 1000)) $(((i * 1500 / desktop_trials) % 1000)))  # 0 to 1.5 s
  mkdir -p "desktop-at-once-$i" && cd "desktop-at-once-$i"
  signalled "$delay" "$sig" "$desktop"
  # 0: its own clean end; 128 + the signal only when it came before the program's start,
  # which leaves nothing.
  [ $status = 0 ] || [ $status = $((128 + $(number $sig))) ] || fail "desktop, SIG$sig after $delay s: status $status"
  no_leftovers || fail "desktop, SIG$sig after $delay s: status $status and files left: $(ls -A)"
  cd "$work"
done
echo "  corvanta: $desktop_trials runs signalled at once, all clean"
echo "stop signals: both programs end cleanly on a stop signal from their first moment"
