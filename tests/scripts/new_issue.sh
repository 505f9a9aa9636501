#!/usr/bin/env bash
# A second issue, made with `kebpack new` and edited as an author would: it checks clean,
# builds, and opens in the headless program by keys, showing its own title; every one of
# its reviews, opened at its page and saved with E, holds its source's lines; and its
# archive edition passes the export's checks (export_site.sh on that issue).
# usage: new_issue.sh KEBPACK CORVANTA_HEADLESS SOURCE_DIR
set -euo pipefail
kebpack=$(realpath "$1") headless=$(realpath "$2") source=$(realpath "$3")
work=$(mktemp -d /tmp/corvanta-new.XXXXXX)
chmod 0755 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$kebpack" new "$work/issue" >/dev/null
# The author's edits: the issue's title, a line of the first review, a group's name.
python3 - "$work/issue" <<'PY'
import json, pathlib, sys
issue = pathlib.Path(sys.argv[1])
meta = json.loads((issue / "issue.json").read_text())
meta["title"] = "Second Sight  Issue# 1 '94"
(issue / "issue.json").write_text(json.dumps(meta, indent=2, ensure_ascii=False) + "\n")
groups = json.loads((issue / "groups.json").read_text())
groups["groups"][1]["name"] = "Lowtide Crackware Intl"
(issue / "groups.json").write_text(json.dumps(groups, indent=2, ensure_ascii=False) + "\n")
releases = json.loads((issue / "releases.json").read_text())["releases"]
review = issue / releases[0]["review"]
lines = review.read_text().split("\n")
lines[1] = "An author's own line, edited in the sources."
review.write_text("\n".join(lines))
PY
"$kebpack" check "$work/issue" >"$work/check.txt" 2>&1 || fail "kebpack check: $(cat "$work/check.txt")"
! grep -q "warning:" "$work/check.txt" || fail "kebpack check warns: $(cat "$work/check.txt")"
"$kebpack" build "$work/issue" "$work/out" >/dev/null || fail "kebpack build ended with $?"
file=$work/out/issue.corvanta

# By keys: the start-up, Reviews, the first group, its first release, E, and out.
mkdir "$work/keys"
printf 'wait 1\nkey n\nwait 4\nkey Space\nwait 20\nkey Enter\nwait 2\nkey Enter\nwait 2\nkey Enter\nwait 3\nkey E\nwait 2\nkey Escape\nwait 2\nkey Escape\nwait 2\nkey Escape\nwait 2\nkey Escape\nwait 8\n' >"$work/keys.txt"
(cd "$work/keys" && "$headless" --issue "$file" --script ../keys.txt --report report.json --max-time 80 >/dev/null) ||
    fail "the run by keys ended with $?"
grep -q "Second Sight  Issue# 1 '94" "$work/keys/report.json" || fail "the closing text lacks the issue's own title"
ls "$work/keys/"*.rev >/dev/null 2>&1 || fail "E saved no review in the run by keys"

# Every review, opened at its page and saved with E: its text lines are its source's,
# colour codes taken out.
python3 - "$work" "$headless" "$file" <<'PY'
import json, pathlib, re, subprocess, sys
work, headless, issue_file = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
issue = work / "issue"
releases = json.loads((issue / "releases.json").read_text())["releases"]
(work / "save.txt").write_text("wait 3\nkey E\nwait 2\n")
failures = 0
for n, r in enumerate(releases):
    stem = "".join("_" if c in ' "&,.:;/\\*?<>|+=[]' or ord(c) < 32 else c for c in r["gameName"][:8])
    run = work / f"review-{n}"
    run.mkdir()
    status = subprocess.run([headless, "--issue", issue_file, "--open", f"review={stem}", "--script", "../save.txt",
                             "--max-time", "8"], cwd=run, capture_output=True).returncode
    saved = run / f"{stem}.rev"
    if status != 124 or not saved.exists():
        print(f"FAIL: {r['gameName']}: the run ended with {status} and saved {list(run.iterdir())}")
        failures += 1
        continue
    page = saved.read_bytes().decode("cp437").split("\r\n")
    source = [re.sub("\u00b7[0-9]", "", line).rstrip() for line in (issue / r["review"]).read_text().split("\n")]
    while source and source[-1] == "":
        source.pop()
    body = [line.rstrip() for line in page[17:17 + len(source)]]
    if body != source:
        print(f"FAIL: {saved.name}: its text is not the review's source\n  saved: {body[:3]}\n  source: {source[:3]}")
        failures += 1
    else:
        print(f"ok: {saved.name} holds the {len(source)} lines of {r['review']}")
sys.exit(1 if failures else 0)
PY

# Its archive edition, checked as issue 2's is.
"$source/tests/scripts/export_site.sh" "$headless" "$source" "$work/issue" "$file" || fail "the export's checks (above)"
echo "the second issue: checked, built, opened by keys, every review saved as its source, its edition checked"
