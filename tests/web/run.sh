#!/usr/bin/env bash
# The browser build (build/web, made by `make web`) in Debian's Chromium against the
# headless program: serves build/web on a free port of 127.0.0.1, runs browser_test.mjs,
# links_test.mjs and page_test.mjs, each within a time limit, then axe-core over the
# exported issue, then reader_test.mjs and issue_test.mjs (with the kebpack beside the headless program, on a
# server of its own), stops the server and removes what it made. Builds nothing.
# usage: tests/web/run.sh [HEADLESS_PROGRAM] (default build/release/corvanta-headless)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
headless=$(realpath "${1:-$root/build/release/corvanta-headless}")
web=$root/build/web
for f in "$web/corvanta.html" "$web/corvanta.js" "$web/corvanta.wasm" "$headless" "$here/node_modules/playwright-core"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing (make web, make release and make deps make it)"; exit 1; }
done
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill $server 2>/dev/null; [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT

node "$here/serve.mjs" "$web" > "$work/port" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || { echo "FAIL: the file server did not start: $(cat "$work/server.log")"; exit 1; }

timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/browser_test.mjs" "http://127.0.0.1:$port/corvanta.html" "$headless" "$work"
status=$?
[ $status -eq 124 ] && echo "FAIL: the browser test did not finish in ${WEB_TEST_LIMIT:-300} s"

# The links into the issue and the screen's text (links_test.mjs), in the same time limit.
timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/links_test.mjs" "http://127.0.0.1:$port/corvanta.html" "$headless" "$work/links"
links=$?
[ $links -eq 124 ] && echo "FAIL: the links test did not finish in ${WEB_TEST_LIMIT:-300} s"
[ $status -eq 0 ] && status=$links
# The exported issue with this browser build beside it: axe-core on every page.
if "$headless" --export "$work/export" --with-web "$web" > "$work/export.log" 2>&1; then
  timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/export_test.mjs" "$work/export" || status=1
else
  echo "FAIL: the export: $(cat "$work/export.log")"
  status=1
fi
# The page around the picture: touch, loading failures, the keyboard's way out, a hidden page.
timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/page_test.mjs" "http://127.0.0.1:$port/corvanta.html" "$headless" "$work"
page_status=$?
[ $page_status -eq 124 ] && echo "FAIL: the page test did not finish in ${WEB_TEST_LIMIT:-300} s"
[ $status -eq 0 ] && status=$page_status
# A screen reader's and a returning reader's page: the words, Back and Forward, reloads, options.
timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/reader_test.mjs" "http://127.0.0.1:$port/corvanta.html" "$work/reader"
reader_status=$?
[ $reader_status -eq 124 ] && echo "FAIL: the reader test did not finish in ${WEB_TEST_LIMIT:-300} s"
[ $status -eq 0 ] && status=$reader_status
# Issue files: a second issue by link, button and drop, a damaged one, the live preview.
timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/issue_test.mjs" "$web" "$(dirname "$headless")/tools/kebpack/kebpack" "$work/issue"
issue_status=$?
[ $issue_status -eq 124 ] && echo "FAIL: the issue files test did not finish in ${WEB_TEST_LIMIT:-300} s"
[ $status -eq 0 ] && status=$issue_status
# A second issue made with kebpack new: opened by keys and at each review, each saved with E.
timeout -k 10 "${WEB_TEST_LIMIT:-300}" node "$here/new_issue_test.mjs" "$web" "$headless" \
  "$(dirname "$headless")/tools/kebpack/kebpack" "$work/new-issue"
new_status=$?
[ $new_status -eq 124 ] && echo "FAIL: the new issue's test did not finish in ${WEB_TEST_LIMIT:-300} s"
[ $status -eq 0 ] && status=$new_status
exit $status
