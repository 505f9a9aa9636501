#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet
# (with sudo when not root), and says what it installs and how much it downloads.
#
# nodejs and npm count as present when their commands are on PATH: a machine whose
# Node.js comes from elsewhere (one package that holds both) must keep it, and Debian's
# npm would replace it.
set -euo pipefail

missing=()
for p in "$@"; do
  case $p in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" = 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# apt's own summary lines: what is downloaded and what it takes on disk.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -o Dpkg::Use-Pty=0 "${missing[@]}" \
  | grep -E '^(Need to get|After this operation|[0-9]+ upgraded)' || true
for p in "${missing[@]}"; do
  case $p in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || { echo "install-packages: $p did not install" >&2; exit 1; }
done
