// kebpack build ISSUE_DIR OUT_DIR: checks the issue's sources and writes its resources.
#include <cstdio>

#include "build_issue.h"
#include "kebpack.h"
#include "kit.h"

int KebpackBuild(const KebpackArgs& args) {
    if (args.size() != 2) {
        std::fputs("usage: kebpack build ISSUE_DIR OUT_DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path issueDir = args[0];
    const std::filesystem::path outDir = args[1];
    IssueData issue;
    BuildErrors errors;
    std::vector<BuiltResource> resources;
    // Nothing is written unless every source is sound, so a failed build leaves the
    // previous outputs as they were.
    const bool ok = ReadIssue(issueDir, issue, errors) && PackIssue(issue, resources, errors) &&
                    WriteIssueOutputs(issue, resources, outDir, errors);
    ReportIssueProblems(stderr, issueDir, errors);
    if (!ok) {
        std::fprintf(stderr, "kebpack build: %zu problem%s in %s; nothing built\n", errors.messages.size(),
                     errors.messages.size() == 1 ? "" : "s", issueDir.string().c_str());
        return 1;
    }
    for (const auto& r : resources) {
        if (r.compressed) {
            std::printf("  %-20s flags %04Xh  %6zu -> %6u bytes\n", r.name.c_str(), r.flags, r.bytes.size() - 2,
                        r.unpackedSize);
        } else {
            std::printf("  %-20s plain        %6u bytes\n", r.name.c_str(), r.unpackedSize);
        }
    }
    std::printf("kebpack build: %zu resources from %s written to %s\n", resources.size(), issueDir.string().c_str(),
                outDir.string().c_str());
    return 0;
}
