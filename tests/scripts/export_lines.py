#!/usr/bin/env python3
"""Every screen line of the exported issue is a line of its own wherever the text is read
without the style sheet: no two lines of the magazine's screen glued together.

usage: export_lines.py SITE_DIR W3M_DIR BOOK_TEXT

The screen lines of a review are its .rev file's, of an article its plain-text twin's
(the article's source). Each must come out as a whole line, in order, of
- the page's document text (textContent of <main>, as a reader mode or an indexer takes it),
- `w3m -dump` of the page (W3M_DIR/PATH.txt for SITE_DIR/PATH.html),
- `pandoc -f epub -t plain` of issue.epub (BOOK_TEXT), the pages in the book's order,
where a line is compared with its runs of spaces made one and its ends trimmed, as a
renderer without the style sheet shows prose.
"""
import html.parser
import pathlib
import re
import sys
import zipfile

site, dumps, book = map(pathlib.Path, sys.argv[1:4])
failures = 0


def norm(line):
    return re.sub(r"\s+", " ", line).strip()


class MainText(html.parser.HTMLParser):
    """The text of <main>, character data only, as textContent has it."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth, self.text = 0, ""

    def handle_starttag(self, tag, attrs):
        if tag == "main" or self.depth:
            self.depth += 1

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.text += data


def screen_lines(page):
    """The page's screen lines (not empty), or None for a page that is not a screen."""
    rev = page.with_suffix(".rev")
    if rev.exists():
        lines = rev.read_bytes().decode("cp437").split("\r\n")
    elif page.parent.name == "articles":
        lines = page.with_suffix(".txt").read_text(encoding="utf-8").split("\n")
    else:
        return None
    return [norm(line) for line in lines if norm(line)]


def follow(name, want, got, start=0):
    """Matches `want` in order as whole lines of `got` from `start`; the index after the
    last line matched, or None after saying which line is missing."""
    global failures
    at = start
    for line in want:
        while at < len(got) and got[at] != line:
            at += 1
        if at == len(got):
            near = [g for g in got if line[:12] in g][:2]
            print(f"FAIL: {name}: the line {line!r} is not a line of its own" + (f" (it is in {near})" if near else ""))
            failures += 1
            return None
        at += 1
    return at


pages = {}
for page in sorted(site.glob("*/*.html")):
    want = screen_lines(page)
    if want is None:
        continue
    name = page.relative_to(site).as_posix()
    pages[name[:-len(".html")]] = want
    parser = MainText()
    parser.feed(page.read_text(encoding="utf-8"))
    follow(f"{name} (document text)", want, [norm(line) for line in parser.text.split("\n")])
    dump = (dumps / name).with_suffix(".txt")
    follow(f"{name} (w3m -dump)", want, [norm(line) for line in dump.read_text(encoding="utf-8").split("\n")])

# The book: its pages in reading order, each followed from where the one before ended.
with zipfile.ZipFile(site / "issue.epub") as epub:
    opf = epub.read("OEBPS/content.opf").decode("utf-8")
items = dict(re.findall(r'<item id="([^"]+)" href="([^"]+)\.xhtml"', opf))
order = [items[ref] for ref in re.findall(r'<itemref idref="([^"]+)"', opf) if ref in items]
got = [norm(line) for line in book.read_text(encoding="utf-8").split("\n")]
at = 0
for path in order:
    if path in pages:
        at = follow(f"issue.epub {path} (pandoc -t plain)", pages[path], got, at)
        if at is None:
            break
if not pages or set(pages) - set(order):
    print(f"FAIL: the book's reading order {order} lacks pages {sorted(set(pages) - set(order))}")
    failures += 1

print(f"{len(pages)} pages' screen lines kept apart in their text, w3m and the book" if not failures else
      f"{failures} failures")
sys.exit(1 if failures else 0)
