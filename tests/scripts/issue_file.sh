#!/usr/bin/env bash
# Issue files: the issue the program carries, its built issue file and its sources folder
# open the same magazine (the same screens, sound, saved review and report); a damaged or
# hostile issue file is refused with one line and status 65 before anything is written.
set -euo pipefail
headless=$1 issue_file=$2 issue_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The start-up, the main menu, a review opened, saved with E, and the way back out.
cat >"$work/tour" <<'TOUR'
wait 1
key n
wait 4
key Space
wait 20
shot menu
key Enter
wait 2
key Enter
wait 2
key Enter
wait 3
shot review
key E
wait 2
key Escape
wait 2
key Escape
wait 2
key Escape
wait 2
key Escape
wait 8
TOUR
run() {  # NAME [OPTIONS...]
    local name=$1
    shift
    mkdir -p "$work/$name"
    (cd "$work/$name" && "$headless" --script ../tour --capture . --wav run.wav --report report.json \
        --max-time 120 "$@" >stdout.txt 2>stderr.txt) || fail "$name: status $? ($(cat "$work/$name/stderr.txt"))"
}
run carried
run file --issue "$issue_file"
run sources --issue "$issue_dir"
saved=$(cd "$work/carried" && ls ./*.rev)
[ -n "$saved" ] || fail "the tour saved no review"
for name in file sources; do
    for f in menu.png review.png run.wav report.json $saved; do
        cmp -s "$work/carried/$f" "$work/$name/$f" || fail "$name: $f differs from the carried issue's"
    done
done
echo "ok: the carried issue, its file and its sources show the same screens, sound, review and report"

# Damaged and hostile files: one line on standard error, status 65, nothing written.
python3 - "$issue_file" "$work" <<'PY'
import json, sys, zipfile
src, work = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
open(f"{work}/truncated.corvanta", 'wb').write(data[: len(data) // 2])
flipped = bytearray(data)
flipped[len(data) // 3] ^= 0x40
open(f"{work}/flipped.corvanta", 'wb').write(bytes(flipped))
open(f"{work}/text.corvanta", 'w').write("not an issue\n")
def rewrite(name, edit_manifest=None, drop=None, extra=None):
    with zipfile.ZipFile(src) as z, zipfile.ZipFile(f"{work}/{name}", 'w', zipfile.ZIP_STORED) as out:
        for info in z.infolist():
            body = z.read(info.filename)
            if info.filename == drop:
                continue
            if info.filename == 'issue.json' and edit_manifest:
                m = json.loads(body)
                edit_manifest(m)
                body = json.dumps(m).encode()
            out.writestr(info.filename, body)
        if extra:
            out.writestr(extra, b"x")
def long_tag(m): m['groups'][0]['tag'] = 'X' * 20
def big_block(m): m['blocks']['ReviewTextBlock']['unpackedSize'] = 36180
rewrite('long-tag.corvanta', long_tag)
rewrite('big-block.corvanta', big_block)
rewrite('no-module.corvanta', drop='ModuleBlockB.blk')
rewrite('stray.corvanta', extra='../../evil.txt')
rewrite('newline.corvanta', extra='two\nlines.bin')
PY
check() {  # FILE EXPECTED-WORDS
    local file=$1 words=$2 status=0
    mkdir -p "$work/bad" && rm -rf "$work/bad"/*
    (cd "$work/bad" && "$headless" --issue "../$file" --max-time 5 >stdout.txt 2>stderr.txt) || status=$?
    [ "$status" -eq 65 ] || fail "$file: status $status, not 65"
    [ "$(wc -l <"$work/bad/stderr.txt")" -eq 1 ] || fail "$file: not one line: $(cat "$work/bad/stderr.txt")"
    grep -q -- "$words" "$work/bad/stderr.txt" || fail "$file: no \"$words\" in: $(cat "$work/bad/stderr.txt")"
    [ -z "$(ls "$work/bad" | grep -v -e stdout.txt -e stderr.txt)" ] || fail "$file: the run wrote $(ls "$work/bad")"
    echo "ok: $file refused: $(cat "$work/bad/stderr.txt")"
}
check truncated.corvanta "ZIP"
check flipped.corvanta "damaged"
check text.corvanta "not an issue file"
check long-tag.corvanta "issue.json: groups\[0\].tag: 20 characters; at most 15"
check big-block.corvanta "ReviewTextBlock.blk\": does not decode"
check no-module.corvanta "ModuleBlockB.blk\": missing"
check stray.corvanta "not part of an issue"
check newline.corvanta "entry \"two?lines.bin\": not part of an issue"
check missing.corvanta "cannot read the issue file"
[ ! -e "$work/evil.txt" ] && [ ! -e "$work/../evil.txt" ] || fail "an entry's name reached the file system"
echo "9 refusals named in one line each"
