#!/usr/bin/env bash
# Fuzzes the implode decoder and the module player, each for a bounded time, under
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero when a fuzzer finds a
# crash, an overrun, a hang, a disagreement between the decoder's table-driven and tree
# walks, or a module that leaves the heap short.
# Usage: fuzz/run.sh [SECONDS]   (each target; default 30)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-30}

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz: $tool is not installed (make deps)"; exit 1; }
done

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-include $root/fuzz/source_location_shim.h" \
    -DCORVANTA_FUZZ=ON -DCORVANTA_TESTS=OFF -DCORVANTA_DESKTOP=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_implode fuzz_module make_module_seeds -j "$(nproc)"

# Each fuzzer grows its own copy of the corpus; the seeds in the tree stay as they are.
implode_corpus=$build/corpus
mkdir -p "$implode_corpus"
cp -n "$root"/fuzz/seeds/* "$implode_corpus"/ 2>/dev/null || true
module_corpus=$build/module-corpus
mkdir -p "$module_corpus"
"$build/fuzz/make_module_seeds" "$module_corpus"

cd "$build"
echo "fuzz: ImplodeDecode for $seconds seconds"
"$build/fuzz/fuzz_implode" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=66000 \
    -print_final_stats=1 "$implode_corpus"
echo "fuzz: LoadModule and three seconds of play for $seconds seconds"
"$build/fuzz/fuzz_module" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
    -print_final_stats=1 "$module_corpus"
