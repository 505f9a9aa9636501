#!/usr/bin/env bash
# --version on each program: "NAME VERSION" on standard output alone, status 0.
# usage: version_option.sh VERSION NAME=PROGRAM...
set -u
version=$1
shift
for pair in "$@"; do
  name=${pair%%=*}
  program=${pair#*=}
  out=$(env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 "$program" --version 2>err.$$)
  status=$?
  err=$(cat err.$$)
  rm -f err.$$
  [ $status -eq 0 ] || { echo "FAIL: $name --version ended with $status"; exit 1; }
  [ "$out" = "$name $version" ] || { echo "FAIL: $name --version printed \"$out\", not \"$name $version\""; exit 1; }
  [ -z "$err" ] || { echo "FAIL: $name --version wrote to standard error: $err"; exit 1; }
  echo "  $out"
done
