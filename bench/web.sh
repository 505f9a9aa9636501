#!/usr/bin/env bash
# The browser build's budgets: its transfer (build/web's three files, as they are and
# gzip -9 compressed), then, in headless Chromium (bench/web.mjs), the time to the first
# picture and the CPU at the idle main menu. Prints one line per measure with its goal and
# whether it is met. Builds nothing (make web does); measures only, never fails a build.
# usage: bench/web.sh HEADLESS_PROGRAM
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build/web
headless=$(realpath "${1:-$root/build/release/corvanta-headless}" 2>/dev/null)
line() { printf '  %-58s %14s   %-14s %s\n' "$1" "$2" "$3" "$4"; }
verdict() { [ "$(echo "$1" | bc)" = 1 ] && echo "goal met" || echo "goal NOT met${2:+ ($2)}"; }

echo
echo "The browser build (build/web):"
files=("$web/corvanta.html" "$web/corvanta.js" "$web/corvanta.wasm")
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "  ($f is missing: make web builds it; no browser figures)"; exit 0; }
done
printf '  %-58s %14s   %-14s %s\n' measure measured goal verdict
bytes=0 packed=0
for f in "${files[@]}"; do
  b=$(stat -c %s "$f"); g=$(gzip -9 -n -c "$f" | wc -c)
  bytes=$((bytes + b)); packed=$((packed + g))
  line "  $(basename "$f"): bytes (gzip -9)" "$b ($g)" "" ""
done
line "transfer, the three files" "$((bytes / 1000)) KB" "<= 1000 KB" "$(verdict "$bytes <= 1000000")"
line "transfer, the three files gzip -9 compressed" "$((packed / 1000)) KB" "<= 400 KB" "$(verdict "$packed <= 400000")"

if [ ! -x "$headless" ] || [ ! -d "$root/tests/web/node_modules/playwright-core" ] || ! command -v chromium >/dev/null; then
  echo "  (the headless program, Chromium or tests/web's driver (make deps) is missing: no figures from the browser)"
  exit 0
fi
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
node "$root/tests/web/serve.mjs" "$web" > "$work/port" 2>/dev/null &
server=$!
# A second server that compresses, for the load over a throttled network.
gzip_server=""
node "$root/tests/web/serve.mjs" "$web" --gzip > "$work/gzip-port" 2>/dev/null &
gzip_server=$!
trap '[ -n "$server" ] && kill $server 2>/dev/null; [ -n "$gzip_server" ] && kill $gzip_server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && [ -s "$work/gzip-port" ] && break; sleep 0.05; done
port=$(head -n 1 "$work/port")
gzip_port=$(head -n 1 "$work/gzip-port")
timeout -k 10 300 node "$root/bench/web.mjs" "http://127.0.0.1:$port/corvanta.html" "$headless" "$work" \
  "http://127.0.0.1:$gzip_port/corvanta.html" ||
  echo "  (the browser measures did not finish)"
exit 0
