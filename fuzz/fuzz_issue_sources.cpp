// The issue builder's readers (kebpack build) on damaged sources: a copy of issue/ in
// which one source file is replaced by the input's bytes (its first byte picks the file,
// in the order of their paths). The builder must refuse the issue with messages or take
// it with every table at the size the magazine relies on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "build_issue.h"
#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

struct Source {
    fs::path path;  // within the copy
    std::string bytes;
};
std::vector<Source> sources;
fs::path copy;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const fs::path& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) __builtin_trap();
}

// Every source the builder reads: the issue's files but its notes and its generators.
bool IsSource(const fs::path& relative) { return *relative.begin() != "generators" && relative.extension() != ".md"; }

// A mark of each source's own: a function a source's inputs alone reach, so that the
// corpus keeps inputs for every source (the whole seeds all read the same issue, which
// the fuzzer would otherwise take for one input).
constexpr size_t kMostSources = 64;
template <size_t N>
[[gnu::noinline]] void MarkSource() {
    [[maybe_unused]] static volatile size_t reached;
    reached = N;
}
template <size_t... N>
constexpr std::array<void (*)(), sizeof...(N)> SourceMarks(std::index_sequence<N...>) {
    return {&MarkSource<N>...};
}
constexpr auto kSourceMarks = SourceMarks(std::make_index_sequence<kMostSources>());

bool Whole(const IssueData& issue) {
    if (issue.module.empty() || issue.issueIndex.empty() || issue.reviewText.empty() ||
        issue.startupPicture.size() != kBuildPictureBytes || issue.menuBackdrop.size() != kBuildPictureBytes ||
        issue.pageBackdrop.size() != kBuildPictureBytes)
        return false;
    for (int n = 1; n <= kBuildAdverts; ++n)
        if (issue.advertPicture[static_cast<size_t>(n)].size() != kBuildAdvertBytes) return false;
    for (int n = 1; n <= kBuildArticles; ++n) {
        const auto& block = issue.articleBlock[static_cast<size_t>(n)];
        if (block.size() < 2 || static_cast<size_t>(block[0] | block[1] << 8) != block.size()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!EnterFuzzScratchFolder("fuzz-issue-sources")) __builtin_trap();
    copy = FuzzScratchFolder() / "issue";
    fs::copy(CORVANTA_SOURCE_DIR "/issue", copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        const fs::path relative = fs::relative(entry.path(), copy);
        if (entry.is_regular_file() && IsSource(relative)) sources.push_back({entry.path(), ReadWhole(entry.path())});
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    if (sources.empty() || sources.size() > kMostSources) __builtin_trap();
    if (const char* folder = FuzzSeedFolder()) {
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::string seed = std::string(1, static_cast<char>(i)) + sources[i].bytes;
            std::string name = fs::relative(sources[i].path, copy).string();
            std::replace(name.begin(), name.end(), '/', '-');
            WriteWhole(fs::path(folder) / name, seed.data(), seed.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t which = data[0] % sources.size();
    kSourceMarks[which]();
    const Source& source = sources[which];
    WriteWhole(source.path, reinterpret_cast<const char*>(data + 1), size - 1);
    IssueData issue;
    BuildErrors errors;
    const bool ok = ReadIssue(copy, issue, errors);
    if (ok ? !errors.messages.empty() || !Whole(issue) : errors.messages.empty()) __builtin_trap();
    WriteWhole(source.path, source.bytes.data(), source.bytes.size());
    return 0;
}
