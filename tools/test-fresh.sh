#!/usr/bin/env bash
# The README's two commands on a fresh Debian 12, as a new user meets them: a minbase root
# made with debootstrap from this machine's mirror and package set-up, with only make, git
# and ca-certificates added; the checkout cloned into it; make run's set-up, with the
# window under an X server for a few seconds; then make test. Each step's time and the
# root's installed size are printed; the mounts are undone whatever happens.
#
# usage: tools/test-fresh.sh        (as root; FRESH_KEEP=1 keeps the root for a look,
#                                    FRESH_DIR=... chooses where it is made)
set -euo pipefail

src=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
[ "$(id -u)" = 0 ] || { echo "test-fresh: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

# The host's own tools for this: debootstrap, and an X server for the window.
"$src/tools/install-packages.sh" debootstrap xvfb x11-utils

root=$(mktemp -d "${FRESH_DIR:-/var/tmp}/corvanta-fresh.XXXXXX")
# mktemp makes it 0700; the root's / is 0755 as on an installed system, or the tests that
# read files as an unprivileged user (LinkChecker, run as root, reads as nobody) cannot.
chmod 0755 "$root"
xvfb_pid=
mounts=()

# Processes started inside the root, then the mounts, then the root itself.
cleanup() {
  local status=$?
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  if [ "${FRESH_KEEP:-0}" = 1 ]; then
    echo "test-fresh: the root stays in $root"
  elif ! findmnt -rn -o TARGET | grep -q "^$root"; then
    rm -rf "$root"
  else
    echo "test-fresh: $root still has mounts; left in place" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$SECONDS
step_start=$SECONDS
step() {
  local now=$SECONDS
  if [ -n "${step_name:-}" ]; then
    printf '== %-40s %5d s   root %6s MB\n' "$step_name" $((now - step_start)) "$(du -sxm "$root" | cut -f1)"
  fi
  step_name=$1
  step_start=$now
  [ -n "$1" ] && echo "-- $1"
  return 0
}

# The mirror the machine is set up with.
mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "test-fresh: no Debian mirror in /etc/apt" >&2; exit 1; }

step "debootstrap minbase bookworm"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 \
  || { tail -n 20 "$root.debootstrap.log"; rm -f "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"

# The machine's apt set-up (its active sources and settings), certificates and npm settings.
step "apt set-up, make, git, ca-certificates"
rm -f "$root"/etc/apt/sources.list
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
cp /etc/apt/sources.list.d/*.list "$root/etc/apt/sources.list.d/" 2>/dev/null || true
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
cp -r /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
[ -f /root/.npmrc ] && cp /root/.npmrc "$root/root/.npmrc"

for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$root/$m"
  mounts+=("$root/$m")
done
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mounts+=("$root/dev/shm")

# The window's X server runs on this machine; the root sees its socket.
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@" \
    bash -c 'cd /root/corvanta 2>/dev/null || cd /root; eval "$0"' "$CMD"
}
CMD='apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make git ca-certificates >/dev/null' inside
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"

step "clone the checkout"
git clone -q "$src" "$root/root/corvanta"
echo "   at $(git -C "$root/root/corvanta" log -1 --format='%h %s')"

# make run: its set-up and build, then the program itself for a few seconds in a window.
step "make run's set-up and build"
CMD='make release' inside > "$root/make-run.log" 2>&1 || { tail -n 30 "$root/make-run.log"; exit 1; }
grep -E '^(Installing|Need to get|After this operation)' "$root/make-run.log" | sed 's/^/   /'

step "make run: the window for a few seconds"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root/display.txt" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$root/display.txt" ] && break; sleep 0.1; done
display=:$(head -n 1 "$root/display.txt")
CMD='timeout -s TERM 8 make run' inside DISPLAY="$display" SDL_AUDIODRIVER=dummy > "$root/run.log" 2>&1 &
run_pid=$!
window=
for _ in $(seq 60); do
  window=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -F "Issue# 2" | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
status=0
wait "$run_pid" || status=$?
kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
[ -n "$window" ] || { echo "FAIL: make run showed no window"; tail -n 20 "$root/run.log"; exit 1; }
echo "   window: $(echo "$window" | sed 's/^ *//')"
# timeout's SIGTERM ends the run as a closed window does: the data files are gone.
[ "$status" = 124 ] || { echo "FAIL: make run ended by itself with $status"; tail -n 20 "$root/run.log"; exit 1; }
sleep 1
[ -z "$(ls -A "$root/root/corvanta/run")" ] \
  || { echo "FAIL: the run left files behind in run/: $(ls "$root/root/corvanta/run")"; exit 1; }
[ -z "$(git -C "$root/root/corvanta" status --porcelain)" ] \
  || { echo "FAIL: make run left files in the source tree:"; git -C "$root/root/corvanta" status --porcelain; exit 1; }

step "make test (its set-up, build and tests)"
status=0
CMD='make test' inside CI=true > "$root/make-test.log" 2>&1 || status=$?
grep -E '^(Installing|Need to get|After this operation)' "$root/make-test.log" | sed 's/^/   /'
grep -E 'tests passed|tests failed|passed, [0-9]+ failed' "$root/make-test.log" | sed 's/^/   /'
[ "$status" = 0 ] || { echo "FAIL: make test ended with $status"; tail -n 40 "$root/make-test.log"; exit 1; }

step ""
echo "test-fresh: passed in $((SECONDS - started)) s; node $(chroot "$root" node --version), npm $(chroot "$root" npm --version)"
