#!/usr/bin/env bash
# `kebpack zip` against Info-ZIP unzip and 7-Zip: for each of the four formats, both
# tools test the archive without an error or a warning and extract every file byte for
# byte. Usage: codec_interop.sh KEBPACK WORK_DIR [ISSUE_DIR]
set -eu

kebpack=$1
work=$2
issue=${3:-}

for tool in unzip 7z cmp; do
    command -v "$tool" >/dev/null || { echo "codec_interop: $tool is not installed (make deps)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/corpus"
corpus=$work/corpus

# A text of more than 1 MB that Debian ships: the X server's change log (xvfb).
text_source=""
for f in /usr/share/doc/xvfb/changelog.gz /usr/share/doc/xserver-common/changelog.gz \
         /usr/share/doc/linux-libc-dev/changelog.Debian.gz; do
    if [ -f "$f" ] && [ "$(zcat "$f" | head -c 1300000 | wc -c)" -ge 1300000 ]; then text_source=$f; break; fi
done
[ -n "$text_source" ] || { echo "codec_interop: no change log of 1.3 MB found (xvfb is in make deps)"; exit 1; }
zcat "$text_source" | head -c 1300000 > "$corpus/changelog.txt"
echo "text: the first 1,300,000 bytes of $text_source"

head -c 100000 /dev/urandom > "$corpus/random.bin"
head -c 100000 /dev/zero > "$corpus/zeros.bin"
printf 'x' > "$corpus/one.bin"
: > "$corpus/empty.bin"
# Literals only with a short code for 'e', ending in 'e': with three trees the final
# literal would start inside the last byte unless the encoder prevents it.
for pairs in 100 101 102 103 104 105 106 107; do
    awk -v n=$pairs 'BEGIN { for (i = 0; i < n; i++) printf "e%c%c", 65 + int(i / 16), 97 + i % 16; printf "e" }' \
        > "$corpus/ending$pairs.txt"
done

# The issue's files: the resources `kebpack build` packs, unpacked again by explode,
# and its plain resources; or, when the issue does not build yet, its source files.
if [ -n "$issue" ] && [ -d "$issue" ]; then
    if "$kebpack" build "$issue" "$work/built" >"$work/build.log" 2>&1; then
        for blk in "$work"/built/*.blk; do
            [ -e "$blk" ] || continue
            "$kebpack" explode "$blk" "$corpus/$(basename "$blk" .blk).dat"
        done
        for bin in "$work"/built/*.bin; do
            [ -e "$bin" ] && cp "$bin" "$corpus/"
        done
    else
        echo "note: kebpack build failed (see $work/build.log); using the issue's source files"
        find "$issue" -type f \( -name '*.png' -o -name '*.snd' -o -name '*.txt' -o -name '*.json' \) \
            -exec cp {} "$corpus/" \;
    fi
fi

files=("$corpus"/*)
echo "corpus: ${#files[@]} files, $(cat "${files[@]}" | wc -c) bytes"

# The tools read the archive by its name in the work folder: their logs are searched for
# "warning" and "error", which the folder's path may hold.
in_work() { (cd "$work" && "$@"); }

status=0
for options in "" "--8k" "--literals" "--8k --literals"; do
    name=${options:-default}
    name=${name//--/}
    name=${name// /-}
    zip=$work/$name.zip
    # shellcheck disable=SC2086
    "$kebpack" zip $options "$zip" "${files[@]}"

    if ! in_work unzip -l "$name.zip" >"$work/$name.unzip-l.log" 2>&1 || ! grep -q "${#files[@]} files" "$work/$name.unzip-l.log"; then
        echo "FAIL [$name] unzip -l:"; cat "$work/$name.unzip-l.log"; status=1
    fi
    if ! in_work 7z l "$name.zip" >"$work/$name.7z-l.log" 2>&1 || grep -qiE 'warning|error' "$work/$name.7z-l.log"; then
        echo "FAIL [$name] 7z l:"; cat "$work/$name.7z-l.log"; status=1
    fi
    if ! in_work unzip -t "$name.zip" >"$work/$name.unzip-t.log" 2>&1 || grep -qi 'warning' "$work/$name.unzip-t.log"; then
        echo "FAIL [$name] unzip -t:"; cat "$work/$name.unzip-t.log"; status=1
    fi
    if ! in_work 7z t "$name.zip" >"$work/$name.7z-t.log" 2>&1 || grep -qiE 'warning|error' "$work/$name.7z-t.log"; then
        echo "FAIL [$name] 7z t:"; cat "$work/$name.7z-t.log"; status=1
    fi
    unzip -q -o "$zip" -d "$work/$name.unzip" >"$work/$name.unzip-x.log" 2>&1 || { echo "FAIL [$name] unzip extract"; status=1; }
    7z x -y -o"$work/$name.7z" "$zip" >"$work/$name.7z-x.log" 2>&1 || { echo "FAIL [$name] 7z extract"; status=1; }
    for f in "${files[@]}"; do
        base=$(basename "$f")
        cmp -s "$f" "$work/$name.unzip/$base" || { echo "FAIL [$name] unzip gave a different $base"; status=1; }
        cmp -s "$f" "$work/$name.7z/$base" || { echo "FAIL [$name] 7z gave a different $base"; status=1; }
    done
    echo "[$name] $(stat -c %s "$zip") bytes: listed, tested and extracted by unzip and 7z"
done

if [ $status -eq 0 ]; then
    rm -rf "$work"
    echo "codec interop: all four formats pass unzip and 7z"
fi
exit $status
