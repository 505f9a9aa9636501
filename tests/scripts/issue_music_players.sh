#!/bin/bash
# Loads the music module in libopenmpt and libxmp (their command-line players)
# and checks what they report: 4 channels, 31 samples, at least 5 minutes
# before the song repeats. Then renders it with libxmp as the magazine plays it,
# 4,716 Hz without interpolation, and checks the sound with sox: no clipped
# samples and no silence of 2 seconds or more.
#   issue_music_players.sh MODULE
set -euo pipefail
module=$1
for tool in openmpt123 xmp sox; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both players decide the format from the contents; give them a usual name.
cp "$module" "$work/keb.mod"
status=0
fail() { echo "$*" >&2; status=1; }

# field OUTPUT LABEL: the value after "LABEL" and its dots or blanks and ":".
field() { sed -n "s/^$2[. ]*: *//p" <<<"$1" | head -n1; }

info=$(openmpt123 --info "$work/keb.mod" 2>&1) || fail "openmpt123 cannot read the module: $info"
channels=$(field "$info" Channels)
samples=$(field "$info" Samples)
duration=$(field "$info" Duration)   # MM:SS.mmm or HH:MM:SS.mmm
seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%d", s }' <<<"$duration")
[ "$channels" = 4 ] || fail "openmpt123: $channels channels, not 4"
[ "$samples" = 31 ] || fail "openmpt123: $samples samples, not 31"
[ "${seconds:-0}" -ge 300 ] || fail "openmpt123: the song lasts $duration, less than 5 minutes"

info=$(xmp --load-only -v "$work/keb.mod" 2>&1) || fail "xmp cannot read the module: $info"
channels=$(field "$info" Channels | awk '{ print $1 }')
samples=$(field "$info" Samples)
duration=$(field "$info" Duration)   # e.g. "2min03s", perhaps with a note after it
seconds=$(sed -n 's/^\([0-9]*\)min\([0-9]*\)s.*/\1 \2/p' <<<"$duration" | awk '{ print $1 * 60 + $2 }')
[ "$channels" = 4 ] || fail "xmp: $channels channels, not 4"
[ "$samples" = 31 ] || fail "xmp: $samples samples, not 31"
[ "${seconds:-0}" -ge 300 ] || fail "xmp: the song lasts $duration, less than 5 minutes"

xmp -q -f 4716 -i nearest -m -o "$work/keb.wav" "$work/keb.mod" >/dev/null 2>&1 || fail "xmp cannot render the module"
if [ -s "$work/keb.wav" ]; then
  # Longest run of samples below 1% of full scale, and the samples at full scale.
  read -r quiet clipped < <(sox "$work/keb.wav" -t dat - | awk '
    /^;/ { next }
    { v = $2 < 0 ? -$2 : $2
      if (v < 0.01) { run++; if (run > longest) longest = run } else run = 0
      if (v >= 0.999) clipped++ }
    END { printf "%.2f %d\n", longest / 4716, clipped }')
  awk -v q="$quiet" 'BEGIN { exit !(q < 2) }' || fail "the rendered music is silent for $quiet seconds"
  [ "$clipped" -eq 0 ] || fail "the rendered music clips in $clipped samples"
fi
exit $status
