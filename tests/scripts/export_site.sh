#!/usr/bin/env bash
# corvanta-headless --export DIR: the exported issue read back and checked by others'
# tools. Its text against the issue's sources and the saved reviews (export_text.py), its
# ranking tables against the magazine's ranking screens (export_rankings.py);
# every page through HTML Tidy (no error, no warning); every link and anchor through
# LinkChecker, the browser build beside the pages (a stand-in here: the browser test puts
# the real one there); the book through EPUBCheck. A review saved with E in a headless
# run is the export's .rev byte for byte; two exports are the same bytes; an export
# replaces an earlier one whole.
# usage: export_site.sh CORVANTA_HEADLESS SOURCE_DIR [ISSUE_SOURCES ISSUE_FILE]: another
# issue's edition, every run then opened on its issue file and its text checked against
# its sources.
set -u
headless=$(realpath "$1") source=$(realpath "$2")
issue_sources=$source/issue
headless_cmd=("$headless")
if [ $# -ge 4 ]; then
    issue_sources=$(realpath "$3")
    headless_cmd=("$headless" --issue "$(realpath "$4")")
fi
# LinkChecker run as root reads the files as the user nobody: a folder everyone may enter.
work=$(mktemp -d /tmp/corvanta-export.XXXXXX)
chmod 0755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/web"
for f in corvanta.html corvanta.js corvanta.wasm favicon.png; do echo "a stand-in for $f" > "$work/web/$f"; done
site=$work/site
"${headless_cmd[@]}" --export "$site" --with-web "$work/web" > "$work/out.txt" 2>&1 || fail "the export ended with $?: $(cat "$work/out.txt")"
[ -f "$site/index.html" ] || { fail "no index.html"; exit 1; }
chmod -R a+rX "$work"

python3 "$source/tests/scripts/export_text.py" "$site" "$issue_sources" || fail "the pages' text (above)"

# The ranking tables against the magazine's own ranking screens, as a run opened there
# tells them (the report's screen text: the last screen shown, so the run is stopped there
# by its time limit, status 124).
printf 'wait 3\n' > "$work/ranking.txt"
for ranking in score size; do
    (cd "$work" && "${headless_cmd[@]}" --open "rankings=$ranking" --script ranking.txt --max-time 5 \
        --report "ranking-$ranking.json" > /dev/null 2>&1)
    status=$?
    [ $status -eq 124 ] || fail "the run opened at rankings=$ranking ended with $status, not at its time limit"
done
python3 "$source/tests/scripts/export_rankings.py" "$site" "$work/ranking-score.json" "$work/ranking-size.json" ||
    fail "the ranking tables (above)"

pages=0
while IFS= read -r page; do
    pages=$((pages + 1))
    tidy -q -e "$page" > "$work/tidy.txt" 2>&1 || fail "tidy ${page#"$site"/}: $(head -n 5 "$work/tidy.txt")"
done < <(find "$site" -name '*.html' ! -name 'corvanta.html' | sort)
# Issue 2's edition has 35 pages at least (another issue's has as many as it has).
[ $# -ge 4 ] || [ "$pages" -ge 35 ] || fail "only $pages pages"

# Every link, then every fragment within the site (those into the magazine are read by its
# script, not anchors of the page).
links() {
    (cd "$work" && linkchecker --no-status "$@" "$site/index.html") > "$work/links.txt" 2>&1 ||
        fail "linkchecker $*: $(grep -E -A4 '^(URL|Warning|Result)' "$work/links.txt" | head -n 40)"
    grep -q ' 0 errors found' "$work/links.txt" || fail "linkchecker did not finish: $(tail -n 5 "$work/links.txt")"
}
printf '[AnchorCheck]\n' > "$work/anchors.ini"
links
links -f "$work/anchors.ini" --ignore-url='/corvanta[.]html'

java -jar /usr/share/java/epubcheck.jar --failonwarnings "$site/issue.epub" > "$work/epub.txt" 2>&1 ||
    fail "epubcheck: $(grep -v '^$' "$work/epub.txt" | head -n 20)"

# The review the magazine saves with E, in a run of its own.
mkdir "$work/run"
printf 'wait 1\nkey n\nwait 4\nkey Space\nwait 60\nkey Enter\nwait 2\nkey Enter\nwait 2\nkey Enter\nwait 3\nkey e\nwait 3\n' > "$work/save.txt"
(cd "$work/run" && "${headless_cmd[@]}" --script ../save.txt --max-time 80 > /dev/null 2>&1)
saved=$(cd "$work/run" && ls ./*.rev 2>/dev/null | head -n 1)
if [ -z "$saved" ]; then
    fail "the headless run saved no review"
else
    cmp -s "$work/run/$saved" "$site/reviews/$(basename "$saved")" || fail "the export's $(basename "$saved") is not the one E saves"
fi

# Another export gives the same bytes (without the browser build); one over the first
# replaces it whole.
"${headless_cmd[@]}" --export "$work/again" > /dev/null 2>&1 || fail "the second export ended with $?"
diff -r -x 'corvanta.*' -x favicon.png "$site" "$work/again" > "$work/diff.txt" || fail "two exports differ: $(head -n 5 "$work/diff.txt")"
"${headless_cmd[@]}" --export "$site" > /dev/null 2>&1 || fail "an export over an earlier one ended with $?"
[ ! -e "$site/corvanta.html" ] && [ -f "$site/index.html" ] || fail "the earlier export was not replaced whole"
leftovers=$(find "$work" -maxdepth 1 -name '.*' | wc -l)
[ "$leftovers" = 0 ] || fail "staging folders left: $(find "$work" -maxdepth 1 -name '.*')"

[ $failures = 0 ] && echo "export: $pages pages checked" || echo "$failures failures"
[ $failures = 0 ]
