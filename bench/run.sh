#!/usr/bin/env bash
# The benchmarks: the codec's, then the desktop program's and the headless capture's
# (bench/desktop.sh). The codec's: one archive of mixed data that Debian packages ship, packed by
# `kebpack zip --8k --literals` (method 6, 8 KB window, three trees). Prints our
# decoder's speed beside `unzip -p` and `7z x -so` on that archive, our packed sizes
# beside gzip -9 on the same files, and for the English texts (the short license
# texts together, each long text alone) whether they pack to at most 1.07 times
# gzip -9's size. It measures only; it never fails a build.
# Then the music player beside libxmp, the desktop audio under load for
# BENCH_AUDIO_SECONDS (default 60), the desktop program, the headless program's
# memory on a long input (bench/headless_memory.sh), and the browser build
# (bench/web.sh: its transfer, first picture and CPU in headless Chromium).
# Usage: bench/run.sh BUILD_DIR
set -u
build=${1:-build/bench}
kebpack=$build/tools/kebpack/kebpack
bench=$build/bench/codec_bench
work=$build/bench-corpus
for f in "$kebpack" "$bench"; do
    [ -x "$f" ] || { echo "bench: $f is missing; build with -DCORVANTA_BENCH=ON"; exit 0; }
done
rm -rf "$work"
mkdir -p "$work/files"

# The corpus: each entry a file that a package of `make deps` (or Debian's base) ships.
add() {  # add NAME SOURCE [gz]
    local name=$1 source=$2
    [ -f "$source" ] || { echo "  (missing: $source)"; return; }
    if [ "${3:-}" = gz ]; then zcat "$source" > "$work/files/$name"; else cp "$source" "$work/files/$name"; fi
    printf '  %-28s %s%s\n' "$name" "$source" "${3:+ (unpacked)}"
}
echo "Corpus (files from Debian packages):"
# Long English text: the X server's change log (xvfb), GLib's release notes
# (libglib2.0-0, which libsdl2-dev pulls in) and the C library's (libc6).
long_texts=(xvfb-changelog.txt glib-NEWS.txt glibc-NEWS.txt)
add xvfb-changelog.txt /usr/share/doc/xvfb/changelog.gz gz
add glib-NEWS.txt /usr/share/doc/libglib2.0-0/NEWS.gz gz
add glibc-NEWS.txt /usr/share/doc/libc6/NEWS.gz gz
for f in /usr/share/common-licenses/*; do
    [ -L "$f" ] && continue
    add "license-$(basename "$f").txt" "$f"
done
add libSDL2.so /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0
add libpng16.so /usr/lib/x86_64-linux-gnu/libpng16.so.16
add json.hpp /usr/include/nlohmann/json.hpp
for h in SDL_video.h SDL_events.h SDL_render.h SDL_audio.h SDL_hints.h SDL_opengl_glext.h SDL_egl.h; do
    add "SDL2-$h" "/usr/include/SDL2/$h"
done
add debian-logo.png /usr/share/pixmaps/debian-logo.png

files=("$work"/files/*)
corpus_bytes=$(cat "${files[@]}" | wc -c)
archive=$work/corpus.zip
start=$(date +%s.%N)
"$kebpack" zip --8k --literals "$archive" "${files[@]}" || { echo "bench: kebpack zip failed"; exit 0; }
pack_seconds=$(echo "$(date +%s.%N) - $start" | bc)
echo
echo "Archive: $archive, $(stat -c %s "$archive") bytes from $corpus_bytes in ${#files[@]} files (packed in ${pack_seconds%???????} s)"
[ "$corpus_bytes" -ge 8000000 ] || echo "  note: the corpus is under 8 MB on this system"

best_of() {  # best_of RUNS COMMAND...: the shortest wall time of RUNS runs, in seconds
    local runs=$1 best="" t s
    shift
    for _ in $(seq "$runs"); do
        s=$(date +%s.%N)
        "$@" > /dev/null 2>&1
        t=$(echo "$(date +%s.%N) - $s" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
rate() { echo "scale=1; $1 / $2 / 1000000" | bc; }

ours=$("$bench" "$archive" 5) || echo "bench: our decoder reported a CRC mismatch"
unpacked=$(echo "$ours" | awk '$1 == "unpacked_bytes" { print $2 }')
t_ours=$(echo "$ours" | awk '$1 == "seconds" { print $2 }')
t_ours_crc=$(echo "$ours" | awk '$1 == "seconds_with_crc" { print $2 }')

echo
echo "Decoding the archive ($unpacked bytes unpacked; best of several runs):"
printf '  %-44s %8.3f s  %7s MB/s\n' "ImplodeDecode (in memory)" "$t_ours" "$(rate "$unpacked" "$t_ours")"
printf '  %-44s %8.3f s  %7s MB/s\n' "ImplodeDecode + CRC-32 (in memory)" "$t_ours_crc" "$(rate "$unpacked" "$t_ours_crc")"
if command -v unzip >/dev/null; then
    t=$(best_of 3 sh -c "unzip -p '$archive' > /dev/null")
    printf '  %-44s %8.3f s  %7s MB/s\n' "unzip -p > /dev/null ($(unzip -v 2>/dev/null | head -1 | awk '{print $1, $2}'))" "$t" "$(rate "$unpacked" "$t")"
fi
if command -v 7z >/dev/null; then
    t=$(best_of 3 sh -c "7z x -so '$archive' > /dev/null")
    printf '  %-44s %8.3f s  %7s MB/s\n' "7z x -so > /dev/null" "$t" "$(rate "$unpacked" "$t")"
fi

# Whole processes against whole processes: kebpack explode writing its file, unzip -p and
# 7z x -so writing the same bytes to a file, on one 7.7 MB text (the corpus's English
# texts, repeated) packed once as a block and once as a one-entry archive.
text=$work/explode-text.txt
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/files/"*.txt; done | head -c 7700000 > "$text"
"$kebpack" implode --8k --literals "$text" "$work/explode-text.blk" 2>/dev/null
"$kebpack" zip --8k --literals "$work/explode-text.zip" "$text"
best_ms() {  # best_ms COMMAND: the shortest wall time of 7 runs, in milliseconds
    local t
    t=$(best_of 7 sh -c "$1")
    echo "scale=1; $t * 1000 / 1" | bc
}
t_explode=$(best_ms "'$kebpack' explode '$work/explode-text.blk' '$work/explode-out.txt'")
cmp -s "$text" "$work/explode-out.txt" || echo "bench: kebpack explode did not give the text back"
echo
echo "Unpacking $(( $(stat -c %s "$text") / 1000 )) KB of text, whole processes writing a file (best of 7):"
printf '  %-44s %8s ms\n' "kebpack explode BLOCK OUT" "$t_explode"
for tool in "unzip -p" "7z x -so"; do
    command -v "${tool%% *}" >/dev/null || continue
    t=$(best_ms "$tool '$work/explode-text.zip' 2>/dev/null > '$work/explode-out.txt'")
    ratio=$(echo "scale=2; $t / $t_explode" | bc)
    met="goal NOT met (one decoding pass straight into the file; the rest is the decoder's speed)"
    [ "$(echo "$ratio >= 1.5" | bc)" = 1 ] && met="goal met"
    printf '  %-44s %8s ms   explode %5s x faster (goal: >= 1.5 x): %s\n' "$tool ARCHIVE > OUT" "$t" "$ratio" "$met"
done

echo
echo "Packed sizes, 8 KB window and three trees, beside gzip -9 (deflate data: gzip's"
echo "output less its 18 header and trailer bytes; ours: the stream less the flags word):"
printf '  %-28s %10s %10s %10s %7s\n' file bytes implode "gzip -9" ratio
sum_i=0; sum_g=0; lic_i=0; lic_g=0; lic_n=0
declare -A text_i text_g text_size
while read -r tag name size packed; do
    [ "$tag" = entry ] || continue
    g=$(( $(gzip -9 -n -c "$work/files/$name" | wc -c) - 18 ))
    printf '  %-28s %10d %10d %10d %7s\n' "$name" "$size" "$packed" "$g" "$(echo "scale=3; $packed / $g" | bc)"
    sum_i=$((sum_i + packed)); sum_g=$((sum_g + g))
    case $name in license-*) lic_i=$((lic_i + packed)); lic_g=$((lic_g + g)); lic_n=$((lic_n + 1));; esac
    text_i[$name]=$packed; text_g[$name]=$g; text_size[$name]=$size
done <<< "$ours"
printf '  %-28s %10s %10d %10d %7s\n' "all files" "" "$sum_i" "$sum_g" "$(echo "scale=3; $sum_i / $sum_g" | bc)"

# The goal: English text packed to no more than 1.07 times gzip -9's size.
verdict() {  # verdict LABEL IMPLODE GZIP
    local met="goal NOT met"
    [ $(( $2 * 100 )) -le $(( $3 * 107 )) ] && met="goal met"
    printf '  %-52s %6s x gzip -9: %s\n' "$1" "$(echo "scale=3; $2 / $3" | bc)" "$met"
}
echo
echo "English text, 8 KB window and three trees (goal: at most 1.07 x gzip -9):"
[ "$lic_g" -gt 0 ] && verdict "license texts, base-files ($lic_n files, each <= 35 KB)" "$lic_i" "$lic_g"
for name in "${long_texts[@]}"; do
    [ -n "${text_g[$name]:-}" ] || continue
    verdict "$name ($(( text_size[$name] / 1024 )) KB)" "${text_i[$name]}" "${text_g[$name]}"
done

# The music: the player beside libxmp, and the desktop's audio under load.
echo
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -x "$build/bench/player_bench" ]; then
    "$build/bench/player_bench" "$root/issue/music/keb.snd" 5 || echo "bench: player_bench failed"
fi
echo
if [ -x "$build/corvanta" ]; then
    "$root/bench/desktop_audio.sh" "$build/corvanta" "${BENCH_AUDIO_SECONDS:-60}"
fi

# The desktop program and the headless capture.
"$(dirname "$0")/desktop.sh" "$build"

# The headless program's memory on a long input.
"$(dirname "$0")/headless_memory.sh" "$build"

# The live preview: edit to screen, headless and on the desktop.
"$(dirname "$0")/preview.sh" "$build"

# The browser build (make web), in headless Chromium.
"$(dirname "$0")/web.sh" "$build/corvanta-headless"
exit 0
