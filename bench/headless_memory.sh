#!/usr/bin/env bash
# The headless program's peak memory against the length of its input: the mouse button
# held at the main menu with sound on, which changes the speaker's tone some 140 times a
# virtual second, for about 1,000 changes and for about 1,000,000 (two virtual hours).
# Goal: the long run within 1 MB of the short one. Then the largest script the bounds
# allow (goal: under 100 MB). It measures only; it never fails.
# Usage: bench/headless_memory.sh BUILD_DIR
set -u
build=${1:-build/bench}
headless=$(realpath "$build/corvanta-headless" 2>/dev/null || echo "$build/corvanta-headless")
[ -x "$headless" ] || { echo "bench: $headless is missing: no headless memory figures"; exit 0; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing: no headless memory figures"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 0

# hold SECONDS: runs the program with the button held that long; sets kb and changes.
hold() {
    printf 'wait 0.5\nkey m\nwait 40\nkey Space\nwait 60\nmouse 160 100\npress\nwait %s\nrelease\n' "$1" > hold.script
    kb=$(/usr/bin/time -f %M "$headless" --script hold.script --report hold.json --max-time "$(echo "$1 + 110" | bc)" \
        2>&1 > /dev/null | tail -n 1)
    changes=$(sed -n 's/.*"speaker_changes": \([0-9]*\).*/\1/p' hold.json)
}
hold 60
rate=$(echo "scale=3; $changes / 60" | bc)
[ "${changes:-0}" -gt 0 ] || { echo "bench: the held button changed no tone: no headless memory figures"; exit 0; }
hold "$(echo "1000 / $rate" | bc)"
short_kb=$kb short_changes=$changes
hold "$(echo "1000000 / $rate" | bc)"
long_kb=$kb long_changes=$changes
echo
echo "The headless program, the mouse button held at the menu (peak resident memory):"
printf '  %-44s %8s KB\n' "$short_changes speaker changes" "$short_kb" "$long_changes speaker changes" "$long_kb"
growth=$((long_kb - short_kb))
verdict=$([ "$growth" -le 1024 ] && echo met || echo "NOT met")
printf '  %-44s %8s KB  (goal: <= 1024 KB: %s)\n' "growth" "$growth" "$verdict"

# The largest script the bounds allow (256 KiB of the longest type texts, some 260,000
# key events), and an endless one (/dev/zero, refused at its bound). Goal: under 100 MB.
python3 -c "
import sys
line = 'type ' + 'a' * 256 + '\\n'
sys.stdout.write('wait 1\\nkey n\\n' + line * (262144 // len(line) - 1))" > largest.script
largest_kb=$(/usr/bin/time -f %M "$headless" --script largest.script --max-time 5 2>&1 > /dev/null | tail -n 1)
endless_kb=$(/usr/bin/time -f %M "$headless" --script /dev/zero 2>&1 > /dev/null | tail -n 1)
echo
echo "The headless program's peak resident memory for the largest scripts:"
for row in "the largest script ($(stat -c %s largest.script) bytes):$largest_kb" "--script /dev/zero (refused):$endless_kb"; do
    kb=${row##*:}
    verdict=$([ "$kb" -lt 102400 ] && echo met || echo "NOT met")
    printf '  %-44s %8s KB  (goal: < 100 MB: %s)\n' "${row%:*}" "$kb" "$verdict"
done
exit 0
