#!/usr/bin/env bash
# Validates AppStream metadata with appstreamcli, offline, and passes only where the
# validator finds no error and no warning (its own verdict, the exit status, not its
# wording). Used by the tests' install check and by make deb.
#
# The one exception: Corvanta has no homepage yet, so the metadata has no
# <url type="homepage">, and AppStream 1.0 (Debian 13) warns about that
# (url-homepage-missing). That warning alone is taken down to an info until there is a
# homepage to name; then the URL goes into the metadata and this override goes. Older
# validators (AppStream 0.16, Debian 12) have no such check and refuse to override a tag
# they do not know, so the file is then validated as it is. Either way nothing else is
# let through: a file passes with every check but that one at its own severity, or with
# every check.
#
# usage: tools/validate-metainfo.sh FILE.metainfo.xml
set -uo pipefail

file=${1:?usage: validate-metainfo.sh FILE.metainfo.xml}
[ -f "$file" ] || { echo "validate-metainfo: no file $file" >&2; exit 1; }

report=$(appstreamcli validate --no-net --override=url-homepage-missing=info "$file" 2>&1) && exit 0
report=$(appstreamcli validate --no-net "$file" 2>&1) && exit 0
echo "$report"
echo "validate-metainfo: appstreamcli finds errors or warnings in $file" >&2
exit 1
