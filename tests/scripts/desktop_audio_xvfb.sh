#!/usr/bin/env bash
# The desktop program's sound under a virtual X server, with SDL's disk audio driver
# writing what the device would play to a file: music while the menu shows, silence
# while the sound is switched off in the options (after a second of it the output rests,
# the timer routine running on), faded to silence when the program ends. Each step
# types its keys and then checks the audio written since the step began; add a step
# with one more `step` line.
# usage: desktop_audio_xvfb.sh CORVANTA
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
pid=""

. "$here/xvfb_start.sh"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat stdout.txt; echo "--- stderr"; cat stderr.txt; exit 1; }

# The device's output: 32-bit float mono samples; its rate is in the audio report.
audio=$work/audio.raw
bytes() { stat -c %s "$audio" 2>/dev/null || echo 0; }
# level FROM TO: the RMS of the audio between two byte offsets, above 100 Hz (the card's
# DC level drifts as the volume falls; that is not music).
level() {
    local from=$1 to=$2
    tail -c +"$((from + 1))" "$audio" | head -c "$((to - from))" >segment.raw
    sox -t raw -r 48000 -e floating-point -b 32 -c 1 segment.raw -n highpass 100 stat 2>&1 |
        awk '/RMS +amplitude/ { print $3 }'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" CORVANTA_AUDIO_REPORT="$work/report.txt" \
    "$program" >stdout.txt 2>stderr.txt &
pid=$!
window=""
for i in $(seq 300); do
    window=$(xdotool search --name 'Corvanta' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
for i in $(seq 300); do grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt && break; sleep 0.1; done
grep -q "Soundblaster detected." stdout.txt || fail "no sound card with the disk audio driver"
xdotool windowfocus --sync "$window" 2>/dev/null

# step NAME KEYS SECONDS CHECK: type KEYS, let SECONDS pass, then CHECK (music or silent)
# on the audio written in the last two seconds of the step.
step() {
    local name=$1 keys=$2 seconds=$3 check=$4 from to rms
    # shellcheck disable=SC2086
      [ -n "$keys" ] && xdotool key --delay 100 $keys
    sleep "$seconds"
    to=$(bytes)
    from=$((to - 2 * 48000 * 4))
    [ "$from" -gt 0 ] || fail "$name: no audio was written"
    rms=$(level "$from" "$to")
    case $check in
        music) above "$rms" 0.02 || fail "$name: the audio is not music (RMS $rms)";;
        silent) above 0.002 "$rms" || fail "$name: the audio is not silent (RMS $rms)";;
    esac
    echo "  $name: RMS $rms ($check)"
}

# The menu is showing once its backdrop's marble (the only green on these screens) is
# in the window's upper band; the start-up picture has none there.
menu_showing() {
    xwd -silent -id "$window" -out screen.xwd 2>/dev/null || return 1
    local green
    green=$(convert screen.xwd -resize '320x240!' -crop 320x40+0+50 -channel G -separate -format '%[fx:mean]' info:)
    above "$green" 0.01
}
# A key is taken only between the start-up screen's phases, so it is typed again while
# the screen has not gone (the screen consumes the extra keys, the menu ignores Space).
wait_for_menu() {
    for i in $(seq 120); do
        menu_showing && return 0
        [ $((i % 40)) -eq 1 ] && xdotool key space
        sleep 0.5
    done
    fail "the menu did not appear"
}

step "start-up screen" "n" 6 music
wait_for_menu
step "the menu" "" 3 music
# The options (Up wraps to the last entry of the main menu): S switches the sound off,
# and the music plays on at volume 0: the output falls silent and, after a second of
# silence, rests (the device is closed, its file stops growing) while the timer routine
# runs on. S again brings the music back at full volume (the device opened again starts
# its file anew).
xdotool key --delay 100 Up Return s
sleep 3
end=$(bytes)
[ "$end" -gt $((48000 * 4)) ] || fail "sound off: no audio was written"
rms=$(level $((end - 48000 * 4 / 2)) "$end")
above 0.002 "$rms" || fail "sound off: the audio before the rest is not silent (RMS $rms)"
sleep 1
[ "$(bytes)" = "$end" ] || fail "sound off: the output did not rest ($end bytes, then $(bytes))"
echo "  sound off: silent (RMS $rms), then the output rests"
step "sound on again" "s" 3 music
xdotool key Escape
sleep 1

# The end: Escape fades picture and music out together (about 0.4 s, the volume falling
# with the picture) and the program ends as the picture is black: the audio falls from
# the menu's level through the fade to under a tenth of it in its last 50 ms.
before=$(bytes)
xdotool key Escape
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; grep -q "February 7th" stdout.txt && xdotool key space 2>/dev/null; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the program did not end after Escape"
wait $pid
status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status"
end=$(bytes)
[ "$end" -gt "$before" ] || fail "no audio during the fade"
ms() { echo $(( $1 * 48 * 4 )); }
menu_rms=$(level $((before - $(ms 1000))) "$before")
fading_rms=$(level $((end - $(ms 300))) $((end - $(ms 200))))
tail_rms=$(level $((end - $(ms 50))) "$end")
above "$menu_rms" 0.02 || fail "no music before the fade (RMS $menu_rms)"
above "$menu_rms" "$fading_rms" && above "$fading_rms" "$tail_rms" || fail "the music did not fade: RMS $menu_rms, $fading_rms, $tail_rms"
above "$(echo "$menu_rms / 10" | bc -l)" "$tail_rms" || fail "the music did not fade to silence (last 50 ms: RMS $tail_rms)"
echo "  the fade: RMS $menu_rms before Escape, $fading_rms 0.3 s before the end, $tail_rms in the last 50 ms"
grep -q "^late_callbacks 0$" report.txt || echo "  note: $(grep late_callbacks report.txt) (a loaded machine)"
# While the output rested with the sound off, the timer routine ran on time: the
# longest rest with interrupts rendered its samples and ran its interrupts at the wall
# clock's pace, within a tenth (machine time trails the wall by up to a tenth of a
# second at a still screen).
read -r rest_seconds rest_samples rest_interrupts < <(awk '$1 == "rest" && $4 > 0 && $2 > best { best = $2; line = $2 " " $3 " " $4 } END { print line }' report.txt)
[ -n "${rest_seconds:-}" ] || fail "no rest with the timer routine running in the audio report: $(grep '^rest' report.txt)"
rate=$(awk '$1 == "rate" { print $2 }' report.txt)
near() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > 0.9 * b && a < 1.1 * b) }'; }
near "$rest_samples" "$(echo "$rest_seconds * $rate" | bc -l)" || fail "the rest of $rest_seconds s rendered $rest_samples samples at $rate a second"
near "$rest_interrupts" "$(echo "$rest_seconds * 4716" | bc -l)" || fail "the rest of $rest_seconds s ran $rest_interrupts timer interrupts"
echo "  the rest: $rest_seconds s, $rest_samples samples and $rest_interrupts timer interrupts rendered meanwhile"

# Without an audio device: one line of our own on standard error, none of the audio
# libraries', and the magazine runs without its sound card. The output files are emptied
# before the start, so that the wait below cannot read the first run's prompt.
: >stdout.txt; : >stderr.txt
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=/nonexistent "$program" >stdout.txt 2>stderr.txt &
pid=$!
wait_for "$LIMIT" grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt || fail "no start-up prompt without an audio device"
kill -TERM $pid
wait $pid
status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q "Soundblaster not detected." stdout.txt || fail "a sound card without an audio device"
[ "$(cat stderr.txt)" = "corvanta: no audio output found; the magazine runs without a sound card" ] ||
    fail "without an audio device standard error is not the one line"
echo "desktop audio: music at the start-up screen and the menu, silent after S in the options, faded out at the exit; one line without a device"
