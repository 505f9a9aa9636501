#!/usr/bin/env bash
# The desktop program's cost in a window under Xvfb, and the headless program's memory
# over an hour with --wav. Prints one line per measure with its goal and whether it is
# met. The idle goals are ratios to a floor measured in the same run, beside the
# program, so that they hold on any machine: an SDL program that does only what that
# screen must (bench/screen_floor: the same wakes, the same audio device, the same
# presented area), measured as the program is (the program stopped meanwhile, SIGSTOP).
# The start-up screen against a whole-window present 70 times a second with the audio
# device open; the idle main menu three times (its balls moving, against presenting the
# area its frames change 70 times a second with the audio device open; switched off
# with the music on, against the audio device and a still screen's wakes; and with the
# sound off too, against the wakes alone), each as the median of three samples with
# their spread (the machine may be shared), with the shares of the main and the audio
# thread, the absolute figures beside the ratios, and what a wake costs on the machine.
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
pid="" xvfb="" wake_us=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
corvanta=$(realpath "$corvanta" 2>/dev/null || echo "$corvanta")
headless=$(realpath "$headless" 2>/dev/null || echo "$headless")
await() { for i in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done; return 1; }
# Time on a CPU in nanoseconds (schedstat), of the whole process (PROCESS, else $pid),
# its main thread and SDL's audio thread, then the wake-ups (context switches) of all
# threads.
times() {
    local p=${1:-$pid} t all=0 main=0 audio=0 ns
    for t in /proc/$p/task/*; do
        ns=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) || continue
        all=$((all + ns))
        [ "${t##*/}" = "$p" ] && main=$ns
        case $(cat "$t/comm" 2>/dev/null) in SDLAudio*) audio=$((audio + ns));; esac
    done
    echo "$all $main $audio $(cat /proc/$p/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }')"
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
# What a wake costs on this machine: bench/wake_floor waking 1,000 times a second for 5 s
# (an SDL_Delay each, as the program's short sleeps are); prints microseconds a wake.
wake_cost() {
    local program=$build/bench/wake_floor p a b
    [ -x "$program" ] || return
    "$program" 1000 7 &
    p=$!
    sleep 1
    a=$(awk '{ print $1 }' /proc/$p/schedstat); sleep 5; b=$(awk '{ print $1 }' /proc/$p/schedstat)
    wait $p
    printf '%.1f\n' "$(echo "scale=4; ($b - $a) / 1000 / 5000" | bc)"
}
# samples SECONDS RETRACE_LOG: three samples of SECONDS each; the median of each figure
# of sample, then the lowest and the highest share of the whole process.
samples() {
    local runs=() i
    for i in 1 2 3; do runs+=("$(sample "$1" "$2" | tr '\n' ' ')"); done
    for i in 1 2 3 4 5; do printf '%s\n' "${runs[@]}" | awk -v f=$i '{ print $f }' | sort -g | sed -n 2p; done
    printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -g | sed -n '1p;3p'
}
# floor COUNT SECONDS ARGUMENT...: bench/screen_floor with those arguments, sampled as the
# program is (COUNT samples of SECONDS each, after a second to settle): the median
# percent of a core, the median wake-ups a second, the lowest and the highest percent.
floor() {
    local count=$1 seconds=$2 program=$build/bench/screen_floor p a b i runs=()
    shift 2
    [ -x "$program" ] || return
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$program" $((count * seconds + 3)) "$@" >"$work/floor.err" 2>&1 &
    p=$!
    sleep 1.5
    for i in $(seq "$count"); do
        a=($(times $p)); sleep "$seconds"; b=($(times $p))
        if [ ${#a[@]} -lt 4 ] || [ ${#b[@]} -lt 4 ]; then
            echo "  (bench/screen_floor $* ended early: $(head -c 200 "$work/floor.err"))" >&2
            wait $p
            return
        fi
        runs+=("$(printf '%.2f' "$(echo "scale=4; 100 * (${b[0]} - ${a[0]}) / 1000000000 / $seconds" | bc)") $(echo "scale=0; (${b[3]} - ${a[3]}) / $seconds" | bc)")
    done
    wait $p
    printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -g | sed -n "$(((count + 1) / 2))p"
    printf '%s\n' "${runs[@]}" | awk '{ print $2 }' | sort -g | sed -n "$(((count + 1) / 2))p"
    printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -g | sed -n '1p;$p'
}
# The program's floor for its screen, measured while the program is stopped (SIGSTOP), so
# that the two never share the machine: floor's figures.
floor_beside() { kill -STOP $pid; floor "$@"; kill -CONT $pid; }
ratio() { echo "scale=2; x = $1 / $2; if (x < 1 && x > 0) print 0; x" | bc; }

# idle_lines WHAT GOAL FLOOR_WHAT "FLOOR" ALL MAIN AUDIO WAKEUPS PRESENTS LOW HIGH: a
# screen's lines: its ratio to its floor (FLOOR: floor's four figures in one word, empty
# when unmeasured) against GOAL, then the absolute figures.
idle_lines() {
    local what=$1 goal=$2 floor_what=$3 f_cpu f_wakes f_low f_high
    read -r f_cpu f_wakes f_low f_high <<<"$4"
    shift 4
    local all=$1 main=$2 audio=$3 wakeups=$4 shown=$5 low=$6 high=$7
    if [ -n "$f_cpu" ] && [ "$(echo "$f_cpu > 0" | bc)" = 1 ]; then
        local r=$(ratio "$all" "$f_cpu")
        line "CPU, $what: the program / its floor" "$r" "<= $goal" "$($judge "$r <= $goal")"
        line "  the program (the median of 3 x 10 s)" "${all}%" "-" "($low-$high%: the machine is shared, the spread is its noise)"
        line "  its floor" "${f_cpu}%" "-" "($floor_what; $f_low-$f_high%; $f_wakes wake-ups a second)"
    else
        line "CPU, $what (the median of 3 x 10 s)" "${all}%" "-" "($low-$high%; no floor here, no goal)"
    fi
    line "  of the program, the main thread" "${main}%" "-" "(the magazine, its presents and the window system)"
    line "  of the program, the audio thread" "${audio}%" "-" "(the music: timer interrupts and mixing; 0 while it rests)"
    line "  the program's wake-ups a second, all threads" "$wakeups" "-" "(of the main thread: 70 with the balls, about 10 at a still screen)"
    line "  the program's presents a second" "$shown" "-" "(70 with the balls moving, 0 on a still screen)"
}

# measure_desktop PATH: the start-up screen and the idle main menu with that present path.
# The surface path's figures have floors and goals; the renderer path's (forced, on
# Mesa's software GL under Xvfb) are shown with none.
measure_desktop() {
    local dir=$work/$1 window startup idle still quiet peak held="" floors=""
    local f_startup=() f_balls=() f_music=() f_quiet=() balls_area=""
    [ "$1" = surface ] && floors=1
    mkdir -p "$dir"
    # The start-up screen's floor first: the program's own start-up cannot wait.
    [ -n "$floors" ] && f_startup=($(floor 1 20 --audio --frames 70 --present whole))
    (cd "$dir" && exec env SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} CORVANTA_PRESENT=$1 CORVANTA_RETRACE_LOG=retrace.log \
        CORVANTA_PRESENT_LOG=presents.log "$corvanta" >stdout.txt 2>stderr.txt) &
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
    local before=$(wc -l <"$dir/presents.log")
    idle=($(samples 10 "$dir/retrace.log"))
    # The area the balls' frames present, on average: the floor presents as much, in as
    # many rectangles.
    balls_area=$(tail -n +$((before + 1)) "$dir/presents.log" | head -n 2000 |
        awk '{ p += $1; r += $2; n++ } END { if (n) printf "%d:%d\n", p / n, (r / n < 1 ? 1 : r / n + 0.5) }')
    [ -n "$floors" ] && [ -n "$balls_area" ] && f_balls=($(floor_beside 3 10 --audio --frames 70 --present "$balls_area"))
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
    [ -n "$floors" ] && f_music=($(floor_beside 3 10 --audio --idle-wakes 10))
    options s
    quiet=($(samples 10 "$dir/retrace.log"))
    [ -n "$floors" ] && f_quiet=($(floor_beside 3 10 --idle-wakes 10))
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
    # The start-up screen, one sample of 20 s, and its floor the same way.
    if [ -n "${f_startup[0]:-}" ] && [ "$(echo "${f_startup[0]} > 0" | bc)" = 1 ]; then
        local r=$(ratio "${startup[0]}" "${f_startup[0]}")
        line "CPU, start-up screen: the program / its floor" "$r" "<= 1.2" "$($judge "$r <= 1.2")"
        line "  the program (20 s)" "${startup[0]}%" "-" "(${startup[3]} wake-ups and ${startup[4]} presents a second)"
        line "  its floor (20 s)" "${f_startup[0]}%" "-" "(the whole window presented 70 times a second, the audio device open; ${f_startup[1]} wake-ups a second)"
    else
        line "CPU, start-up screen (20 s)" "${startup[0]}%" "-" "(no floor here, no goal)"
    fi
    idle_lines "main menu, balls on" 1.2 \
        "${balls_area%%:*} window pixels in ${balls_area##*:} rectangles presented 70 times a second, the audio device open" \
        "${f_balls[*]:-}" "${idle[@]}"
    idle_lines "balls off, music" 1.1 "the audio device open, and a still screen's 10 wakes a second" \
        "${f_music[*]:-}" "${still[@]}"
    idle_lines "balls off, no sound" 1.5 "a still screen's 10 wakes a second alone" \
        "${f_quiet[*]:-}" "${quiet[@]}"
    [ -n "$floors" ] && [ -n "$wake_us" ] &&
        line "a wake on this machine" "${wake_us} us" "-" "(bench/wake_floor: 1,000 SDL_Delay wakes a second for 5 s)"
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
    wake_us=$(wake_cost)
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
