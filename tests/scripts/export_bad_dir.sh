#!/usr/bin/env bash
# corvanta-headless --export DIR where DIR cannot take the export: a file, a link, a
# folder of other files, an earlier export with the reader's files put in it or a file
# changed, an older export whose mark lists nothing, a place that cannot be written, a
# disk that fills up (alone and with an earlier export in the way), options that do not
# go with --export, and a stop by SIGTERM. Each ends
# with its own status (73; 64 for the options) and a message that names DIR, and leaves
# nothing: no staging folder, DIR as it was. The unwritable and full places are tmpfs
# mounts, made when the test may mount (as root); otherwise they are skipped. And the
# staging folders dead exports left beside DIR go with the next export (also after
# SIGKILLs spread over an export, with two exports at once), those of live ones and
# anything else stay.
# usage: export_bad_dir.sh CORVANTA_HEADLESS
set -u
headless=$(realpath "$1")
work=$(mktemp -d /tmp/corvanta-export-bad.XXXXXX)
mounts=()
cleanup() {
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What a folder holds, to see that a failed export left it as it was.
state() { (cd "$1" 2>/dev/null && find . -printf '%p %s %y\n' | sort && find . -type f -exec cksum {} + | sort) 2>/dev/null; }

# refuse NAME DIR STATUS [OPTIONS...]: the export into DIR (under its parent P) fails with
# STATUS, says why naming DIR, and P is left as it was.
refuse() {
    local name=$1 dir=$2 want=$3 parent before after status
    shift 3
    parent=$(dirname "$dir")
    before=$(state "$parent")
    "$headless" --export "$dir" "$@" > "$work/out.txt" 2> "$work/err.txt"
    status=$?
    after=$(state "$parent")
    [ "$status" = "$want" ] || fail "$name: status $status, not $want: $(cat "$work/err.txt")"
    if [ "$want" = 73 ]; then
        grep -qF -- "$dir" "$work/err.txt" || fail "$name: the message does not name $dir: $(cat "$work/err.txt")"
    else
        grep -q 'usage:' "$work/err.txt" || fail "$name: no usage: $(cat "$work/err.txt")"
    fi
    [ "$before" = "$after" ] || fail "$name: $parent changed: $(diff <(echo "$before") <(echo "$after") | head -n 6)"
    echo "ok: $name: $(head -n 1 "$work/err.txt")"
}

mkdir "$work/plain"
echo "a file of the reader's" > "$work/plain/file"
refuse "DIR is a file" "$work/plain/file" 73
mkdir "$work/plain/theirs" && echo "kept" > "$work/plain/theirs/notes.txt"
refuse "DIR holds other files" "$work/plain/theirs" 73
ln -s theirs "$work/plain/link"
refuse "DIR is a link" "$work/plain/link" 73
refuse "--export with --script" "$work/plain/new" 64 --script /dev/null
refuse "--site-url that is no web address" "$work/plain/new" 64 --site-url "file:///srv/www"
refuse "--site-url with a quote" "$work/plain/new" 64 --site-url 'https://example.org/"a'

# An earlier export that the reader has put files in, or changed, is refused naming the
# first such file by name, and keeps them; taken out again, the export replaces it.
"$headless" --export "$work/plain/ours" > /dev/null 2>&1 || fail "the export into plain/ours failed"
cp "$work/plain/ours/index.html" "$work/index.html"
while IFS='|' read -r name setup named; do
    (cd "$work/plain/ours" && eval "$setup")
    refuse "$name" "$work/plain/ours" 73
    grep -qF -- "$named" "$work/err.txt" || fail "$name: the message does not name $named: $(cat "$work/err.txt")"
done <<'CASES'
notes, .htaccess and scans/ put in|echo notes > ARCHIVE-NOTES.txt; echo 'Options -Indexes' > .htaccess; mkdir scans; echo scan > scans/page-1.png|holds .htaccess, which is not the export's
.htaccess taken out|rm .htaccess|holds ARCHIVE-NOTES.txt, which is not the export's
the notes taken out, scans/ left|rm ARCHIVE-NOTES.txt|holds scans, which is not the export's
a file in a folder of the export's|rm -r scans; echo mine > reviews/mine.txt|holds reviews/mine.txt, which
a link in place of a page|rm reviews/mine.txt; mv index.html ../index.saved; ln -s ../index.saved index.html|holds index.html, which
a page changed|rm index.html; mv ../index.saved index.html; echo '<!-- read -->' >> index.html|holds index.html, changed since
CASES
cp "$work/index.html" "$work/plain/ours/index.html"
"$headless" --export "$work/plain/ours" > /dev/null 2> "$work/err.txt" || fail "the export over plain/ours put right failed: $(cat "$work/err.txt")"
mkdir "$work/plain/older" && echo "Written by corvanta-headless --export; a later export replaces this folder." \
    > "$work/plain/older/.corvanta-export" && echo page > "$work/plain/older/index.html"
refuse "an older export whose mark lists no files" "$work/plain/older" 73
refuse "--with-web without its folder" "$work/plain/new" 73 --with-web "$work/plain/no-web"

# SIGTERM while the export is being written: status 143, and neither DIR nor a staging
# folder stays.
"$headless" --export "$work/plain/stopped" > /dev/null 2> "$work/err.txt" &
pid=$!
for _ in $(seq 1000); do compgen -G "$work/plain/.stopped.*" > /dev/null && break; sleep 0.005; done
kill -TERM $pid
wait $pid
status=$?
[ $status = 143 ] || fail "SIGTERM: status $status, not 143: $(cat "$work/err.txt")"
[ ! -e "$work/plain/stopped" ] && ! compgen -G "$work/plain/.stopped.*" > /dev/null ||
    fail "SIGTERM: the export left $(ls -A "$work/plain")"
echo "ok: SIGTERM: $(head -n 1 "$work/err.txt")"

# SIGKILL, which nothing can catch, leaves the staging folder; the next export removes it.
"$headless" --export "$work/plain/killed" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 1000); do compgen -G "$work/plain/.killed.*/music" > /dev/null && break; sleep 0.005; done
kill -KILL $pid
wait $pid 2>/dev/null
compgen -G "$work/plain/.killed.*" > /dev/null || fail "SIGKILL: no staging folder was left to sweep"
"$headless" --export "$work/plain/killed" > /dev/null 2> "$work/err.txt" || fail "the export after SIGKILL failed: $(cat "$work/err.txt")"
! compgen -G "$work/plain/.killed.*" > /dev/null || fail "the export after SIGKILL left $(ls -A "$work/plain")"
echo "ok: SIGKILL: the next export removed the staging folder"

# The staging folders beside DIR: a dead export's (its mark in it) goes, and so does an
# empty one; a live export's (locked), one without the mark, one of another name stay.
mkdir -p "$work/sweep"
(cd "$work/sweep" && mkdir .site.dead01 .site.empty1 .site.live01 .site.notes1 .site.abc .other.dead02 &&
    for d in .site.dead01 .site.live01 .other.dead02; do echo x > "$d/.corvanta-export"; echo page > "$d/index.html"; done &&
    echo notes > .site.notes1/notes.txt)
flock "$work/sweep/.site.live01" sleep 60 &
holder=$!
for _ in $(seq 100); do flock -n "$work/sweep/.site.live01" true || break; sleep 0.05; done
"$headless" --export "$work/sweep/site" > /dev/null 2> "$work/err.txt" || fail "the export into sweep/site failed: $(cat "$work/err.txt")"
left=$(cd "$work/sweep" && ls -A | tr '\n' ' ')
[ "$left" = ".other.dead02 .site.abc .site.live01 .site.notes1 site " ] || fail "the sweep left: $left"
kill $holder 2>/dev/null
wait $holder 2>/dev/null
echo "ok: the sweep: $left"

# SIGKILL at moments spread over the export leaves staging folders (and perhaps an
# earlier export swapped out); the next export removes them all, and only them: a
# reader's folder named like a staging folder but without the export's mark stays, and
# so does what two exports running at once hold.
mkdir -p "$work/killed" "$work/killed/.site.Reader" && echo "the reader's" > "$work/killed/.site.Reader/notes.txt"
for delay in 0.05 0.2 0.4 0.6 0.8 1.0 1.2; do
    "$headless" --export "$work/killed/site" > /dev/null 2>&1 &
    pid=$!
    sleep $delay
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
done
left=$(cd "$work/killed" && ls -A | grep -c '^\.site\.')
"$headless" --export "$work/killed/site" > /dev/null 2> "$work/err.txt" & a=$!
"$headless" --export "$work/killed/site" > /dev/null 2>> "$work/err.txt" & b=$!
wait $a; sa=$?
wait $b; sb=$?
[ $sa = 0 ] && [ $sb = 0 ] || fail "two exports after the kills: status $sa and $sb: $(cat "$work/err.txt")"
[ "$(cd "$work/killed" && ls -A | sort | tr '\n' ' ')" = ".site.Reader site " ] ||
    fail "the kills' staging folders were not all swept (or too much was): $(ls -A "$work/killed")"
[ "$(cat "$work/killed/.site.Reader/notes.txt")" = "the reader's" ] || fail "a reader's folder was touched"
[ -f "$work/killed/site/index.html" ] && [ -f "$work/killed/site/.corvanta-export" ] || fail "no export after the kills"
echo "ok: SIGKILLs: what they left swept ($((left - 1)) staging folders at the end), a reader's look-alike kept, two exports at once"

# mount_tmpfs DIR OPTIONS: a tmpfs at DIR, or false when this test may not mount.
mount_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o "$2" tmpfs "$1" 2>/dev/null || return 1
    mounts+=("$1")
}
if mount_tmpfs "$work/ro" ro,size=1m; then
    refuse "DIR's folder cannot be written" "$work/ro/site" 73
    refuse "DIR's parents cannot be made" "$work/ro/a/b/site" 73
else
    echo "SKIP: no read-only mount (not allowed to mount)"
fi
if mount_tmpfs "$work/small" size=2m; then
    refuse "the disk fills up" "$work/small/site" 73
    grep -q 'No space left' "$work/err.txt" || fail "the full disk's message does not say so: $(cat "$work/err.txt")"
fi
# A nearly full disk, at any amount of free space: the data files of the export's own run
# fill it at first, later the pages; always 73 with the file named and the reason.
for size in 4k 16k 64k 128k 13m; do
    if mount_tmpfs "$work/free-$size" size=$size; then
        refuse "$size free" "$work/free-$size/site" 73
        grep -Eq ': (cannot write )?[A-Za-z/_.]+\.[a-z]+: (the disk is full|No space left on device);' "$work/err.txt" ||
            fail "$size free: the message does not name the file and the full disk: $(cat "$work/err.txt")"
    fi
done
# A dead export's staging folder that cannot be removed (a mount in it, busy) stops the
# export with 73 naming it; nothing else beside DIR is touched.
mkdir -p "$work/stuck/.site.stuck1/scans" && echo x > "$work/stuck/.site.stuck1/.corvanta-export"
if mount_tmpfs "$work/stuck/.site.stuck1/scans" size=1m; then
    refuse "a dead staging folder that cannot be removed" "$work/stuck/site" 73
    grep -qF -- ".site.stuck1" "$work/err.txt" || fail "the message does not name the staging folder: $(cat "$work/err.txt")"
fi
if mount_tmpfs "$work/room-for-one" size=20m; then
    "$headless" --export "$work/room-for-one/site" > /dev/null 2>&1 || fail "the first export into room-for-one failed"
    refuse "the disk fills up over an earlier export" "$work/room-for-one/site" 73
    [ -f "$work/room-for-one/site/index.html" ] || fail "the earlier export is gone"
fi

[ $failures = 0 ] || echo "$failures failures"
[ $failures = 0 ]
