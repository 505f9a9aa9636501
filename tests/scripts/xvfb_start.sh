# Sourced by the desktop tests, in their work directory: starts a virtual X server on a
# display it picks itself (told on descriptor 3), leaves its process id in $xvfb and
# exports DISPLAY and XDG_RUNTIME_DIR.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 display.txt)
export XDG_RUNTIME_DIR="$PWD"
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
