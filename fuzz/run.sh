#!/usr/bin/env bash
# Fuzzes the implode decoder for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero when the fuzzer finds a crash, an
# overrun, a hang or a disagreement between the table-driven and the tree walk.
# Usage: fuzz/run.sh [SECONDS]   (default 60)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-60}

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz: $tool is not installed (make deps)"; exit 1; }
done

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANTA_FUZZ=ON -DCORVANTA_TESTS=OFF -DCORVANTA_DESKTOP=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_implode -j "$(nproc)"

# The fuzzer grows its own copy of the corpus; the seeds in the tree stay as they are.
corpus=$build/corpus
mkdir -p "$corpus"
cp -n "$root"/fuzz/seeds/* "$corpus"/ 2>/dev/null || true

cd "$build"
echo "fuzz: ImplodeDecode for $seconds seconds"
"$build/fuzz/fuzz_implode" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=66000 \
    -print_final_stats=1 "$corpus"
