#!/usr/bin/env bash
# Outputs named by the user that are not files: a character device, a FIFO and the
# standard output are written to, never replaced. corvanta-headless's --wav and --report
# and `kebpack explode` go through a pipe and to a null device, as the user running the
# test and, when that is root, as the unprivileged user "nobody" too.
# Usage: output_devices.sh CORVANTA_HEADLESS KEBPACK WORK_DIR
set -u
headless=$(realpath "$1") kebpack=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
chmod 0777 "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'wait 1\nkey n\nwait 4\nkey Space\nwait 60\nkey Escape\n' > "$work/tour.txt"
head -c 20000 /dev/urandom | od -An -tx1 > "$work/input.txt"
"$kebpack" implode "$work/input.txt" "$work/input.blk" || fail "kebpack implode"
chmod -R a+rwX "$work"

# check USER NULL STDOUT STDERR: the outputs as USER ("self": the test's own), with NULL a
# character device and STDOUT and STDERR links to the standard output and error.
check() {
    local user=$1 null=$2 stdout=$3 stderr=$4 dir="$work/$1" as=()
    [ "$user" = self ] || as=(setpriv --reuid="$user" --regid=nogroup --clear-groups)
    mkdir -p "$dir"
    chmod 0777 "$dir"
    cd "$dir" || return
    # A regular file first: the WAV the pipe must match.
    "${as[@]}" "$headless" --script ../tour.txt --wav file.wav > /dev/null 2>&1 || fail "$user: --wav file.wav"

    "${as[@]}" "$headless" --script ../tour.txt --wav "$null" --report "$null" > /dev/null 2> err.txt
    status=$?
    [ "$status" = 0 ] || fail "$user: --wav and --report $null ended with $status: $(cat err.txt)"
    [ -c "$null" ] || fail "$user: $null is no longer a character device"
    [ "$(stat -c %s "$null")" = 0 ] || fail "$user: $null holds bytes"

    "${as[@]}" "$headless" --script ../tour.txt --report "$stdout" 2> err.txt | cat > piped.txt
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "$user: --report $stdout | cat ended with $status: $(cat err.txt)"
    tail -n 40 piped.txt | grep -q '"exit_status": 0,' || fail "$user: the report did not come through the pipe"
    [ -L "$stdout" ] || fail "$user: the link $stdout was replaced"

    "${as[@]}" "$headless" --script ../tour.txt --wav "$stderr" 2>&1 > /dev/null | cat > piped.wav
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "$user: --wav $stderr ended with $status: $(tail -c 300 piped.wav)"
    [ -L "$stderr" ] || fail "$user: the link $stderr was replaced"
    # Through the pipe: the same samples; the header's two sizes stay open (FFFFFFFF).
    if [ -f file.wav ] && [ -s piped.wav ]; then
        cmp -s <(tail -c +45 file.wav) <(tail -c +45 piped.wav) || fail "$user: the piped WAV's samples differ"
        [ "$(head -c 8 piped.wav | tail -c 4 | od -An -tx1 | tr -d ' ')" = ffffffff ] || fail "$user: the piped RIFF size"
        [ "$(head -c 44 piped.wav | tail -c 4 | od -An -tx1 | tr -d ' ')" = ffffffff ] || fail "$user: the piped data size"
        [ "$(head -c 4 piped.wav)" = RIFF ] || fail "$user: the piped WAV has no RIFF header"
    else
        fail "$user: no WAV came through the pipe"
    fi

    rm -f fifo
    mkfifo fifo
    chmod 0666 fifo
    timeout 30 cat fifo > from-fifo.txt &  # bounded: a FIFO replaced by a file has no writer
    reader=$!
    "${as[@]}" "$headless" --script ../tour.txt --report fifo > /dev/null 2> err.txt
    status=$?
    wait "$reader"
    [ "$status" = 0 ] || fail "$user: --report fifo ended with $status: $(cat err.txt)"
    [ -p fifo ] || fail "$user: the FIFO was replaced"
    grep -q '"exit_status": 0,' from-fifo.txt || fail "$user: the report did not come through the FIFO"

    "${as[@]}" "$kebpack" explode ../input.blk "$stdout" 2> err.txt | cat > exploded.txt
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "$user: kebpack explode to $stdout ended with $status: $(cat err.txt)"
    cmp -s exploded.txt ../input.txt || fail "$user: kebpack explode's bytes did not come through the pipe"
    "${as[@]}" "$kebpack" explode ../input.blk "$null" 2> err.txt || fail "$user: kebpack explode to $null: $(cat err.txt)"
    [ -c "$null" ] || fail "$user: kebpack explode replaced $null"
    leftovers=$(find . -maxdepth 1 -name '.*.??????' | wc -l)
    [ "$leftovers" = 0 ] || fail "$user: temporary files left: $(find . -maxdepth 1 -name '.*.??????')"
    cd "$work" || return
}

if [ "$(id -u)" = 0 ]; then
    # Root could replace /dev/null itself: a null device and a link to the standard
    # output of the test's own stand in for them.
    mknod "$work/null" c 1 3 && chmod 0666 "$work/null" || fail "mknod"
    ln -s /dev/stdout "$work/stdout"
    ln -s /dev/stderr "$work/stderr"
    check self "$work/null" "$work/stdout" "$work/stderr"
    if command -v setpriv > /dev/null && id nobody > /dev/null 2>&1 && getent group nogroup > /dev/null; then
        # The build tree may lie where nobody cannot reach (a home folder of mode 0700):
        # the unprivileged run works on copies of the programs and inputs in a folder of
        # its own that everyone can enter.
        shared=$(mktemp -d)
        trap 'rm -rf "$shared"' EXIT
        chmod 0755 "$shared"
        cp "$headless" "$kebpack" "$work/tour.txt" "$work/input.txt" "$work/input.blk" "$shared/"
        chmod -R a+rX "$shared"
        chmod 0777 "$shared"
        headless=$shared/$(basename "$headless") kebpack=$shared/$(basename "$kebpack") work=$shared
        if setpriv --reuid=nobody --regid=nogroup --clear-groups "$headless" --version > /dev/null 2>&1; then
            check nobody /dev/null /dev/stdout /dev/stderr
        else
            echo "SKIP: the user nobody cannot run the programs from $shared"
        fi
    else
        echo "SKIP: the unprivileged run needs setpriv, the user nobody and the group nogroup"
    fi
else
    check self /dev/null /dev/stdout /dev/stderr
    echo "SKIP: the run as root needs root"
fi
[ "$failures" = 0 ] && echo "every output written through"
exit $((failures > 0))
