#!/usr/bin/env python3
"""What the exported issue tells archives, search engines and e-readers, against the
issue's own sources.

usage: export_archive.py SITE_DIR ISSUE_DIR [--web | --no-web] [--site-url URL]

Checked:
- every page has a description, the icon, its own address as canonical link, and
  previous and next links that walk every page once in the book's (the menus') order;
  its pictures are 4:3;
- every review page carries schema.org Review data (JSON-LD) that says what its record
  says: the game, the reviewer, the four ratings, the issue's date;
- the links into the magazine (corvanta.html) are there with --web and nowhere without;
- issue.epub: the mimetype first and stored, the rest compressed; its own light style
  sheet (no forced capitals, no dark page); dc:creator for every reviewer, the
  publisher, the date, and an identifier that is the name-based UUID of the title and
  the date;
- the colophon names every reviewer, the credit line and the music module's name;
- with --site-url, sitemap.xml lists every page under that address.
"""
import html.parser
import json
import pathlib
import posixpath
import re
import sys
import uuid
import zipfile

args = sys.argv[1:]
site, issue = pathlib.Path(args[0]), pathlib.Path(args[1])
web = "--web" in args
site_url = args[args.index("--site-url") + 1] if "--site-url" in args else None
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.meta, self.links, self.anchors, self.images, self.data, self.text = {}, {}, [], [], [], ""
        self.in_data = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and "name" in a:
            self.meta[a["name"]] = a.get("content", "")
        elif tag == "link":
            self.links[a.get("rel")] = a.get("href")
        elif tag == "a":
            self.anchors.append(a)
        elif tag == "img":
            self.images.append(a)
        elif tag == "script" and a.get("type") == "application/ld+json":
            self.in_data = True
            self.data.append("")

    def handle_endtag(self, tag):
        if tag == "script":
            self.in_data = False

    def handle_data(self, data):
        if self.in_data:
            self.data[-1] += data
        self.text += data


words = json.loads((issue / "issue.json").read_text(encoding="utf-8"))
releases = json.loads((issue / "releases.json").read_text(encoding="utf-8"))["releases"]
by_name = {r["gameName"]: r for r in releases}
credit = re.sub("\u00b7.", "", words["credit"])

with zipfile.ZipFile(site / "issue.epub") as epub:
    entries = epub.infolist()
    opf = epub.read("OEBPS/content.opf").decode("utf-8")
    book_css = epub.read("OEBPS/book.css").decode("utf-8") if "OEBPS/book.css" in epub.namelist() else ""
    xhtml = {e.filename: epub.read(e).decode("utf-8") for e in entries if e.filename.endswith(".xhtml")}
items = dict(re.findall(r'<item id="([^"]+)" href="([^"]+)\.xhtml"', opf))
order = [items[ref] + ".html" for ref in re.findall(r'<itemref idref="([^"]+)"', opf) if ref in items]

# ----- the pages
pages = {p.relative_to(site).as_posix(): p for p in site.rglob("*.html") if p.name != "corvanta.html"}
if sorted(pages) != sorted(order):
    fail(f"the pages {sorted(pages)} are not the book's {sorted(order)}")
parsed = {}
for name, path in sorted(pages.items()):
    page = parsed[name] = Page()
    page.feed(path.read_text(encoding="utf-8"))
    description = page.meta.get("description", "")
    if not 20 <= len(description) <= 200:
        fail(f"{name}: the description is {description!r}")
    if page.links.get("canonical") != path.name:
        fail(f"{name}: the canonical link is {page.links.get('canonical')!r}")
    icon = page.links.get("icon")
    if not icon or not (path.parent / icon).resolve().is_file() or \
            (path.parent / icon).read_bytes()[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{name}: the icon link {icon!r} is not a PNG of the edition")
    for img in page.images:
        if int(img["width"]) * 3 != int(img["height"]) * 4:
            fail(f"{name}: a picture of {img['width']} x {img['height']}, not 4:3")
    magazine = [a["href"] for a in page.anchors if "corvanta.html" in a.get("href", "")]
    if not web and magazine:
        fail(f"{name}: links to the magazine page, which this export does not have: {magazine}")
    if web and name.startswith("reviews/") and magazine != [f"../corvanta.html#review={path.stem}"]:
        fail(f"{name}: the links into the magazine are {magazine}")

# Previous and next: from the first page every page once, in the menus' order.
def resolve(source, hrefs):
    return [posixpath.normpath(posixpath.join(posixpath.dirname(source), h)) for h in hrefs]


walk, at = [], order[0] if order else None
while at in parsed and at not in walk:
    walk.append(at)
    prev = resolve(at, [a["href"] for a in parsed[at].anchors if a.get("rel") == "prev"])
    if prev != walk[-2:-1]:
        fail(f"{at}: the previous page is {prev}, not {walk[-2:-1]}")
    nxt = resolve(at, [a["href"] for a in parsed[at].anchors if a.get("rel") == "next"])
    at = nxt[0] if len(nxt) == 1 else None
if walk != order:
    fail(f"previous and next walk {walk}, not the menus' order {order}")

# ----- the reviews' data
for name, page in parsed.items():
    if not name.startswith("reviews/"):
        continue
    if len(page.data) != 1:
        fail(f"{name}: {len(page.data)} blocks of structured data")
        continue
    data = json.loads(page.data[0])
    record = by_name.get(data.get("itemReviewed", {}).get("name"))
    if data.get("@type") != "Review" or record is None:
        fail(f"{name}: the data is not a Review of a release: {data.get('itemReviewed')}")
        continue
    ratings = {r["reviewAspect"]: (r["ratingValue"], r["worstRating"], r["bestRating"]) for r in data["reviewRating"]}
    want = {a: (record[a.lower()], 0, 10) for a in ("Playability", "Graphics", "Originality", "Sound")}
    if (data["author"]["name"], data["datePublished"], ratings) != (record["reviewer"], words["published"], want):
        fail(f"{name}: the data says {data['author']}, {data['datePublished']}, {ratings}")

# ----- the book
if not entries or entries[0].filename != "mimetype" or entries[0].compress_type != zipfile.ZIP_STORED or \
        entries[0].extra:
    fail("issue.epub: the mimetype entry is not first, stored and without extra field")
stored = [e.filename for e in entries[1:] if e.compress_type == zipfile.ZIP_STORED and not e.filename.endswith(".png")]
if stored:
    fail(f"issue.epub: entries stored, not compressed: {stored}")
if not book_css or "uppercase" in book_css or re.search(r"(html|body)\s*{[^}]*background", book_css) or "var(" in book_css:
    fail("issue.epub: book.css is missing, forces capitals, darkens the page or needs custom properties")
for entry, text in xhtml.items():
    if "style.css" in text or (entry != "OEBPS/nav.xhtml" and "book.css" not in text):
        fail(f"issue.epub: {entry} does not take the book's style sheet")
    if entry.startswith("OEBPS/reviews/") and "<br />" not in text:
        fail(f"issue.epub: {entry} keeps no line breaks")
creators = re.findall(r"<dc:creator[^>]*>([^<]+)</dc:creator>", opf)
if sorted(creators) != sorted({r["reviewer"] for r in releases}):
    fail(f"issue.epub: dc:creator {creators}")
identifier = uuid.uuid5(uuid.NAMESPACE_URL, f"corvanta:{words['title']}:{words['published']}")
for field, value in (("identifier", f"urn:uuid:{identifier}"), ("date", words["published"]), ("title", words["title"])):
    if f">{value}</dc:{field}>" not in opf:
        fail(f"issue.epub: dc:{field} is not {value}")
if not re.search(r"<dc:publisher>[^<]+</dc:publisher>", opf) or "dcterms:modified" not in opf:
    fail("issue.epub: no publisher or no dcterms:modified")

# ----- the colophon
colophon = parsed.get("colophon.html")
module = (site / "music" / "keb.snd").read_bytes()[:20].rstrip(b"\0").decode("cp437")
if colophon is None or any(r["reviewer"] not in colophon.text for r in releases) or credit not in colophon.text or \
        module not in colophon.text:
    fail("colophon.html does not name every reviewer, the credit line and the module")

# ----- the sitemap
if site_url:
    sitemap = (site / "sitemap.xml").read_text(encoding="utf-8")
    locs = re.findall(r"<loc>([^<]+)</loc>", sitemap)
    base = site_url.rstrip("/") + "/"
    if sorted(locs) != sorted(base + name for name in pages):
        fail(f"sitemap.xml lists {locs}")
elif (site / "sitemap.xml").exists():
    fail("sitemap.xml without a site address")

print(f"{len(pages)} pages, their data and the book checked" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
