# Sourced by the desktop tests, in their work directory: the waits they share, and a
# virtual X server on a display it picks itself (told on descriptor 3); leaves its
# process id in $xvfb and exports DISPLAY and XDG_RUNTIME_DIR.
#
# Every wait is on a condition, with a deadline far beyond its usual time, so a busy
# machine slows a test down instead of failing it.
LIMIT=${DESKTOP_TEST_LIMIT:-100}

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds, false at the deadline.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# -noreset: by default the server resets each time its last client disconnects, and a
# client that connects while it resets can be lost: its connection accepted and never
# answered (an xdotool that hangs), or refused, so that SDL opens no window on it. The
# tests' clients (xdpyinfo, xdotool, the program) come and go all the time.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>display.txt >/dev/null 2>&1 &
xvfb=$!
wait_for "$LIMIT" test -s display.txt || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 display.txt)
export XDG_RUNTIME_DIR="$PWD"
wait_for "$LIMIT" xdpyinfo >/dev/null 2>&1 || { echo "FAIL: the X server does not answer"; exit 1; }

# The desktop program's own screenshots (F12; started with --raw-screenshots the screen's
# own 320 x 200 pixels), for tests that read what the window shows. shot WINDOW prints
# the name of a fresh one; pixel FILE X Y its colour.
shot() {
  rm -f corvanta-*.png
  xdotool key --window "$1" F12
  wait_for "$LIMIT" eval 'ls corvanta-*.png >/dev/null 2>&1' || return 1
  sleep 0.2
  ls corvanta-*.png | head -n 1
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# Whether the main menu (or any menu) is up: the face of the Quit/Back button and of the
# menu's panel show the same grey.
menu_up() {
  local f
  f=$(shot "$1") || return 1
  [ "$(pixel "$f" 9 193)" = "$(pixel "$f" 210 58)" ]
}
# Whether (100, 62) of the window $window shows the panel face, as (210, 58) does in
# either menu: it lies inside the panel of "Author's Notes" but left of the main menu's.
wide_panel() {
  local f
  f=$(shot "$window") || return 1
  [ "$(pixel "$f" 100 62)" = "$(pixel "$f" 210 58)" ]
}
# await CONDITION: wait_for the shell condition, within $LIMIT.
await() { wait_for "$LIMIT" eval "$1"; }
# At the main menu with its first entry selected: the balls off through the options (a
# wrap up from the first entry, Enter, K, Escape); back at the main menu on its first
# entry, the menu still. False, with the step on standard output, when one fails.
balls_off_at_main_menu() {
  options_up() { local f; f=$(shot "$window") && [ "$(pixel "$f" 90 100)" = "srgb(0,0,125)" ]; }
  xdotool key --window "$window" Up
  sleep 0.3
  xdotool key --window "$window" Return
  await options_up || { echo "the options did not open"; return 1; }
  sleep 1
  xdotool key --window "$window" k
  sleep 1
  xdotool key --window "$window" Escape
  await '! options_up && menu_up "$window"' || { echo "the main menu did not come back"; return 1; }
  sleep 2
}
# The program's window, found by its class (the application's id), which its title does
# not always name (after a runtime error the title is the error's).
program_window() { xdotool search --class '^org\.corvanta\.Corvanta$' 2>/dev/null | head -n 1; }
# start_program PROGRAM [ARGUMENT...]: runs it (sound through the dummy driver, its output into
# stdout.txt and stderr.txt) and waits for its window and the start-up prompt; leaves the
# process id in $pid and the window in $window. False when either does not come.
start_program() {
  : >stdout.txt; : >stderr.txt  # the waits below read these files, never an earlier run's
  ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$@" >stdout.txt 2>stderr.txt &
  pid=$!
  if ! wait_for "$LIMIT" eval '[ -n "$(program_window)" ]'; then
    # Which windows the server has, for a run that finds none of the program's.
    echo "no window of the class org.corvanta.Corvanta; the X server's windows:"
    xwininfo -root -tree 2>&1 | head -n 20
    kill -0 "$pid" 2>/dev/null && echo "(the program is running)" || echo "(the program has ended)"
    return 1
  fi
  window=$(program_window)
  wait_for "$LIMIT" grep -q "Use:  \[M\]ouse \[N\]one" stdout.txt || { echo "no start-up prompt"; return 1; }
}
