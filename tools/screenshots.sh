#!/bin/bash
# Screenshots of the picture screens: the start-up screen at several moments of its
# animation, the menu backdrop after its fade and each advert after its fade.
# Usage: tools/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?usage: screenshots.sh BUILD_DIR OUT_DIR}
out=${2:?usage: screenshots.sh BUILD_DIR OUT_DIR}
program="$(cd "$build" && pwd)/corvanta-headless"
[ -x "$program" ] || { echo "screenshots.sh: $program not built" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times are virtual seconds from power-on. The start-up screen: the red glow rises for
# about a second, the blue cycle runs to about 15 s, the red cycle to about 30 s, then the
# colour phase fades up, wipes in and keeps cycling until a key.
cat > "$work/script" <<'SCRIPT'
wait 0.6
shot startup-1-red-glow
wait 5.4
shot startup-2-blue-cycle
wait 4
shot startup-3-blue-cycle
wait 12
shot startup-4-red-cycle
wait 10
shot startup-5-colour-wipe
wait 8
shot startup-6-colour-cycle
wait 6
shot startup-7-colour-cycle
key Space
wait 12
shot menu-main
key Down
key Enter
wait 1
shot menu-adverts
key Enter
wait 2
shot advert-1
key Space
wait 2
key Down
key Enter
wait 2
shot advert-2
key Space
wait 2
key Down
key Down
key Enter
wait 2
shot advert-3
key Space
wait 2
key Down
key Down
key Down
key Enter
wait 2
shot advert-4
key Space
wait 2
key Escape
wait 1
key Enter
wait 1
shot menu-groups
key Enter
wait 1
shot menu-release-list
key Enter
wait 1
shot page-review
key PageDown
wait 1
shot page-review-2
key Escape
wait 1
key Escape
wait 1
key Escape
wait 1
key Down
key Down
key Enter
wait 1
shot menu-authors-notes
key Enter
wait 1
shot page-article
key Escape
wait 1
key Escape
wait 1
key Down
key Down
key Down
key Enter
wait 1
key Down
key Enter
wait 1
shot page-rankings-by-size
key PageDown
wait 1
shot page-rankings-by-size-2
key Escape
wait 1
key Down
key Down
key Enter
wait 1
shot page-rankings-by-score
key Escape
wait 1
key Escape
wait 1
key Up
key Enter
wait 1
shot options
key Escape
wait 1
key Escape
SCRIPT

(cd "$work" && "$program" --no-mouse --script "$work/script" --capture "$out" --max-time 300 > "$work/console.txt")
ls "$out"/*.png
