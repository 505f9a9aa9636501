#!/usr/bin/env bash
# The desktop program's cost in a window under Xvfb, and the headless program's memory
# over an hour with --wav. Prints one line per measure with its goal and whether it is
# met; the idle main menu twice, with its balls moving and switched off, with the
# shares of the main and the audio thread and the cost of waking alone beside it. It
# measures only; it never fails a build.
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
# Time on a CPU in nanoseconds (schedstat), of the whole process, its main thread and
# SDL's audio thread, then the wake-ups (context switches) of all threads.
times() {
    local t all=0 main=0 audio=0 ns
    for t in /proc/$pid/task/*; do
        ns=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) || continue
        all=$((all + ns))
        [ "${t##*/}" = "$pid" ] && main=$ns
        case $(cat "$t/comm" 2>/dev/null) in SDLAudio*) audio=$((audio + ns));; esac
    done
    echo "$all $main $audio $(cat /proc/$pid/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }')"
}
presents() { awk '$4 == 1' "$1" | wc -l; }
# sample SECONDS RETRACE_LOG: percent of a core of the process, of its main thread and of
# its audio thread, wake-ups a second and presents a second, over that time.
sample() {
    local a b p0 p1
    a=($(times)); p0=$(presents "$2"); sleep "$1"; b=($(times)); p1=$(presents "$2")
    for i in 0 1 2; do printf '%.2f\n' "$(echo "scale=4; 100 * (${b[i]} - ${a[i]}) / 1000000000 / $1" | bc)"; done
    echo "scale=0; (${b[3]} - ${a[3]}) / $1" | bc
    echo "scale=0; ($p1 - $p0) / $1" | bc
}
# The cost of waking alone: a process that only sleeps a frame at a time, 70 times a
# second, for SECONDS; prints its percent of a core.
wake_floor() {
    command -v perl >/dev/null || return
    perl -e 'select(undef, undef, undef, 1 / 70) for 1 .. 70 * ($ARGV[0] + 2)' "$1" &
    local p=$! a b
    sleep 1
    a=$(awk '{ print $1 }' /proc/$p/schedstat); sleep "$1"; b=$(awk '{ print $1 }' /proc/$p/schedstat)
    wait $p
    printf '%.2f\n' "$(echo "scale=4; 100 * ($b - $a) / 1000000000 / $1" | bc)"
}
floor=""

# idle_lines WHAT ALL MAIN AUDIO WAKEUPS PRESENTS: the idle main menu's lines.
idle_lines() {
    local what=$1 all=$2 main=$3 audio=$4 wakeups=$5 shown=$6 why
    why="not reachable with the music playing: the audio thread alone takes ${audio}% (a 10.7 ms buffer, ~94 wake-ups a second)${floor:+, and a process that does nothing but wake once a frame ${floor}%}"
    line "CPU, idle main menu, $what (20 s)" "${all}%" "<= 0.3%" "$(verdict "$all <= 0.3" "$why")"
    line "  of which the main thread" "${main}%" "-" "(the magazine, its presents and the window system)"
    line "  of which the audio thread" "${audio}%" "-" "(the music: timer interrupts and mixing)"
    line "  wake-ups a second, all threads" "$wakeups" "-" "(one a frame, the present's reply, the audio output's)"
    line "  presents a second" "$shown" "-" "(70 with the balls moving, 0 on a still screen)"
}

# measure_desktop PATH: the start-up screen and the idle main menu with that present path.
measure_desktop() {
    local dir=$work/$1 window startup idle still peak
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
    startup=($(sample 20 "$dir/retrace.log"))
    await '[ "$(awk -f "$phases" "$dir/retrace.log" | wc -l)" = 3 ]' 600
    xdotool key --window "$window" space
    sleep 15  # the colour phase ends, the menu fades in
    idle=($(sample 20 "$dir/retrace.log"))
    # The options (the fifth entry), K for the balls, back to the main menu.
    for key in Down Down Down Down Return; do xdotool key --window "$window" $key; sleep 0.5; done
    sleep 3
    xdotool key --window "$window" k
    sleep 1
    xdotool key --window "$window" Escape
    sleep 5
    still=($(sample 20 "$dir/retrace.log"))
    peak=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
    kill -TERM $pid
    wait $pid
    pid=""
    echo
    echo "The desktop program in its 960 x 720 window under Xvfb, $1 path:"
    line "CPU, animated start-up screen (20 s)" "${startup[0]}%" "<= 10%" "$(verdict "${startup[0]} <= 10")"
    idle_lines "balls on" "${idle[@]}"
    idle_lines "balls off (K)" "${still[@]}"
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
    floor=$(wake_floor 20)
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
