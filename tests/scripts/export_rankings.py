#!/usr/bin/env python3
"""The export's ranking tables against the magazine's own ranking screens.

usage: export_rankings.py SITE_DIR SCREEN_TEXT_JSON...

Each JSON file is a corvanta-headless --report of a run opened at a ranking page
(--open rankings=score or rankings=size); its "screen" text holds both tables of the page
as the magazine draws them ("Name   :  figure" lines, then the total under a rule). The
export's page of that ranking must hold the same rows, in the same order, with the same
figures and totals."""
import html
import json
import re
import sys

PAGES = {"rankings": "by-score", "rankings=score": "by-score", "rankings=size": "by-size"}


def screen_tables(text):
    """[[(name, figure)...] + [("total", figure)]] per table of the screen text."""
    tables, rows = [], None
    for line in text.split("\n"):
        m = re.fullmatch(r"(\S.*?)\s+:\s+(\S+)", line)
        if m:
            if rows is None:
                rows = []
            rows.append((m.group(1), m.group(2)))
        elif rows is not None and re.fullmatch(r"\s+[\d,.]+", line):
            rows.append(("total", line.strip()))
            tables.append(rows)
            rows = None
    return tables


def page_tables(markup):
    tables = []
    for body in re.findall(r"<table.*?</table>", markup, re.S):
        rows = []
        for tr in re.findall(r"<tr>(.*?)</tr>", body, re.S):
            cells = [html.unescape(re.sub(r"<[^>]+>", "", c)).strip()
                     for c in re.findall(r"<t[hd][^>]*>(.*?)</t[hd]>", tr, re.S)]
            if len(cells) == 2 and not tr.lstrip().startswith('<th scope="col"'):
                rows.append((cells[0], cells[1]))
        if rows and rows[-1][0].lower() == "total":
            rows[-1] = ("total", rows[-1][1])
        tables.append(rows)
    return tables


def main():
    site, reports = sys.argv[1], sys.argv[2:]
    failures = 0
    for report in reports:
        screen = json.load(open(report, encoding="utf-8"))["screen"]
        page = PAGES.get(screen["link"])
        if page is None:
            print(f"FAIL: {report}: the run shows {screen['link']!r}, not a ranking page")
            failures += 1
            continue
        want = screen_tables(screen["text"])
        got = page_tables(open(f"{site}/rankings/{page}.html", encoding="utf-8").read())
        if len(want) != 2 or want != got:
            print(f"FAIL: rankings/{page}.html's tables differ from the magazine's screen:\n"
                  f"  screen: {want}\n  page:   {got}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
