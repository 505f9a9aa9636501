#!/usr/bin/env bash
# The README's two commands on a fresh Debian 13 or 12, as a new user meets them: a minbase
# root of that release made with debootstrap from this machine's mirror and package set-up,
# with only make, git and ca-certificates added; the checkout cloned into it; make run's
# set-up, with the window under an X server for a few seconds; then make test; then make
# deb, and the package it made installed into a second fresh root of the same release.
# Each step's time and the root's installed size are printed; the mounts are undone
# whatever happens.
#
# usage: tools/test-fresh.sh [SUITE]  (as root; SUITE trixie, Debian 13, by default, or
#                                      bookworm, Debian 12; FRESH_KEEP=1 keeps the roots
#                                      for a look, FRESH_DIR=... chooses where they are made)
set -euo pipefail

src=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
suite=${1:-trixie}
case $suite in
  trixie | bookworm) ;;
  *) echo "test-fresh: SUITE is trixie (Debian 13) or bookworm (Debian 12), not \"$suite\"" >&2; exit 2 ;;
esac
[ "$(id -u)" = 0 ] || { echo "test-fresh: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

# The host's own tools for this: debootstrap, and an X server for the window.
"$src/tools/install-packages.sh" debootstrap xvfb x11-utils

# The root for the two commands and make deb, and a second one, made later, for the package.
roots=()
# new_root NAME: an empty folder for a root, in $new_dir.
new_root() {
  new_dir=$(mktemp -d "${FRESH_DIR:-/var/tmp}/corvanta-fresh-$suite-$1.XXXXXX")
  roots+=("$new_dir")
  # mktemp makes it 0700; the root's / is 0755 as on an installed system, or the tests that
  # read files as an unprivileged user (LinkChecker, run as root, reads as nobody) cannot.
  chmod 0755 "$new_dir"
}
xvfb_pid=
mounts=()

# Processes started inside the roots, then the mounts, then the roots themselves.
cleanup() {
  local status=$?
  local p r i
  for p in /proc/[0-9]*; do
    for r in "${roots[@]}"; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$r" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  for r in "${roots[@]}"; do
    if [ "${FRESH_KEEP:-0}" = 1 ]; then
      echo "test-fresh: the root stays in $r"
    elif ! findmnt -rn -o TARGET | grep -q "^$r"; then
      rm -rf "$r"
    else
      echo "test-fresh: $r still has mounts; left in place" >&2
    fi
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

new_root build
root=$new_dir
started=$SECONDS
step_start=$SECONDS
step() {
  local now=$SECONDS
  if [ -n "${step_name:-}" ]; then
    printf '== %-44s %5d s   root %6s MB\n' "$step_name" $((now - step_start)) "$(du -sxm "$step_root" | cut -f1)"
  fi
  step_name=$1
  step_root=${2:-$root}
  step_start=$now
  [ -n "$1" ] && echo "-- $1"
  return 0
}

# The mirror the machine is set up with, and the release its sources name.
mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "test-fresh: no Debian mirror in /etc/apt" >&2; exit 1; }
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$host_suite" ] || { echo "test-fresh: /etc/os-release names no release (VERSION_CODENAME)" >&2; exit 1; }

# make_root DIR: a minbase root of the release with the machine's apt set-up (its active
# sources, with the release they name changed to the root's, so bookworm-updates becomes
# trixie-updates, and its own settings), its npm settings, and /proc, /sys, /dev mounted.
make_root() {
  local dir=$1 f m
  debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 \
    || { tail -n 20 "$dir.debootstrap.log"; rm -f "$dir.debootstrap.log"; exit 1; }
  rm -f "$dir.debootstrap.log" "$dir"/etc/apt/sources.list
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
    [ -f "$f" ] || continue
    case $f in
      *.sources) sed -E "/^Suites:/ s/\\b$host_suite\\b/$suite/g" "$f" ;;
      *) sed -E "/^deb(-src)?[[:space:]]/ s/\\b$host_suite\\b/$suite/g" "$f" ;;
    esac >"$dir/etc/apt/${f#/etc/apt/}"
  done
  # The machine's own settings: the files in apt.conf.d that no package owns. A package's
  # own (appstream's 50appstream, apt's 01autoremove) comes with that package, in the
  # root's release; another release's copy of it would stop the package's install at
  # dpkg's question about a changed configuration file.
  for f in /etc/apt/apt.conf.d/*; do
    [ -f "$f" ] || continue
    dpkg -S "$f" >/dev/null 2>&1 || cp "$f" "$dir/etc/apt/apt.conf.d/"
  done
  [ -f /root/.npmrc ] && cp /root/.npmrc "$dir/root/.npmrc"
  for m in proc sys dev dev/pts; do
    mount --bind "/$m" "$dir/$m"
    mounts+=("$dir/$m")
  done
  mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
  mounts+=("$dir/dev/shm")
}

# in_root DIR [VAR=VALUE...]: $CMD run in DIR's root with a clean environment, in the
# checkout where there is one (JOBS passed on where it is set).
in_root() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 ${JOBS:+JOBS=$JOBS} "$@" \
    bash -c 'cd /root/corvanta 2>/dev/null || cd /root; eval "$0"' "$CMD"
}
inside() { in_root "$root" "$@"; }

# apt's summary lines in LOG, and their sums: what a step downloaded and what it took on disk.
apt_figures() {
  grep -E '^(Installing|Need to get|After this operation)' "$1" | sed 's/^/   /'
  # ("Need to get 28.3 MB/28.9 MB": the first figure is what is downloaded.)
  awk 'function mb(n, u) { gsub(",", "", n); return u ~ /^GB/ ? n * 1000 : u ~ /^MB/ ? n : u ~ /^kB/ ? n / 1000 : n / 1e6 }
       sub(/^Need to get /, "") { get += mb($1, $2) }
       sub(/^After this operation, /, "") && / used\.$/ { disk += mb($1, $2) }
       END { if (get + disk > 0) printf "   in all: %.0f MB downloaded, %.0f MB on disk\n", get, disk }' "$1"
}

step "debootstrap minbase $suite"
make_root "$root"
echo "   $(cat "$root/etc/debian_version") ($(. "$root/etc/os-release" && echo "$PRETTY_NAME"))"

step "make, git, ca-certificates"
CMD='apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make git ca-certificates >/dev/null' inside
# The machine's certificates, which its registries' connections are made with.
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"

# The window's X server runs on this machine; the root sees its socket.
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")

step "clone the checkout"
git clone -q "$src" "$root/root/corvanta"
echo "   at $(git -C "$root/root/corvanta" log -1 --format='%h %s')"

# make run: its set-up and build, then the program itself for a few seconds in a window.
step "make run's set-up and build"
CMD='make release' inside > "$root/make-run.log" 2>&1 || { tail -n 30 "$root/make-run.log"; exit 1; }
apt_figures "$root/make-run.log"
echo "   $(CMD='g++ --version | head -n 1' inside)"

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
apt_figures "$root/make-test.log"
echo "   $(CMD='clang --version | head -n 1' inside), node $(CMD='node --version' inside), npm $(CMD='npm --version' inside)"
grep -E 'tests passed|tests failed|passed, [0-9]+ failed' "$root/make-test.log" | sed 's/^/   /'
[ "$status" = 0 ] || { echo "FAIL: make test ended with $status"; tail -n 40 "$root/make-test.log"; exit 1; }

# make deb: the package, its dependencies this release's, lintian and the validators clean.
step "make deb"
CMD='make deb' inside > "$root/make-deb.log" 2>&1 || { echo "FAIL: make deb"; tail -n 40 "$root/make-deb.log"; exit 1; }
apt_figures "$root/make-deb.log"
deb=$(ls "$root"/root/corvanta/build/deb/corvanta_*.deb)
echo "   $(basename "$deb"), $(du -k "$deb" | cut -f1) kB; Depends: $(dpkg-deb -f "$deb" Depends)"
# A compiler's warning is no failure, but it is said here, with the first few.
warnings=$(cat "$root/make-run.log" "$root/make-test.log" "$root/make-deb.log" | grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' || true)
echo "   compiler warnings in make run, make test and make deb: $(grep -c . <<<"$warnings" || true)"
[ -z "$warnings" ] || head -n 5 <<<"$warnings" | sed 's/^/     /'

# The package as a user installs it: apt in a second fresh root of the same release, then
# the installed programs started.
new_root package
pkg_root=$new_dir
step "the package in a fresh $suite root" "$pkg_root"
make_root "$pkg_root"
cp "$deb" "$pkg_root/root/"
CMD="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Use-Pty=0 ./$(basename "$deb")" \
  in_root "$pkg_root" > "$pkg_root/install.log" 2>&1 || { echo "FAIL: the package did not install"; tail -n 30 "$pkg_root/install.log"; exit 1; }
apt_figures "$pkg_root/install.log"
CMD='corvanta --version && corvanta-headless --help | head -n 1 && { kebpack >/dev/null 2>&1; [ $? = 2 ]; } && ls /usr/share/applications/org.corvanta.Corvanta.desktop /usr/share/metainfo/org.corvanta.Corvanta.metainfo.xml' \
  in_root "$pkg_root" > "$pkg_root/run.log" 2>&1 || { echo "FAIL: the installed programs"; cat "$pkg_root/run.log"; exit 1; }
sed 's/^/   /' "$pkg_root/run.log"

step ""
echo "test-fresh: passed on $suite in $((SECONDS - started)) s"
