#!/usr/bin/env python3
"""The exported issue's text against the issue's own sources and the saved reviews.

usage: export_text.py EXPORT_DIR ISSUE_DIR

Each line of a page is the text of the elements carrying its number (data-n="N"),
the markup's spans and the style sheet's capitals aside; a number without an element
is an empty line. Checked:
- every review page, turned back into text and into code page 437, is its .rev file
  byte for byte, and its plain-text twin is the same text followed by the four ratings
  as the review screen lays them out and the score; the page's ratings read in the
  screen's order; the .rev holds the review's source lines (codes taken out) between
  the header and the footer;
- every article page is its article's source text;
- the ranking tables and the groups' statistics tables hold the figures that the
  issue's records and the groups' earlier totals give, in ranking order.
"""
import html.parser
import json
import pathlib
import re
import sys
from fractions import Fraction

export, issue = map(pathlib.Path, sys.argv[1:3])
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


class Lines(html.parser.HTMLParser):
    """The numbered lines of a page, and the cells of its tables."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.stack, self.tables, self.cells = {}, [], [], None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.stack.append((tag, attrs.get("data-n")))
        if tag == "table":
            self.tables.append([])
        elif tag == "tr" and self.tables:
            self.tables[-1].append([])
        elif tag in ("td", "th") and self.tables:
            self.cells = ""

    def handle_endtag(self, tag):
        while self.stack:
            t, _ = self.stack.pop()
            if t == tag:
                break
        if tag in ("td", "th") and self.tables and self.cells is not None:
            self.tables[-1][-1].append(self.cells.strip())
            self.cells = None

    def handle_data(self, data):
        numbers = [n for _, n in self.stack if n is not None]
        if numbers:
            n = int(numbers[-1])
            self.lines[n] = self.lines.get(n, "") + data
        if self.cells is not None:
            self.cells += data


def parse(path):
    p = Lines()
    p.feed(path.read_text(encoding="utf-8"))
    return p


def strip_codes(text):
    return re.sub("[\u00b7\u221a].?", "", text)


def text_of(lines, count):
    return [lines.get(n, "") for n in range(1, count + 1)]


def one_decimal(value):
    """The figure with one decimal, halves away from zero; both forms at an exact half."""
    tenths = value * 10
    down = int(abs(tenths))
    forms = {down + 1 if abs(tenths) - down > Fraction(1, 2) else down}
    if abs(tenths) - down == Fraction(1, 2):
        forms = {down, down + 1}
    sign = "-" if value < 0 else ""
    return {f"{sign}{t // 10}.{t % 10}" if t or not sign else "0.0" for t in forms}


# ----- reviews

# The review screen's ratings in reading order: Playability and Originality on the first
# row, Graphics and Sound on the second.
SCREEN_RATINGS = ["Playability", "Originality", "Graphics", "Sound"]


def score(r):
    ratings = r["playability"] + r["graphics"] + r["originality"] + r["sound"]
    return Fraction(ratings, 2) + r["bonus"] - r["penalty"] + r["quality"] + Fraction(r["zipSize"], 500000)


releases = json.loads((issue / "releases.json").read_text(encoding="utf-8"))["releases"]
by_name = {r["gameName"]: r for r in releases}
reviews = sorted((export / "reviews").glob("*.html"))
if len(reviews) != len(releases):
    fail(f"{len(reviews)} review pages for {len(releases)} releases")
for page in reviews:
    rev = page.with_suffix(".rev").read_bytes()
    rev_lines = rev.decode("cp437").split("\r\n")
    if rev_lines[-1] != "":
        fail(f"{page.name}: the .rev does not end with CR LF")
    rev_lines = rev_lines[:-1]
    parsed = parse(page)
    shown = text_of(parsed.lines, len(rev_lines))
    back = "".join(line + "\r\n" for line in shown).encode("cp437")
    if back != rev:
        first = next(i for i, (a, b) in enumerate(zip(shown + [""], rev_lines + [""])) if a != b)
        fail(f"{page.name}: line {first + 1} reads {shown[first]!r}, the .rev {rev_lines[first]!r}")
    if max(parsed.lines, default=0) > len(rev_lines):
        fail(f"{page.name}: lines beyond the .rev's {len(rev_lines)}")
    name = rev_lines[0].removeprefix("Game Name:")
    record = by_name.get(name)
    if record is None:
        fail(f"{page.name}: no release named {name!r}")
        continue
    # The twin: the review's text, then the ratings two by two as the screen has them
    # (Playability and Originality above Graphics and Sound) and the score.
    twin = page.with_suffix(".txt").read_text(encoding="utf-8")
    text = "".join(line + "\n" for line in rev_lines)
    want = [(aspect, record[aspect.lower()]) for aspect in SCREEN_RATINGS]
    rest = twin[len(text):].split("\n") if twin.startswith(text) else [""]
    rows = [re.fullmatch(r"(\w+): +(\d+) of 10 +(\w+): +(\d+) of 10", line) for line in (rest + [""] * 6)[2:4]]
    cells = [cell for m in rows if m for cell in ((m[1], int(m[2])), (m[3], int(m[4])))]
    figure = (rest + [""] * 6)[4].removeprefix("Game score: ")
    if not twin.startswith(text):
        fail(f"{page.name}: the plain-text twin does not start with the review's text")
    elif rest[:2] != ["", "Ratings"] or cells != want or rest[5:] != [""]:
        fail(f"{page.name}: the twin's ratings read {rest[:6]}, the screen's order and the record give {want}")
    elif figure not in one_decimal(score(record)):
        fail(f"{page.name}: the twin's score is {figure}, the record gives {one_decimal(score(record))}")
    items = re.findall(r'<li><span class="name">(\w+)</span>.*?<span class="value">(\d+) of 10</span></li>',
                       page.read_text(encoding="utf-8"))
    if [(n, int(v)) for n, v in items] != want:
        fail(f"{page.name}: the page's ratings read {items}, the screen's order and the record give {want}")
    source = (issue / record["review"]).read_text(encoding="utf-8").split("\n")[:-1]
    body = rev_lines[17:17 + len(source)]
    if body != [strip_codes(line).rstrip(" ") for line in source]:
        fail(f"{page.name}: the review's text is not {record['review']}")
    if rev_lines[-2:] != [f"Review Time: {record['reviewTime']}", f"Reviewed By: {record['reviewer']}"]:
        fail(f"{page.name}: the footer is {rev_lines[-2:]}")

# ----- articles

articles = {
    "notes-from-the-editor": "1-notes-from-the-editor.txt",
    "warez-in-this-issue": "2-warez-in-this-issue.txt",
    "group-scoring-system-revision-ii": "3-group-scoring-system-revision-2.txt",
    "keb-review-policy": "4-keb-review-policy.txt",
    "programmer-s-note": "5-programmers-note.txt",
}
for slug, source_name in articles.items():
    page = export / "articles" / f"{slug}.html"
    source = (issue / "articles" / source_name).read_text(encoding="utf-8")
    count = source.count("\n") + 1
    shown = "\n".join(text_of(parse(page).lines, count))
    if shown != source:
        fail(f"{page.name}: its text is not articles/{source_name}")
    if page.with_suffix(".txt").read_text(encoding="utf-8") != source:
        fail(f"{page.name}: the plain-text twin is not articles/{source_name}")

# ----- figures: from the records and the groups' earlier totals


groups = json.loads((issue / "groups.json").read_text(encoding="utf-8"))["groups"]
stats = {g["name"]: {"count": 0, "meggage": 0, "score": Fraction(0), "prior": g["priorMeggage"],
                     "prior_score": Fraction(g["priorScore"])} for g in groups}
for r in releases:
    if 1 <= r["groupIndex"] <= len(groups):
        s = stats[groups[r["groupIndex"] - 1]["name"]]
        ratings = r["playability"] + r["graphics"] + r["originality"] + r["sound"]
        s["count"] += 1
        s["meggage"] += r["zipSize"]
        s["score"] += score(r)


def thousands(n):
    return f"{n:,}"


tables = {
    "by-size": [("meggage", lambda s: s["meggage"], lambda v: {thousands(v)}),
                ("cumulative", lambda s: s["meggage"] + s["prior"], lambda v: {thousands(v)})],
    "by-score": [("score", lambda s: s["score"], one_decimal),
                 ("cumulative", lambda s: s["score"] + s["prior_score"], one_decimal)],
}
for slug, kinds in tables.items():
    parsed = parse(export / "rankings" / f"{slug}.html")
    if len(parsed.tables) != 2:
        fail(f"rankings/{slug}.html: {len(parsed.tables)} tables, not 2")
        continue
    for table, (kind, value, text) in zip(parsed.tables, kinds):
        rows = table[1:-1]
        if sorted(r[0] for r in rows) != sorted(stats):
            fail(f"rankings/{slug}.html, {kind}: the groups are {[r[0] for r in rows]}")
            continue
        values = [value(stats[name]) for name, _ in rows]
        if values != sorted(values, reverse=True):
            fail(f"rankings/{slug}.html, {kind}: not in ranking order")
        for name, figure in rows:
            if figure not in text(value(stats[name])):
                fail(f"rankings/{slug}.html, {kind}: {name} shows {figure}, the records give {text(value(stats[name]))}")
        if table[-1][1] not in text(sum(values)):
            fail(f"rankings/{slug}.html, {kind}: the total is {table[-1][1]}, the records give {text(sum(values))}")

index = parse(export / "index.html")
statistics = [t for t in index.tables if len(t) == 5]
if len(statistics) != len(groups):
    fail(f"index.html: {len(statistics)} statistics tables for {len(groups)} groups")
for table, g in zip(statistics, groups):
    s = stats[g["name"]]
    expected = [{thousands(s["count"])}, {thousands(s["meggage"])}, {thousands(s["meggage"] + s["prior"])},
                one_decimal(s["score"]), one_decimal(s["score"] + s["prior_score"])]
    for (label, figure), allowed in zip(table, expected):
        if figure not in allowed:
            fail(f"index.html, {g['name']}: {label} shows {figure}, the records give {allowed}")

print(f"{len(reviews)} reviews, {len(articles)} articles, 2 ranking pages, {len(statistics)} statistics tables checked")
sys.exit(1 if failures else 0)
