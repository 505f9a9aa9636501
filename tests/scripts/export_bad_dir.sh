#!/usr/bin/env bash
# corvanta-headless --export DIR where DIR cannot take the export: a file, a link, a
# folder of other files, a place that cannot be written, a disk that fills up (alone and
# with an earlier export in the way), options that do not go with --export, and a stop
# by SIGTERM. Each ends
# with its own status (73; 64 for the options) and a message that names DIR, and leaves
# nothing: no staging folder, DIR as it was. The unwritable and full places are tmpfs
# mounts, made when the test may mount (as root); otherwise they are skipped.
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
if mount_tmpfs "$work/room-for-one" size=20m; then
    "$headless" --export "$work/room-for-one/site" > /dev/null 2>&1 || fail "the first export into room-for-one failed"
    refuse "the disk fills up over an earlier export" "$work/room-for-one/site" 73
    [ -f "$work/room-for-one/site/index.html" ] || fail "the earlier export is gone"
fi

[ $failures = 0 ] || echo "$failures failures"
[ $failures = 0 ]
