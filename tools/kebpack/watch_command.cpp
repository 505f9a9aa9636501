// kebpack watch ISSUE_DIR OUT_FILE: the live preview's builder. The sources are looked at
// every 50 ms; once a change has settled (two looks agree), the issue is built again and
// OUT_FILE replaced whole, so that a program or a page that watches it always finds a
// complete issue file. A build that fails keeps the last good file, prints the builder's
// messages and leaves them in OUT_FILE.log for a page to show; the next good build
// removes the log. Ctrl+C (or SIGTERM) ends the watch with status 0.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "kit.h"
#include "output_files.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(50);
constexpr size_t kMostCachedBlocks = 64;

// The packed blocks of earlier builds by their contents, so that a save packs only the
// blocks it changed (an edited review: the index and the review text). Packing is the
// build's slow part; the blocks are packed side by side, hence the lock.
struct PackedCache {
    std::mutex lock;
    std::map<std::pair<uint64_t, uint16_t>, std::vector<uint8_t>> blocks;
};
PackedCache cache;

uint64_t ContentHash(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull ^ size;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

std::vector<uint8_t> CachedEncode(const uint8_t* data, size_t size, uint16_t flags, ImplodeEnding* ending) {
    if (ending) return ImplodeEncode(data, size, flags, ending);
    const auto key = std::make_pair(ContentHash(data, size), flags);
    {
        const std::lock_guard<std::mutex> held(cache.lock);
        const auto it = cache.blocks.find(key);
        if (it != cache.blocks.end()) return it->second;
    }
    std::vector<uint8_t> packed = ImplodeEncode(data, size, flags, nullptr);
    const std::lock_guard<std::mutex> held(cache.lock);
    if (cache.blocks.size() >= kMostCachedBlocks) cache.blocks.clear();  // a long session's old blocks go
    return cache.blocks[key] = std::move(packed);
}

volatile std::sig_atomic_t stopWatching = 0;
void OnStop(int) { stopWatching = 1; }

// What the sources are now: every file's name, size and time of change, in a line each.
// Hidden files (an editor's swap files) and the outputs themselves do not count.
std::string SourcesState(const fs::path& dir, const fs::path& out) {
    std::string state;
    std::error_code code;
    const fs::path outAbsolute = fs::absolute(out, code);
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory(code)) it.disable_recursion_pending();
            continue;
        }
        const fs::path absolute = fs::absolute(it->path(), code);
        if (absolute == outAbsolute || absolute.string() == outAbsolute.string() + ".log") continue;
        std::error_code e;
        if (!it->is_regular_file(e)) continue;
        const auto size = it->file_size(e);
        const auto time = it->last_write_time(e).time_since_epoch().count();
        state += it->path().string() + " " + std::to_string(size) + " " + std::to_string(time) + "\n";
    }
    return state;
}

// The builder's report as text, for the log.
std::string ReportText(const fs::path& dir, const BuildErrors& errors) {
    std::FILE* memory = std::tmpfile();
    if (!memory) return "the issue does not build\n";
    ReportIssueProblems(memory, dir, errors);
    std::string text;
    std::rewind(memory);
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, memory)) > 0) text.append(chunk, n);
    std::fclose(memory);
    return text;
}

// One build: true when OUT was replaced.
bool BuildOnce(const fs::path& dir, const fs::path& out) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> file;
    BuildErrors errors;
    const fs::path log = out.string() + ".log";
    std::string error;
    if (!BuildIssueFile(dir, file, errors, CachedEncode)) {
        const std::string report = ReportText(dir, errors);
        std::fputs(report.c_str(), stderr);
        std::fprintf(stderr, "kebpack watch: %zu problem%s; %s keeps the last good issue\n", errors.messages.size(),
                     errors.messages.size() == 1 ? "" : "s", out.string().c_str());
        if (!WriteWholeFile(log, report.data(), report.size(), error))
            std::fprintf(stderr, "kebpack watch: %s %s\n", log.string().c_str(), error.c_str());
        return false;
    }
    // Warnings (a build that is surely wrong somewhere) are said, and the file still made.
    if (!errors.messages.empty()) ReportIssueProblems(stderr, dir, errors);
    if (!WriteWholeFile(out, file.data(), file.size(), error)) {
        std::fprintf(stderr, "kebpack watch: %s %s\n", out.string().c_str(), error.c_str());
        return false;
    }
    std::error_code code;
    fs::remove(log, code);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("kebpack watch: %s built into %s (%lld ms)\n", dir.string().c_str(), out.string().c_str(),
                static_cast<long long>(ms));
    std::fflush(stdout);
    return true;
}

}  // namespace

int KebpackWatch(const KebpackArgs& args) {
    if (args.size() != 2) {
        std::fputs("usage: kebpack watch ISSUE_DIR OUT_FILE\n", stderr);
        return kUsageStatus;
    }
    const fs::path dir = args[0], out = args[1];
    std::error_code code;
    if (!fs::is_directory(dir, code)) {
        std::fprintf(stderr, "kebpack watch: %s: not a folder\n", dir.string().c_str());
        return 1;
    }
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    std::printf("kebpack watch: watching %s (Ctrl+C stops)\n", dir.string().c_str());
    std::fflush(stdout);
    std::string built = SourcesState(dir, out);
    BuildOnce(dir, out);
    while (!stopWatching) {
        std::this_thread::sleep_for(kLookEvery);
        std::string now = SourcesState(dir, out);
        if (now == built) continue;
        // A save may come in several writes: build once two looks agree.
        for (;;) {
            std::this_thread::sleep_for(kLookEvery);
            std::string again = SourcesState(dir, out);
            if (again == now || stopWatching) break;
            now = std::move(again);
        }
        built = std::move(now);
        BuildOnce(dir, out);
    }
    std::printf("kebpack watch: stopped\n");
    return 0;
}
