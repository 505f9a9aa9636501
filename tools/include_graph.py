#!/usr/bin/env python3
"""The folders of src/ and what each one's files include, read from the sources.

    tools/include_graph.py                  prints the table (Markdown)
    tools/include_graph.py --check DOC      fails unless DOC holds that table between its
                                            "include graph" markers and names every folder

docs/architecture.md carries the table; the tests run the check, so the page stays the
code's own picture.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
BEGIN = "<!-- include graph: made by tools/include_graph.py; do not edit by hand -->"
END = "<!-- end of the include graph -->"


def folder_of(include):
    parts = include.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return parts[0]


def graph():
    files, uses = {}, {}
    for directory, _, names in os.walk(ROOT):
        folder = os.path.relpath(directory, ROOT).replace(os.sep, "/")
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            files[folder] = files.get(folder, 0) + 1
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = re.match(r'\s*#include "([^"]+)"', line)
                    target = m and folder_of(m.group(1))
                    if target and target != folder:
                        uses.setdefault(folder, set()).add(target)
    return files, uses


def table():
    files, uses = graph()
    lines = [BEGIN, "", "| Folder | Includes from |", "|---|---|"]
    for folder in sorted(files):
        used = ", ".join(f"`{u}`" for u in sorted(uses.get(folder, ()))) or "none"
        lines.append(f"| `src/{folder}` | {used} |")
    lines += ["", END]
    return "\n".join(lines)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        text = open(sys.argv[2], encoding="utf-8").read()
        start, end = text.find(BEGIN), text.find(END)
        if start < 0 or end < 0:
            sys.exit(f"{sys.argv[2]}: no include graph between its markers")
        if text[start:end + len(END)] != table():
            sys.exit(f"{sys.argv[2]}: the include graph is not the code's (run tools/include_graph.py and paste it)")
        files, _ = graph()
        body = text[:start] + text[end:]
        missing = [f for f in sorted(files) if f"src/{f}" not in body]
        if missing:
            sys.exit(f"{sys.argv[2]}: says nothing of " + ", ".join(f"src/{m}" for m in missing))
        print(f"{sys.argv[2]}: the include graph is the code's, and every folder of src/ is described")
        return
    print(table())


if __name__ == "__main__":
    main()
