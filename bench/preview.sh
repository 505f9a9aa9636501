#!/usr/bin/env bash
# The live preview's edit-to-screen time: a review of a new issue (kebpack new) is edited
# while `kebpack watch` rebuilds its issue file, ten times; each time is from the save
# to the changed page, the median and the spread beside the goals (headless 0.5 s, the
# desktop and the browser 1 s). Headless: the edit is seen once a run opened at the review page
# (--issue FILE --open review=...) reports the edited line. Desktop, under Xvfb:
# `corvanta --issue FILE --watch` restarts at the page it showed, and the window is
# looked at (a screenshot every few milliseconds) until it shows the page the edit
# leads to. In the browser (bench/web_preview.mjs): the page opened at the review with
# &watch=1, until its screen text shows the edit (goal 1 s). Usage: bench/preview.sh
# BUILD_DIR. It measures; it never fails.
set -u
build=$(realpath "${1:-build/bench}")
kebpack=$build/tools/kebpack/kebpack headless=$build/corvanta-headless desktop=$build/corvanta
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
now() { date +%s.%N; }
median() { sort -n | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f s (%.3f..%.3f)", m, v[1], v[NR]}'; }

echo "Live preview: from a saved edit to the changed page, median of 10"
"$kebpack" new "$work/issue" >/dev/null || { echo "  kebpack new failed"; exit 0; }
review=$(ls "$work/issue/reviews/"*.txt | head -n 1)
"$kebpack" watch "$work/issue" "$work/issue.corvanta" >"$work/watch.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/issue.corvanta" ] && break; sleep 0.05; done
printf 'wait 3\n' >"$work/still"
# The first record's review page: its link is the saved review's name.
name=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['releases'][0]['gameName'])" \
    "$work/issue/releases.json")
page="review=$(printf '%s' "$name" | tr -c 'A-Za-z0-9\n' '_' | cut -c1-8)"

edit() {  # N: the review's first line becomes "EDIT N ..."
    sed -i "1s/.*/EDIT $1 OF THE REVIEW, SEEN AT ONCE/" "$review"
}
stamp() { stat -c %Y.%y "$work/issue.corvanta" 2>/dev/null; }

times=()
for n in $(seq 1 10); do
    before=$(stamp)
    t0=$(now)
    edit "$n"
    for _ in $(seq 1 400); do [ "$(stamp)" != "$before" ] && break; sleep 0.005; done
    (cd "$work" && "$headless" --issue issue.corvanta --open "$page" --script still --report r.json --max-time 5 \
        >/dev/null 2>&1)
    t1=$(now)
    grep -q "EDIT $n OF THE REVIEW" "$work/r.json" || echo "  (run $n: the headless page does not show the edit)"
    times+=("$(echo "$t1 - $t0" | bc)")
done
printf '  headless (watch, build, a run opened at the page): %s   goal <= 0.5 s\n' \
    "$(printf '%s\n' "${times[@]}" | median)"

if [ -x "$desktop" ] && command -v Xvfb >/dev/null && command -v import >/dev/null; then
    display=:$((60 + RANDOM % 200))
    Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    mkdir -p "$work/desk"
    (cd "$work/desk" && DISPLAY=$display SDL_AUDIODRIVER=dummy "$desktop" --issue ../issue.corvanta --watch \
        --open "$page" >/dev/null 2>"$work/desk/err.txt") &
    pids+=($!)
    sleep 4
    times=()
    for n in $(seq 11 20); do
        t0=$(now)
        edit "$n"
        shots=()
        for k in $(seq 1 60); do
            DISPLAY=$display import -window root "$work/shot-$k.png" 2>/dev/null
            shots+=("$(now) $work/shot-$k.png")
        done
        final=${shots[-1]#* }
        for s in "${shots[@]}"; do
            if compare -metric AE "${s#* }" "$final" null: >/dev/null 2>&1; then
                times+=("$(echo "${s%% *} - $t0" | bc)")
                break
            fi
        done
        rm -f "$work"/shot-*.png
    done
    printf '  desktop (watch, build, the run started again at the page): %s   goal <= 1 s\n' \
        "$(printf '%s\n' "${times[@]}" | median)"
else
    echo "  desktop: no corvanta, Xvfb or ImageMagick; not measured"
fi

# In the browser: the page with &watch=1 beside kebpack watch (bench/web_preview.mjs).
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$root/build/web/corvanta.wasm" ] && [ -d "$root/tests/web/node_modules/playwright-core" ] &&
    command -v chromium >/dev/null; then
    (cd "$root/tests/web" && node "$root/bench/web_preview.mjs" "$root/build/web" "$kebpack")
else
    echo "  browser: no build/web (make web), Chromium or tests/web's driver; not measured"
fi
exit 0
