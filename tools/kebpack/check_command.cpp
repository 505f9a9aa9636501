// kebpack check ISSUE_DIR: the builder's checks and the warnings, nothing packed or
// written.
#include "kit.h"

// Runs ReadIssue on the one folder given and prints what it collected through ReportIssueProblems.
// The exit status follows ReadIssue alone, 1 when it fails and 0 otherwise, so warnings do not
// fail a check; a wrong argument count gives kUsageStatus.
int KebpackCheck(const KebpackArgs& args) {
    if (args.size() != 1) {
        std::fputs("usage: kebpack check ISSUE_DIR\n", stderr);
        return kUsageStatus;
    }
    const std::filesystem::path issueDir = args[0];
    IssueData issue;
    BuildErrors errors;
    const bool ok = ReadIssue(issueDir, issue, errors);
    const size_t warnings = ReportIssueProblems(stderr, issueDir, errors);
    // 1 gives "1 warning"; 0 and 2 give "0 warnings" and "2 warnings".
    const auto plural = [](size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
    if (!ok) {
        std::fprintf(stderr, "kebpack check: %s and %s in %s\n", plural(errors.messages.size(), "problem").c_str(),
                     plural(warnings, "warning").c_str(), issueDir.string().c_str());
        return 1;
    }
    std::printf("kebpack check: %s builds, %s\n", issueDir.string().c_str(), plural(warnings, "warning").c_str());
    return 0;
}
