#!/usr/bin/env bash
# Fuzzes, under AddressSanitizer and UndefinedBehaviorSanitizer: the implode decoder, the
# module player, the magazine's readers of its issue files, the headless script parser
# and the issue builder's readers. Exits non-zero when a fuzzer finds a crash, an
# overrun, a hang, or a broken promise of the code under test (the decoder's two walks
# disagreeing, a module that leaves the heap short, a saved review unlike its page, a
# script or an issue taken in a form it must refuse).
#
# Usage: fuzz/run.sh [SECONDS]       all the targets in SECONDS together (default 60, as
#                                    make test runs them), shared evenly
#        fuzz/run.sh --each SECONDS  each target for SECONDS (make fuzz, FUZZ_SECONDS)
# With --each, each target's corpus grows in build/fuzz/corpus-NAME, kept from run to run;
# the shared run starts every time from the seeds alone (build/fuzz/smoke-NAME, made
# afresh), so that a grown corpus never takes longer to read than the run may take. The
# seeds in the source tree stay as they are. What a fuzzer finds is left in build/fuzz as
# NAME-crash-..., NAME-timeout-...: the target run on that file (an absolute path, as the
# targets work in a folder of their own) shows it again.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
targets=(implode module issue_files script issue_sources issue_loader)
if [ "${1:-}" = --each ]; then
    each=${2:?"usage: fuzz/run.sh --each SECONDS"}
    corpus_stem=corpus
else
    each=$(( ${1:-60} / ${#targets[@]} ))
    corpus_stem=smoke
    rm -rf "$build"/smoke-*
fi
[ "$each" -ge 1 ] || each=1

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz: $tool is not installed (make deps)"; exit 1; }
done

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANTA_FUZZ=ON -DCORVANTA_TESTS=OFF -DCORVANTA_DESKTOP=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target make_module_seeds $(printf 'fuzz_%s ' "${targets[@]}") -j "${JOBS:-$(nproc)}"

# corpus NAME: the target's corpus folder, seeded when new.
corpus() {
    local dir=$build/$corpus_stem-$1
    mkdir -p "$dir"
    if [ -z "$(ls -A "$dir")" ]; then
        case $1 in
            implode) cp "$root"/fuzz/seeds/* "$dir"/ ;;
            module) "$build/fuzz/make_module_seeds" "$dir" ;;
            script) printf 'wait 1\nkey n\nwait 4\nkey Space\nwait 60\nshot menu\nclick 10 190\ntype abc\nremove x.rev\n' >"$dir/tour" ;;
            *) (cd "$build" && FUZZ_WRITE_SEEDS=$dir "$build/fuzz/fuzz_$1" >/dev/null 2>&1) ;;
        esac
    fi
    echo "$dir"
}

# What each target is, the most bytes of one input, and its own options: the issue
# builder's inputs are whole source files from the start (pictures and the module are
# tens of kilobytes), not grown a few bytes at a time.
describe() {
    case $1 in
        implode) echo "ImplodeDecode|66000|" ;;
        module) echo "LoadModule and three seconds of play|70000|" ;;
        issue_files) echo "damaged kebissue.idx and kebissue.txt through the lists, rankings and reviews|50000|" ;;
        script) echo "the headless script parser|4096|" ;;
        issue_sources) echo "the issue builder with one source of issue/ damaged|70000|-len_control=0" ;;
        issue_loader) echo "the issue loader on damaged issue files|400000|-len_control=0" ;;
    esac
}

cd "$build"
for t in "${targets[@]}"; do
    IFS='|' read -r what max_len own <<<"$(describe "$t")"
    dir=$(corpus "$t")
    echo "fuzz: $what for $each seconds"
    "$build/fuzz/fuzz_$t" -max_total_time="$each" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" \
        -artifact_prefix="$build/$t-" -print_final_stats=1 $own "$dir"
done
