// The magazine's readers of its two issue files on damaged files: the input is a
// kebissue.idx (its length first, as a little-endian word) and a kebissue.txt (the rest).
// Each input is read as a reader would read it: the release lists built in both orders
// (by group and by game type), both rankings paged through, and every review page shown,
// paged through to its end and saved. A damaged file must end the run with a runtime
// error or be shown as it is; each saved review must hold its page's lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_scratch.h"
#include "issue_tour.h"
#include "shell/shell.h"

namespace {

void WriteWhole(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) __builtin_trap();
    if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);
}

void ReadTheIssue() {
    BuildFontTable();
    InitText();
    InitMenus();
    if (!TourTheIssue()) __builtin_trap();  // a saved review unlike its page
}

HeadlessOptions Options() {
    HeadlessOptions options;
    options.mouse = false;
    options.soundCard = false;
    options.keepLogs = false;
    options.maxSeconds = 100000.0;  // far beyond any tour: reaching it is a hang
    return options;
}

void WriteSeeds(const char* folder) {
    HeadlessReset(Options());
    if (HeadlessRun(WriteDataFiles)) __builtin_trap();
    const std::string index = ReadWholeFile(kIssueIndexName), text = ReadWholeFile(kReviewTextName);
    struct Seed {
        const char* name;
        size_t indexBytes, textBytes;
    };
    const Seed seeds[] = {
        {"issue", index.size(), text.size()},
        {"three-records", 3 * kReleaseRecordBytes, text.size()},
        {"cut-text", index.size(), text.size() / 3},
        {"empty", 0, 0},
    };
    for (const Seed& s : seeds) {
        std::string bytes;
        bytes += static_cast<char>(s.indexBytes & 0xFF);
        bytes += static_cast<char>(s.indexBytes >> 8);
        bytes += index.substr(0, s.indexBytes) + text.substr(0, s.textBytes);
        std::ofstream(std::string(folder) + "/" + s.name, std::ios::binary) << bytes;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!EnterFuzzScratchFolder("fuzz-issue-files")) __builtin_trap();
    if (const char* seeds = FuzzSeedFolder()) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t indexBytes = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    ClearFuzzScratchFolder();
    WriteWhole(kIssueIndexName, data + 2, indexBytes);
    WriteWhole(kReviewTextName, data + 2 + indexBytes, size - 2 - indexBytes);
    ResetMagazine();
    HeadlessReset(Options());
    const std::optional<int> status = HeadlessRun(ReadTheIssue);
    if (status == 124) __builtin_trap();  // the tour never ended
    ResetMagazine();
    return 0;
}
