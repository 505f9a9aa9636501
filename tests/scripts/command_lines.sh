#!/usr/bin/env bash
# The command lines of corvanta and corvanta-headless: --help and -h print the usage and
# the options on standard output with status 0, whatever else the line holds; a bad
# argument is named on standard error with status 64; options come in any order. Each
# option --help lists is in the program's manual page and in docs/running.md, the page
# of the documentation that tells the command lines. corvanta runs
# without a display, so a line it takes ends at the display (69) having run nothing.
# usage: command_lines.sh SOURCE_DIR CORVANTA_HEADLESS [CORVANTA]
set -u
source_dir=$(realpath "$1")
headless=$(realpath "$2")
desktop=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ASAN_OPTIONS=detect_leaks=0
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# check PROGRAM STATUS OUT ERR ARGUMENT...: the program with those arguments ends with
# STATUS, its standard output matches the pattern OUT and its standard error ERR
# (grep -E; "" for nothing at all).
check() {
  local program=$1 status=$2 out=$3 err=$4 got=0
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" >out.txt 2>err.txt </dev/null || got=$?
  local line="$(basename "$program") $*"
  [ "$got" = "$status" ] || fail "$line: status $got, not $status ($(head -c 200 err.txt))"
  if [ -z "$out" ]; then [ ! -s out.txt ] || fail "$line: printed $(head -c 200 out.txt)"
  else grep -Eq -- "$out" out.txt || fail "$line: standard output lacks /$out/: $(head -c 200 out.txt)"; fi
  if [ -z "$err" ]; then [ ! -s err.txt ] || fail "$line: said $(head -c 200 err.txt)"
  else grep -Eq -- "$err" err.txt || fail "$line: standard error lacks /$err/: $(head -c 200 err.txt)"; fi
  [ -z "$(ls -A | grep -v '^\(out\|err\)\.txt$')" ] || fail "$line: left $(ls -A | tr '\n' ' ')"
  rm -f ./* ./.[!.]* 2>/dev/null
}

# options_documented PROGRAM MAN_PAGE: every option the help lists is in the page and
# in docs/running.md.
options_documented() {
  local option page="$source_dir/packaging/man/$2"
  for option in $("$1" --help | grep -Eo -- '(^|[ [|])--?[a-z][a-z-]*' | sed 's/^[ [|]//' | sort -u); do
    sed 's/\\-/-/g' "$page" | grep -q -- "$option" || fail "$(basename "$1") $option is not in $2"
    grep -q -- "$option" "$source_dir/docs/running.md" || fail "$(basename "$1") $option is not in docs/running.md"
  done
}

h=$headless
check "$h" 0 '^usage: corvanta-headless ' '' --help
check "$h" 0 '^  --max-time SECONDS ' '' -h
check "$h" 0 '^usage: corvanta-headless ' '' --max-time 5 --no-mouse --help
check "$h" 0 '^usage: corvanta-headless ' '' --open revew=x --heap many -h
check "$h" 0 '^corvanta-headless [0-9.]+$' '' --version --open x
check "$h" 64 '' '^corvanta-headless: unknown option --bogus$' --bogus
check "$h" 64 '' '^corvanta-headless: unknown option --bogus$' --help --bogus
check "$h" 64 '' '^corvanta-headless: --heap needs a value$' --no-mouse --heap
check "$h" 64 '' '^corvanta-headless: --open x: ' --open x
check "$h" 64 '' '^corvanta-headless: --max-time takes ' --max-time 1e3 --no-mouse
# Options taken in either order: the run starts and stops at the time limit.
check "$h" 124 'Please wait' 'virtual-time limit' --no-sound-card --max-time 0.5 --no-mouse
check "$h" 124 'Please wait' 'virtual-time limit' --max-time 0.5 --no-mouse --no-sound-card
options_documented "$h" corvanta-headless.1.in
echo "  corvanta-headless: --help and -h anywhere, a bad option named with 64, any order"

if [ -n "$desktop" ]; then
  d=$desktop
  check "$d" 0 '^usage: corvanta \[--menu\] ' '' --help
  check "$d" 0 '^  --raw-screenshots ' '' -h
  check "$d" 0 '^usage: corvanta ' '' --open article=1 --menu --help
  check "$d" 0 '^usage: corvanta ' '' --open nowhere -h --issue /nonexistent
  check "$d" 0 '^corvanta [0-9.]+$' '' --version --open x
  check "$d" 64 '' '^corvanta: unknown argument --fullscreen$' --fullscreen
  check "$d" 64 '' '^corvanta: unknown argument --bogus$' --help --bogus
  check "$d" 64 '' '^corvanta: --open needs a page$' --menu --open
  check "$d" 64 '' '^corvanta: --open revew=Dragonmo: ' --open revew=Dragonmo
  check "$d" 64 '' '^corvanta: --open is given twice$' --open article=1 --open article=2
  check "$d" 64 '' '^corvanta: --issue needs ' --raw-screenshots --issue
  check "$d" 65 '' '^corvanta: .*/nonexistent' --open article=1 --issue /nonexistent
  # Lines it takes, in any order, --menu anywhere: they end at the missing display.
  check "$d" 69 '' 'no display' --open article=1 --raw-screenshots --menu
  check "$d" 69 '' 'no display' --menu --raw-screenshots --open article=1
  check "$d" 69 '' 'no display' --raw-screenshots --open article=1 --menu
  options_documented "$d" corvanta.6.in
  echo "  corvanta: --help and -h anywhere, a bad argument named with 64, any order, --menu anywhere"
fi
[ $failed = 0 ] || exit 1
echo "command lines: help, bad arguments and any order, as the manual pages and docs/running.md say"
