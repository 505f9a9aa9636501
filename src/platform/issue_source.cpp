// The issue given on the command line (issue_source.h).
#include "platform/issue_source.h"

#include <filesystem>
#include <fstream>

#include "build_issue.h"

// A folder goes to the builder and anything else is read in chunks; on false, `bytes` may hold a
// partial read.
bool ReadIssueSource(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::error_code code;
    // With `code` passed, a missing path gives false instead of throwing, so the open below
    // reports it.
    if (std::filesystem::is_directory(path, code)) {
        BuildErrors errors;
        if (BuildIssueFile(path, bytes, errors)) return true;
        why = "the issue sources in " + path + " do not build:";
        for (const std::string& message : errors.messages) why += "\n  " + message;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the issue file " + path;
        return false;
    }
    bytes.clear();
    char chunk[1 << 16];
    // The last, short chunk fails the read but still has a count, so it is kept.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Checked per chunk, so an endless input stops at most 64 KB past the limit.
        if (bytes.size() > kMostIssueFileBytes) {
            why = "the issue file " + path + " is larger than any issue (16 MB)";
            return false;
        }
    }
    if (in.bad()) {
        why = "cannot read the issue file " + path;
        return false;
    }
    return true;
}
