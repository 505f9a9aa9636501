#!/usr/bin/env bash
# The desktop's audio under load: the release program under Xvfb with SDL's disk audio
# driver (which asks for each buffer at the pace a device would), every core kept busy
# by a spinning shell, the menu playing its music for SECONDS. Prints the buffer (the
# time from an interrupt's sample to the device, before the device's own latency) and
# the callbacks that came late enough for a device to run dry. Measures only.
# Usage: bench/desktop_audio.sh CORVANTA [SECONDS]   (default 60; 600 for ten minutes)
set -u
program=$(realpath "$1")  # run from a work folder of its own
seconds=${2:-60}
for tool in Xvfb xdotool xwd convert; do
    command -v $tool >/dev/null || { echo "  ($tool is missing: no desktop audio figures)"; exit 0; }
done
work=$(mktemp -d)
spinners=()
xvfb=""
pid=""
cleanup() {
    for s in "${spinners[@]}"; do kill "$s" 2>/dev/null; done
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 display.txt)
export XDG_RUNTIME_DIR="$work"

cores=$(nproc)
for i in $(seq "$cores"); do
    sh -c 'while :; do :; done' &
    spinners+=($!)
done

# Every step waits for what it needs, up to a deadline far beyond its usual time: all
# cores are busy, and the program's start-up is slower for it.
# await SECONDS CONDITION: true as soon as CONDITION (a command line) holds.
await() {
    local deadline=$((SECONDS + $1))
    until eval "$2"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}
give_up() { echo "  (no desktop audio figures: $*)"; exit 0; }
running() { kill -0 "$pid" 2>/dev/null; }
# The menu is up once its backdrop's marble (the only green on these screens) shows in
# the window's upper band; the start-up picture has none there.
menu_showing() {
    xwd -silent -id "$window" -out screen.xwd 2>/dev/null &&
        [ "$(convert screen.xwd -resize '320x240!' -crop 320x40+0+50 -channel G -separate -format '%[fx:mean > 0.01]' info: 2>/dev/null)" = 1 ]
}

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null CORVANTA_AUDIO_REPORT="$work/report.txt" "$program" >stdout.txt 2>&1 &
pid=$!
await 120 'grep -qs "Use:  \[M\]ouse \[N\]one" stdout.txt || ! running' && running || give_up "no start-up prompt"
window=$(xdotool search --name 'Corvanta' 2>/dev/null | head -n 1)
[ -n "$window" ] || give_up "no window"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key n
# The start-up screen takes a key only between its colour phases: Space again every 5 s
# until the menu shows (the screen swallows the extra ones, the menu ignores Space).
typed=0
menu_or_space() {
    menu_showing && return 0
    [ $((SECONDS - typed)) -ge 5 ] && { xdotool key space; typed=$SECONDS; }
    return 1
}
await 300 'menu_or_space || ! running' && running || give_up "the menu did not show"
sleep "$seconds"
# Escape quits from the main menu, and a key closes the window on the closing text; a
# program that does not end is stopped with SIGTERM, which writes the report as well.
xdotool key Escape
await 60 'grep -q "February 7th" stdout.txt || ! running'
await 60 '! running || { xdotool key space 2>/dev/null; false; }' || { kill -TERM $pid; await 60 '! running'; }
wait $pid 2>/dev/null
pid=""
[ -s report.txt ] || give_up "the desktop program wrote no audio report"
get() { awk -v k="$1" '$1 == k { print $2 }' report.txt; }
echo "Desktop audio, $(get seconds) s with all $cores cores busy (SDL disk driver at the device's pace):"
printf '  %-52s %s Hz, %s frames = %s ms\n' "device buffer (interrupt sample -> device)" "$(get rate)" "$(get buffer_frames)" "$(get buffer_ms)"
printf '  %-52s %s of %s\n' "late callbacks (gap > 1.5 buffers: an underrun)" "$(get late_callbacks)" "$(get callbacks)"
printf '  %-52s %s ms\n' "longest gap between callbacks" "$(get longest_gap_ms)"
printf '  %-52s %s ms\n' "longest callback (interrupts + synthesis)" "$(get longest_work_ms)"
# The disk driver waits whole milliseconds (10 for a 10.67 ms buffer), so it asks for
# audio a little faster than the wall clock; the interrupts follow the audio's time.
printf '  %-52s %s in %s s of audio (%.1f a second; 4,716 expected)\n' "timer interrupts run" "$(get interrupts)" \
    "$(get interrupt_audio_seconds)" "$(echo "$(get interrupts) / $(get interrupt_audio_seconds)" | bc -l)"
exit 0
