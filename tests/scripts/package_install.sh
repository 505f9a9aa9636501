#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR with the prefix /usr: exactly the files the
# package holds, each in its place and sound. The programs run from there, the icons
# are PNGs of their sizes, the manual pages and the metadata carry the version, the
# desktop entry starts an installed program with an installed icon; desktop-file-validate,
# appstreamcli (tools/validate-metainfo.sh) and man check the entry, the metadata and the
# pages where installed (each says it is skipped where not); the README and the pages of
# docs/ are installed gzipped, whole, with every page the README links to.
#
# usage: package_install.sh BUILD_DIR VERSION desktop|no-desktop
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$1
version=$2
desktop=$3
id=org.corvanta.Corvanta

dest=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-install.XXXXXX")
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest.log" 2>&1 || { cat "$dest.log"; rm -f "$dest.log"; fail "cmake --install failed"; }
rm -f "$dest.log"
usr=$dest/usr

expected=(bin/corvanta-headless bin/kebpack
  share/man/man1/corvanta-headless.1.gz share/man/man1/kebpack.1.gz
  share/doc/corvanta/copyright share/doc/corvanta/changelog.gz share/doc/corvanta/README.md.gz
  share/doc/corvanta/authors-guide.md share/doc/corvanta/docs/main-menu.png)
# The pages of docs/, which the README leads to, gzipped beside it as in the sources.
doc_pages=(architecture browser building-and-testing export packaging running your-own-issue)
for page in "${doc_pages[@]}"; do
  expected+=("share/doc/corvanta/docs/$page.md.gz")
done
for schema in adverts groups issue releases startup-colour-table; do
  expected+=("share/corvanta/schemas/$schema.schema.json")
done
sizes=(16 32 48 64 128 256)
if [ "$desktop" = desktop ]; then
  expected+=(bin/corvanta share/man/man6/corvanta.6.gz share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg)
  for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
fi

# Nothing missing and nothing else: everything under DESTDIR is under the prefix.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) \
  || fail "the installed files differ from the list (< expected, > installed)"
[ -z "$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside the prefix: $(ls "$dest")"

for p in "$usr"/bin/*; do [ -x "$p" ] || fail "$p is not executable"; done
for f in $(cd "$usr" && find share -type f); do
  [ "$(stat -c %a "$usr/$f")" = 644 ] || fail "$f has mode $(stat -c %a "$usr/$f"), not 644"
done
"$usr/bin/corvanta-headless" --help | grep -q '^usage: corvanta-headless' || fail "the installed corvanta-headless does not run"
status=0
"$usr/bin/kebpack" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "the installed kebpack without a command ended with $status, not 2"

# The manual pages: whole gzip files of this version, and, with man, no warnings.
for page in "$usr"/share/man/man*/*.gz; do
  gzip -t "$page" || fail "$page is not a whole gzip file"
  zcat "$page" | head -n 1 | grep -q "^\.TH .*\"Corvanta $version\"" || fail "$page is not of version $version"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot show $page"
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  fi
done
command -v man >/dev/null || echo "skipped: man is not installed; the pages' formatting was not checked"

zcat "$usr/share/doc/corvanta/changelog.gz" | head -n 1 | grep -q "^corvanta ($version) " \
  || fail "the changelog does not start with version $version"
[ "$(zcat "$usr/share/doc/corvanta/README.md.gz" | sed -n 1p)" = "# Corvanta" ] || fail "README.md.gz is not the README"
# Each page whole and the page of its name; the README's links into docs/ each name one.
for page in "${doc_pages[@]}"; do
  installed=$usr/share/doc/corvanta/docs/$page.md.gz
  gzip -t "$installed" || fail "docs/$page.md.gz is not a whole gzip file"
  cmp -s <(zcat "$installed") "$here/../../docs/$page.md" || fail "docs/$page.md.gz is not docs/$page.md"
done
for link in $(zcat "$usr/share/doc/corvanta/README.md.gz" | grep -o '](docs/[^)#]*' | sed 's/^](//' | sort -u); do
  [ -e "$usr/share/doc/corvanta/$link" ] || [ -e "$usr/share/doc/corvanta/$link.gz" ] \
    || fail "the installed README links to $link, which is not installed"
done
[ "$(head -c 8 "$usr/share/doc/corvanta/docs/main-menu.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "docs/main-menu.png is not a PNG"
# The copyright in Debian's machine-readable format (python3-debian's reader, strict, in
# Debian's Python, which another python3 on the PATH may not be): the code MIT and the
# issue's content CC-BY-4.0, each licence with its text.
debian_python=/usr/bin/python3
if "$debian_python" -c 'import debian.copyright' 2>/dev/null; then
  "$debian_python" - "$usr/share/doc/corvanta/copyright" <<'END' || fail "the copyright file is not in the machine-readable format, or lacks a licence"
import sys
from debian import copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = copyright.Copyright(f, strict=True)
def licence(path):
    return c.find_files_paragraph(path).license.synopsis
assert licence("src/shell/main.cpp") == "MIT", licence("src/shell/main.cpp")
assert licence("issue/reviews/02-vault-runner.txt") == "CC-BY-4.0"
assert licence("issue/generators/music.cpp") == "MIT"
texts = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
assert "Permission is hereby granted" in texts["MIT"]
assert "Attribution 4.0 International Public License" in texts["CC-BY-4.0"]
END
else
  echo "skipped: python3-debian is not installed; the copyright's format was not checked"
fi

[ "$desktop" = desktop ] || { echo "package_install: passed (without the desktop program)"; exit 0; }

# The icons: PNGs whose header has their folder's size.
for s in "${sizes[@]}"; do
  icon=$usr/share/icons/hicolor/${s}x${s}/apps/$id.png
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
  read -r w h < <(od -An -j16 -N8 -tu1 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$w x $h" = "$s x $s" ] || fail "$icon is $w x $h, not $s x $s"
done
grep -q '<svg ' "$usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

# The desktop entry starts an installed program and names the installed icon.
entry=$usr/share/applications/$id.desktop
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -n "$exec_program" ] && [ -x "$usr/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"

# The metadata names the entry and carries this version.
metainfo=$usr/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata does not name $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate warns: $out"
else
  echo "skipped: desktop-file-validate is not installed (package desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  out=$("$here/../../tools/validate-metainfo.sh" "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
else
  echo "skipped: appstreamcli is not installed (package appstream)"
fi
echo "package_install: passed"
