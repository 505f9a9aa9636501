#!/usr/bin/env bash
# The monkey: RUNS runs of the whole magazine in corvanta-headless (the sanitizer build),
# each reading EVENTS random input events (keys, pointer moves, clicks, presses; the
# mouse or the keyboard chosen at the prompt, sometimes without a sound card or a mouse
# driver) at random pauses, then Escape until the run has ended. Each run must end at
# its closing text with status 0 and nothing on standard error (no sanitizer report),
# leave nothing in its folder but the reviews it saved (no data file, no temporary), and
# every review it saved must hold exactly what the magazine saves for that page (the
# reference reviews of REVIEW_PAGES). Prints the figures: runs, events, reviews saved
# and checked, findings; exits 1 on a finding. Run N is the same every time (seed N).
# usage: tools/monkey.sh CORVANTA_HEADLESS REVIEW_PAGES [RUNS [EVENTS [WORK_DIR]]]
set -u
headless=$(realpath "$1")
review_pages=$(realpath "$2")
runs=${3:-10}
events=${4:-2000}
work=${5:-build/monkey}
rm -rf "$work"
mkdir -p "$work/reference"
work=$(realpath "$work")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

(cd "$work/reference" && "$review_pages") || { echo "monkey: the reference reviews could not be made"; exit 1; }

findings=0 saved=0 total_events=0 seconds=0
finding() { echo "monkey: run $run (seed $run): $*"; findings=$((findings + 1)); }

# script SEED EVENTS TIMES: a random script, the start-up prompt answered, the start-up
# screen passed, then the events, each after a pause of 0.02 to 0.6 virtual seconds;
# Escape (back, and at the main menu the end) comes seldom among them, and forty times
# at the end, after the mouse button is let go. Each event's virtual time goes to the
# file TIMES.
script() {
  awk -v seed="$1" -v events="$2" -v times="$3" 'BEGIN {
    srand(seed)
    n = split("Up Down Tab ShiftTab Enter Enter Enter PageUp PageDown Left Right E AltE Q AltQ Space KeypadPlus KeypadMinus + - s t k m n x 1", keys, " ")
    printf "wait 1\nkey %s\nwait 4\nkey Space\nwait 20\n", rand() < 0.5 ? "n" : "m"
    t = 25
    for (i = 0; i < events; ++i) {
      print t > times
      r = rand()
      if (r < 0.55) printf "key %s\n", keys[int(rand() * n) + 1]
      else if (r < 0.555) print "key Escape"
      else if (r < 0.75) printf "mouse %d %d\n", int(rand() * 320), int(rand() * 200)
      else if (r < 0.95) printf "click %d %d\n", int(rand() * 320), int(rand() * 200)
      else if (r < 0.975) print "press"
      else print "release"
      w = 0.02 + rand() * 0.58
      printf "wait %.2f\n", w
      t += sprintf("%.2f", w) + (r >= 0.75 && r < 0.95 ? 1 / 70 : 0)
    }
    print "release"  # a button held down goes on clicking whatever it is on
    for (i = 0; i < 40; ++i) print "key Escape\nwait 1"
  }'
}

for run in $(seq 1 "$runs"); do
  dir=$work/run-$run
  mkdir -p "$dir"
  cd "$dir" || exit 1
  script "$run" "$events" ../times-$run.txt >../script-$run.txt
  options=()
  [ $((run % 4)) = 3 ] && options+=(--no-sound-card)
  [ $((run % 5)) = 4 ] && options+=(--no-mouse)
  # Bounded: ten virtual minutes past the script's end a run that has not ended is a finding.
  limit=$(awk 'END { print int($1) + 640 }' ../times-$run.txt)
  "$headless" --script ../script-$run.txt --report ../report-$run.json --max-time "$limit" "${options[@]}" \
    >../stdout-$run.txt 2>../stderr-$run.txt
  status=$?
  # The events read: those before the run ended (Escape at the main menu or its Quit
  # button ends it early).
  ended=$(awk '/"virtual_seconds"/ { gsub(/[^0-9.]/, "", $2); print $2 }' ../report-$run.json 2>/dev/null)
  ended=${ended:-0}
  read_events=$(awk -v end="$ended" '$1 <= end { ++n } END { print n + 0 }' ../times-$run.txt)
  total_events=$((total_events + read_events))
  seconds=$(awk -v s="$seconds" -v e="$ended" 'BEGIN { print s + e }')
  [ $status = 0 ] || finding "status $status ${options[*]}"
  [ -s ../stderr-$run.txt ] && finding "standard error: $(head -c 300 ../stderr-$run.txt)"
  for f in $(ls -A); do
    case $f in
      *.rev)
        saved=$((saved + 1))
        if [ ! -f "$work/reference/$f" ]; then
          finding "saved $f, which names no review"
        elif ! cmp -s "$f" "$work/reference/$f"; then
          finding "saved $f unlike its page"
        fi
        ;;
      *) finding "left $f" ;;
    esac
  done
  cd "$work" || exit 1
done

echo "monkey: $runs runs, $total_events events read (of $events a run), $(printf '%.0f' "$seconds") virtual seconds, $saved reviews saved and checked against their pages, $findings findings"
[ $findings = 0 ]
