#!/usr/bin/env bash
# The desktop's audio under load: the release program under Xvfb with SDL's disk audio
# driver (which asks for each buffer at the pace a device would), every core kept busy
# by a spinning shell, the menu playing its music for SECONDS. Prints the buffer (the
# time from an interrupt's sample to the device, before the device's own latency) and
# the callbacks that came late enough for a device to run dry. Measures only.
# Usage: bench/desktop_audio.sh CORVANTA [SECONDS]   (default 60; 600 for ten minutes)
set -u
program=$1
seconds=${2:-60}
for tool in Xvfb xdotool; do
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

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null CORVANTA_AUDIO_REPORT="$work/report.txt" "$program" >stdout.txt 2>&1 &
pid=$!
for i in $(seq 300); do grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt && break; sleep 0.1; done
window=$(xdotool search --name 'Corvanta' 2>/dev/null | head -n 1)
[ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key n
sleep 14
xdotool key space
sleep "$seconds"
# A loaded machine may still show the start-up screen, which takes the first Escape.
for attempt in $(seq 10); do
    xdotool key Escape
    for i in $(seq 50); do kill -0 $pid 2>/dev/null || break 2; sleep 0.1; done
done
wait $pid 2>/dev/null
pid=""
[ -s report.txt ] || { echo "  (the desktop program wrote no audio report)"; exit 0; }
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
