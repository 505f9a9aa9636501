#!/bin/bash
# Runs a generator into an empty folder and checks that every file it writes is
# committed under the issue folder, byte for byte.
#   issue_generators.sh GENERATOR ISSUE_DIR
set -euo pipefail
generator=$1
issue=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$generator" "$out"
written=$(cd "$out" && find . -type f | sed 's|^\./||' | sort)
if [ -z "$written" ]; then
  echo "$generator wrote nothing" >&2
  exit 1
fi
status=0
for file in $written; do
  if [ ! -f "$issue/$file" ]; then
    echo "$file: written by the generator but not committed under $issue" >&2
    status=1
  elif ! cmp -s "$out/$file" "$issue/$file"; then
    echo "$file: differs from what the generator writes now; run $generator $issue" >&2
    status=1
  fi
done
exit $status
