#!/usr/bin/env bash
# The desktop program's cost in a window under Xvfb, and the headless program's memory
# over an hour with --wav. Prints one line per measure with its goal and whether it is
# met; the idle main menu three times (its balls moving; switched off with the music on;
# and with the sound off too), each as the median of three samples with their spread
# (the machine may be shared), with the shares of the main and the audio thread, and
# beside them the cost of waking alone, once a frame and as often as the audio output.
# CPU is each thread's time on a CPU (/proc's schedstat) over a fixed wall time. It
# measures only; it never fails a build.
# Usage: bench/desktop.sh BUILD_DIR
set -u
build=${1:-build/bench}
corvanta=$build/corvanta
headless=$build/corvanta-headless
phases=$(dirname "$(realpath "$0")")/../tests/scripts/retrace_phases.awk
line() { printf '  %-58s %14s   %-14s %s\n' "$1" "$2" "$3" "$4"; }
verdict() { [ "$(echo "$1" | bc)" = 1 ] && echo "goal met" || echo "goal NOT met${2:+ ($2)}"; }
no_goal() { echo "-"; }
judge=verdict  # no_goal for figures that have none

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
# The cost of waking alone: an SDL program that only sleeps, HZ times a second, for
# SECONDS (bench/wake_floor); prints its percent of a core.
wake_floor() {
    local program=$build/bench/wake_floor p a b
    [ -x "$program" ] || return
    "$program" "$1" $(($2 + 2)) &
    p=$!
    sleep 1
    a=$(awk '{ print $1 }' /proc/$p/schedstat); sleep "$2"; b=$(awk '{ print $1 }' /proc/$p/schedstat)
    wait $p
    printf '%.2f\n' "$(echo "scale=4; 100 * ($b - $a) / 1000000000 / $2" | bc)"
}
floor="" floor_audio="" floor_still=""
# samples SECONDS RETRACE_LOG: three samples of SECONDS each; the median of each figure
# of sample, then the lowest and the highest share of the whole process.
samples() {
    local runs=() i
    for i in 1 2 3; do runs+=("$(sample "$1" "$2" | tr '\n' ' ')"); done
    for i in 1 2 3 4 5; do printf '%s\n' "${runs[@]}" | awk -v f=$i '{ print $f }' | sort -g | sed -n 2p; done
    printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -g | sed -n '1p;3p'
}

# idle_lines WHAT GOAL WHY FLOOR ALL MAIN AUDIO WAKEUPS PRESENTS LOW HIGH: the idle main
# menu's lines. FLOOR is what waking alone, as often as that screen's threads must, costs
# on this machine (empty when unmeasured); a goal below it cannot be met here.
idle_lines() {
    local what=$1 goal=$2 why=$3 floor=$4
    shift 4
    local all=$1 main=$2 audio=$3 wakeups=$4 shown=$5 low=$6 high=$7
    [ -n "$floor" ] && [ "$(echo "$floor > $goal" | bc)" = 1 ] &&
        why="waking alone as often as this screen must costs ${floor}% here, above the goal${why:+; $why}"
    line "CPU, idle main menu, $what (3 x 10 s)" "${all}%" "<= $goal%" "$($judge "$all <= $goal" "$why")"
    line "  the median above; the lowest and the highest" "$low-$high%" "-" "(the machine is shared: the spread is its noise)"
    line "  of which the main thread" "${main}%" "-" "(the magazine, its presents and the window system)"
    line "  of which the audio thread" "${audio}%" "-" "(the music: timer interrupts and mixing; 0 while it rests)"
    [ -n "$floor" ] && line "  of the whole, waking alone as often costs" "${floor}%" "-" "(bench/wake_floor at the rates below: the machine's floor)" &&
        line "  above that floor: the program's own work" "$(echo "scale=2; x = $all - $floor; if (x < 0) x = 0; x" | bc | sed 's/^\./0./')%" "-" ""
    line "  wake-ups a second, all threads" "$wakeups" "-" "(of the main thread: 70 with the balls, about 10 at a still screen)"
    line "  presents a second" "$shown" "-" "(70 with the balls moving, 0 on a still screen)"
}

# measure_desktop PATH: the start-up screen and the idle main menu with that present path.
measure_desktop() {
    local dir=$work/$1 window startup idle still quiet peak held=""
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
    idle=($(samples 10 "$dir/retrace.log"))
    # The options (the fifth entry), K for the balls, back to the main menu; then S in
    # the options for the sound.
    options() {
        for key in Down Down Down Down Return; do xdotool key --window "$window" $key; sleep 0.5; done
        sleep 3
        xdotool key --window "$window" "$1"
        sleep 1
        xdotool key --window "$window" Escape
        sleep 5
    }
    options k
    still=($(samples 10 "$dir/retrace.log"))
    options s
    quiet=($(samples 10 "$dir/retrace.log"))
    peak=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
    # Escape ends the run; its closing text stays in the window until a key.
    xdotool key --window "$window" Escape
    if await 'grep -q "February 7th" "$dir/stdout.txt"' 100; then
        sleep 1
        local a b
        a=($(times)); sleep 5; b=($(times))
        held="$(echo "scale=0; (${b[3]} - ${a[3]}) / 5" | bc) $(printf '%.2f' "$(echo "scale=4; 100 * (${b[0]} - ${a[0]}) / 5000000000" | bc)")"
        xdotool key --window "$window" space 2>/dev/null  # (its release finds the window gone)
        await '! kill -0 $pid 2>/dev/null' 50
    fi
    kill -TERM $pid 2>/dev/null
    wait $pid
    pid=""
    echo
    # Under Xvfb the renderer path always draws with Mesa's software GL: the program takes
    # it by itself only where the GL renderer is a GPU, so its figures here show what
    # forcing it costs (llvmpipe's threads and memory), not a goal.
    judge=verdict
    if [ "$1" = renderer ]; then
        echo "The desktop program in its 960 x 720 window under Xvfb, renderer path forced"
        echo "  (Xvfb's GL is Mesa's software renderer, on which the program itself takes the surface path:"
        echo "  these figures are what forcing it costs here, with no goal)"
        judge=no_goal
    else
        echo "The desktop program in its 960 x 720 window under Xvfb, $1 path:"
    fi
    line "CPU, animated start-up screen (20 s)" "${startup[0]}%" "<= 10%" "$($judge "${startup[0]} <= 10")"
    # What the wakes of each screen cost alone: the balls' two a frame (the retrace and the
    # X server's answer to the present) and the audio output's ~94 a second; the music's
    # audio thread alone; a still screen's ten a second.
    local f_balls="" f_music="" f_quiet="$floor_still"
    [ -n "$floor" ] && [ -n "$floor_audio" ] && f_balls=$(echo "scale=2; 2 * $floor + $floor_audio" | bc | sed 's/^\./0./')
    [ -n "$floor_audio" ] && [ -n "$floor_still" ] && f_music=$(echo "scale=2; $floor_audio + $floor_still" | bc | sed 's/^\./0./')
    local audio_why="the audio thread wakes for each 10.7 ms buffer, ~94 times a second, which the sound's 20 ms latency needs"
    idle_lines "balls on" 2 "each frame wakes twice, for its retrace and for the X server's answer to its present; $audio_why" "$f_balls" "${idle[@]}"
    idle_lines "balls off, music" 0.6 "$audio_why" "$f_music" "${still[@]}"
    idle_lines "balls off, no sound" 0.3 "" "$f_quiet" "${quiet[@]}"
    [ -n "$floor" ] && line "  beside them: an SDL program that only wakes, 70 a second" "${floor}%" "-" "(once a frame: bench/wake_floor)"
    [ -n "$floor_audio" ] && line "  and one that only wakes 94 times a second" "${floor_audio}%" "-" "(as often as the audio output's buffer)"
    [ -n "$floor_still" ] && line "  and one that only wakes 10 times a second" "${floor_still}%" "-" "(as a still screen's sleeps)"
    if [ -n "$held" ]; then
        read -r held_wakeups held_cpu <<<"$held"
        line "the closing text held in the window: wake-ups a second" "$held_wakeups" "-" "(its wait sleeps until an event, looking up ten times a second)"
        line "  and its CPU (5 s)" "${held_cpu}%" "-" ""
    fi
    line "peak memory" "$((peak / 1024)) MB" "<= 30 MB" "$($judge "$peak <= 30 * 1024")"
    while read -r phase retraces presents seconds; do
        rate=$(echo "scale=1; $presents / $seconds" | bc)
        line "presents a second, start-up $phase ($retraces retraces in $seconds s)" "$rate" "70" "$($judge "$rate >= 69")"
    done < <(awk -f "$phases" "$dir/retrace.log")
    judge=verdict
}

if [ -x "$corvanta" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display.txt" >/dev/null 2>&1 &
    xvfb=$!
    for i in $(seq 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -n 1 "$work/display.txt")
    export XDG_RUNTIME_DIR=$work
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    floor=$(wake_floor 70 20)
    floor_audio=$(wake_floor 94 20)
    floor_still=$(wake_floor 10 20)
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
