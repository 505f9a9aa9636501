// The desktop's live preview: `corvanta --issue FILE --watch` looks at FILE every tenth of
// a second; when a new issue file has taken its place (kebpack watch replaces it whole)
// and it opens, the run ends and the program starts again on it at the page it showed,
// through --open. A file that does not open leaves the run as it is, with one line on
// standard error.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/backend_services.h"
#include "platform/issue_source.h"
#include "platform/program.h"
#include "platform/sdl/desktop.h"

namespace {

constexpr uint64_t kLookEveryMs = 100;

struct IssueWatch {
    bool active = false;
    std::string path;
    std::filesystem::file_time_type seen{};
    uintmax_t seenSize = 0;
    uint64_t nextLookMs = 0;
    std::string link;  // the page on screen, as --open takes it
    bool restart = false;
};
IssueWatch issueWatch;

bool Stamp(const std::string& path, std::filesystem::file_time_type& time, uintmax_t& size) {
    std::error_code code;
    time = std::filesystem::last_write_time(path, code);
    if (code) return false;
    size = std::filesystem::file_size(path, code);
    return !code;
}

}  // namespace

void WatchIssue(const std::string& path) {
    issueWatch = IssueWatch{};
    issueWatch.active = true;
    issueWatch.path = path;
    Stamp(path, issueWatch.seen, issueWatch.seenSize);
}

void NoteScreenLink(const std::string& link) {
    if (issueWatch.active) issueWatch.link = link;
}

void LookAtWatchedIssue() {
    if (!issueWatch.active || issueWatch.restart) return;
    const uint64_t now = SDL_GetTicks64();
    if (now < issueWatch.nextLookMs) return;
    issueWatch.nextLookMs = now + kLookEveryMs;
    std::filesystem::file_time_type time;
    uintmax_t size = 0;
    if (!Stamp(issueWatch.path, time, size) || (time == issueWatch.seen && size == issueWatch.seenSize)) return;
    issueWatch.seen = time;
    issueWatch.seenSize = size;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadIssueSource(issueWatch.path, bytes, why) || !IssueFileSound(bytes.data(), bytes.size(), why)) {
        std::fprintf(stderr, "corvanta: %s: %s; the preview keeps the issue it shows\n", issueWatch.path.c_str(),
                     why.c_str());
        return;
    }
    issueWatch.restart = true;
    RequestStop();
}

void RestartOnWatchedIssue(char* self) {
    if (!issueWatch.restart) return;
    std::vector<std::string> words{self, "--issue", issueWatch.path, "--watch"};
    std::string why;
    if (!issueWatch.link.empty() && PageLinkWellFormed(issueWatch.link, why)) {
        words.push_back("--open");
        words.push_back(issueWatch.link);
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    ::execvp(self, argv.data());
    std::fprintf(stderr, "corvanta: cannot start again on the new issue\n");
}
