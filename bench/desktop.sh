#!/usr/bin/env bash
# The desktop program's cost in a window under Xvfb, and the headless program's memory
# over an hour with --wav. Prints one line per measure with its goal and whether it is
# met. It measures only; it never fails a build.
# Usage: bench/desktop.sh BUILD_DIR
set -u
build=${1:-build/bench}
corvanta=$build/corvanta
headless=$build/corvanta-headless
phases=$(dirname "$(realpath "$0")")/../tests/scripts/retrace_phases.awk
line() { printf '  %-58s %14s   %-14s %s\n' "$1" "$2" "$3" "$4"; }
verdict() { [ "$(echo "$1" | bc)" = 1 ] && echo "goal met" || echo "goal NOT met${2:+ ($2)}"; }

work=$(mktemp -d)
pid="" xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
corvanta=$(realpath "$corvanta" 2>/dev/null || echo "$corvanta")
headless=$(realpath "$headless" 2>/dev/null || echo "$headless")
await() { for i in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done; return 1; }
hz=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' /proc/$pid/stat; }
switches() { cat /proc/$pid/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
sample() {  # sample SECONDS: percent of a core, then wake-ups a second, over that time
    local c0 s0 c1 s1
    c0=$(cpu); s0=$(switches); sleep "$1"; c1=$(cpu); s1=$(switches)
    echo "scale=2; 100 * ($c1 - $c0) / $hz / $1" | bc
    echo "scale=0; ($s1 - $s0) / $1" | bc
}

# measure_desktop PATH: the start-up screen and the idle main menu with that present path.
measure_desktop() {
    local dir=$work/$1 window startup idle peak
    mkdir -p "$dir"
    (cd "$dir" && exec env SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} CORVANTA_PRESENT=$1 CORVANTA_RETRACE_LOG=retrace.log \
        "$corvanta" >stdout.txt 2>stderr.txt) &
    pid=$!
    if ! await '[ -n "$(xdotool search --name Corvanta 2>/dev/null | head -n 1)" ]' 300 ||
        ! await 'grep -q "Use:" "$dir/stdout.txt"' 300; then
        echo "  ($1 path: the program did not start: $(head -c 200 "$dir/stderr.txt"))"
        kill $pid 2>/dev/null; pid=""
        return
    fi
    window=$(xdotool search --name Corvanta | head -n 1)
    xdotool key --window "$window" n
    sleep 1
    startup=($(sample 20))
    await '[ "$(awk -f "$phases" "$dir/retrace.log" | wc -l)" = 3 ]' 600
    xdotool key --window "$window" space
    sleep 15  # the colour phase ends, the menu fades in
    idle=($(sample 20))
    peak=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
    kill -TERM $pid
    wait $pid
    pid=""
    echo
    echo "The desktop program in its 960 x 720 window under Xvfb, $1 path:"
    line "CPU, animated start-up screen (20 s)" "${startup[0]}%" "<= 10%" "$(verdict "${startup[0]} <= 10")"
    line "CPU, idle main menu (20 s)" "${idle[0]}%" "<= 0.3%" "$(verdict "${idle[0]} <= 0.3" \
        "the audio thread alone, waking ~94 times a second for the music, takes ~0.3%; the main thread wakes once a frame")"
    line "wake-ups a second, idle main menu, all threads" "${idle[1]}" "-" "(one a frame, and the audio output's)"
    line "peak memory" "$((peak / 1024)) MB" "<= 30 MB" "$(verdict "$peak <= 30 * 1024")"
    while read -r phase retraces presents seconds; do
        rate=$(echo "scale=1; $presents / $seconds" | bc)
        line "presents a second, start-up $phase ($retraces retraces in $seconds s)" "$rate" "70" "$(verdict "$rate >= 69")"
    done < <(awk -f "$phases" "$dir/retrace.log")
}

if [ -x "$corvanta" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display.txt" >/dev/null 2>&1 &
    xvfb=$!
    for i in $(seq 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -n 1 "$work/display.txt")
    export XDG_RUNTIME_DIR=$work
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    printf '  %-58s %14s   %-14s %s\n' measure measured goal verdict
    # The path the program takes on a machine without a GPU, then the GPU-shaped one
    # (textures, an integer prescale target and a linear blit) on Mesa's software GL.
    measure_desktop surface
    measure_desktop renderer
else
    echo "  (the desktop program, Xvfb or xdotool is missing: no desktop figures)"
fi

if [ -x "$headless" ]; then
    printf 'wait 0.5\nkey n\nwait 40\nkey Space\n' > "$work/hour.script"
    start=$(date +%s.%N)
    kb=$(cd "$work" && /usr/bin/time -f %M "$headless" --script hour.script --wav hour.wav --max-time 3600 2>&1 >/dev/null | tail -n 1)
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    wav=$(stat -c %s "$work/hour.wav" 2>/dev/null || echo 0)
    rm -f "$work/hour.wav"
    echo
    echo "The headless program, one virtual hour with --wav ($((wav / 1048576)) MB of WAV in ${seconds%??????} s)"
    line "peak memory" "$((kb / 1024)) MB" "<= 20 MB" "$(verdict "$kb <= 20 * 1024")"
fi
exit 0
