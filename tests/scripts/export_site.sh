#!/usr/bin/env bash
# corvanta-headless --export DIR: the exported issue read back and checked by others'
# tools. Its text against the issue's sources and the saved reviews (export_text.py), its
# ranking tables against the magazine's ranking screens (export_rankings.py), what it
# tells archives, search engines and e-readers (export_archive.py); every screen line a
# line of its own in the pages' text, in w3m -dump and in pandoc's text of the book
# (export_lines.py); every page through HTML Tidy (no error, no warning); every link and
# anchor through LinkChecker, with the browser build beside the pages (a stand-in here:
# the browser test puts the real one there) and without it; the book through EPUBCheck;
# SHA256SUMS through sha256sum -c, in the folder and in issue.zip unpacked; issue.zip and
# the book through unzip -t and 7z t; the FLAC decoded by SoX against the WAV of the same
# play. A review saved with E in a headless run is the export's .rev byte for byte; two
# exports are the same bytes; an export replaces an earlier one whole, the browser build
# only when it is given again.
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
for f in corvanta.html corvanta.js corvanta.wasm; do echo "a stand-in for $f" > "$work/web/$f"; done
site=$work/site url=https://archive.example.org/corvanta/issue-2/
options=(--with-web "$work/web" --with-wav --site-url "$url")
"${headless_cmd[@]}" --export "$site" "${options[@]}" > "$work/out.txt" 2>&1 || fail "the export ended with $?: $(cat "$work/out.txt")"
[ -f "$site/index.html" ] || { fail "no index.html"; exit 1; }
nowe=$work/nowe
"${headless_cmd[@]}" --export "$nowe" > "$work/out.txt" 2>&1 || fail "the export without options ended with $?: $(cat "$work/out.txt")"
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

python3 "$source/tests/scripts/export_archive.py" "$site" "$issue_sources" --web --site-url "$url" ||
    fail "what the export tells archives (above)"
python3 "$source/tests/scripts/export_archive.py" "$nowe" "$issue_sources" --no-web ||
    fail "what the export without options tells archives (above)"
[ ! -e "$nowe/music/keb.wav" ] && [ -f "$site/music/keb.wav" ] || fail "the WAV is not there exactly when asked for"

# The text as a reader without the style sheet gets it.
while IFS= read -r page; do
    rel=${page#"$site"/}
    mkdir -p "$work/w3m/$(dirname "$rel")"
    w3m -dump -cols 200 -T text/html "$page" > "$work/w3m/${rel%.html}.txt" || fail "w3m $rel"
done < <(find "$site" -mindepth 2 -name '*.html' | sort)
pandoc -f epub -t plain --wrap=none "$site/issue.epub" > "$work/book.txt" || fail "pandoc could not read issue.epub"
python3 "$source/tests/scripts/export_lines.py" "$site" "$work/w3m" "$work/book.txt" || fail "screen lines joined (above)"

# The checksums, in the folder and in the ZIP unpacked; the ZIP holds every file.
(cd "$site" && sha256sum --quiet -c SHA256SUMS) > "$work/sums.txt" 2>&1 || fail "sha256sum -c: $(head -n 5 "$work/sums.txt")"
mkdir "$work/unzipped" && (cd "$work/unzipped" && unzip -q "$site/issue.zip" && sha256sum --quiet -c SHA256SUMS) \
    > "$work/sums.txt" 2>&1 || fail "issue.zip unpacked: $(head -n 5 "$work/sums.txt")"
diff <(cd "$site" && find . -type f ! -name issue.zip ! -name .corvanta-export | sort) \
    <(cd "$work/unzipped" && find . -type f | sort) > "$work/diff.txt" || fail "issue.zip lacks: $(head -n 5 "$work/diff.txt")"
# Both ZIP files through Info-ZIP's and 7-Zip's own tests (every entry read back against
# its CRC).
for z in issue.zip issue.epub; do
    unzip -tq "$site/$z" > "$work/ziptest.txt" 2>&1 || fail "unzip -t $z: $(head -n 5 "$work/ziptest.txt")"
    7z t "$site/$z" > "$work/ziptest.txt" 2>&1 || fail "7z t $z: $(grep -iE 'error|warning' "$work/ziptest.txt" | head -n 5)"
done
# The music: the FLAC decoded is the WAV of the same play, sample for sample, 22,050 Hz mono.
sox "$site/music/keb.flac" -t raw "$work/flac.raw" && sox "$site/music/keb.wav" -t raw "$work/wav.raw" ||
    fail "sox could not decode the music"
cmp -s "$work/flac.raw" "$work/wav.raw" || fail "keb.flac decoded is not keb.wav"
[ "$(soxi -r "$site/music/keb.flac")/$(soxi -c "$site/music/keb.flac")" = 22050/1 ] || fail "keb.flac is not 22,050 Hz mono"
# Issue 2's music plays for minutes (another issue's for as long as its module does).
[ "$(stat -c %s "$work/flac.raw")" -gt $(($# >= 4 ? 0 : 2 * 22050 * 60)) ] || fail "keb.flac holds less than a minute"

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
    (cd "$work" && linkchecker --no-status "$@") > "$work/links.txt" 2>&1 ||
        fail "linkchecker $*: $(grep -E -A4 '^(URL|Warning|Result)' "$work/links.txt" | head -n 40)"
    grep -q ' 0 errors found' "$work/links.txt" || fail "linkchecker did not finish: $(tail -n 5 "$work/links.txt")"
}
printf '[AnchorCheck]\n' > "$work/anchors.ini"
links "$site/index.html"
links "$site/index.html" -f "$work/anchors.ini" --ignore-url='/corvanta[.]html'
links "$nowe/index.html"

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

# Another export with the same options gives the same bytes; one over the first replaces
# it whole, and the browser build it installed goes when it is not given again.
"${headless_cmd[@]}" --export "$work/again" "${options[@]}" > /dev/null 2>&1 || fail "the second export ended with $?"
diff -r "$site" "$work/again" > "$work/diff.txt" || fail "two exports differ: $(head -n 5 "$work/diff.txt")"
"${headless_cmd[@]}" --export "$site" > /dev/null 2>&1 || fail "an export over an earlier one ended with $?"
[ ! -e "$site/corvanta.html" ] && [ ! -e "$site/music/keb.wav" ] && [ -f "$site/index.html" ] ||
    fail "the earlier export was not replaced whole"
leftovers=$(find "$work" -maxdepth 1 -name '.*' | wc -l)
[ "$leftovers" = 0 ] || fail "staging folders left: $(find "$work" -maxdepth 1 -name '.*')"

[ $failures = 0 ] && echo "export: $pages pages checked" || echo "$failures failures"
[ $failures = 0 ]
