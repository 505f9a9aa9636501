#!/bin/bash
# Runs the music generator into an empty folder and checks that the module it
# writes is the committed one, byte for byte, and exactly 67,978 bytes long.
#   issue_music_current.sh GENERATOR ISSUE_DIR
set -euo pipefail
generator=$1
issue=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$generator" "$out"
written=$out/music/keb.snd
if [ ! -f "$written" ]; then
  echo "$generator did not write music/keb.snd" >&2
  exit 1
fi
size=$(stat -c %s "$written")
if [ "$size" -ne 67978 ]; then
  echo "music/keb.snd is $size bytes, not 67978" >&2
  exit 1
fi
if ! cmp -s "$written" "$issue/music/keb.snd"; then
  echo "music/keb.snd: the committed module differs from what the generator writes now; run $generator $issue" >&2
  exit 1
fi
