#!/bin/bash
# Renders the magazine's music with the headless program: the start-up prompt answered,
# the start-up screen passed, ten minutes at the main menu, whose event pump starts the
# song again at its end. Then measures every looped note's pitch in that render against
# the pitch it belongs at (music_pitch: the render must be the player's mix, and every
# note within 10 cents).
#   issue_music_pitch.sh HEADLESS MUSIC_PITCH MODULE
set -euo pipefail
headless=$(realpath "$1")
pitch=$2
module=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script" <<'SCRIPT'
wait 1
key n
wait 3
key Space
wait 600
SCRIPT
# The run ends at its time limit, still at the menu: no key after the start, so no
# click of the speaker in the render.
status=0
(cd "$work" && "$headless" --script script --wav render.wav --max-time 610 >run.log 2>&1) || status=$?
if [ "$status" -ne 124 ] || [ ! -s "$work/render.wav" ]; then
  cat "$work/run.log" >&2
  echo "the headless run ended with status $status (expected the time limit, 124)" >&2
  exit 1
fi
"$pitch" "$module" "$work/render.wav"
