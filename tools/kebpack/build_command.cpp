// kebpack build ISSUE_DIR OUT_DIR: checks the issue's sources and writes its resources.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "build_issue.h"
#include "kebpack.h"
#include "kit.h"
#include "output_files.h"

namespace {

// What a stop signal says before the build ends by it (the outputs' writer holds the
// signals back while a staging folder exists, so OUT is as it was whenever one comes).
char stopLines[2][512];
size_t stopLineLengths[2] = {0, 0};
volatile sig_atomic_t built = 0;  // 1 once the outputs are in place

void OnStop(int number) {
    const int line = built ? 1 : 0;
    if (stopLineLengths[line] > 0) (void)!::write(STDERR_FILENO, stopLines[line], stopLineLengths[line]);
    // Ends the way the signal ends a program, so a shell or make sees what happened.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void CatchStops(const std::filesystem::path& outDir) {
    std::snprintf(stopLines[0], sizeof stopLines[0], "kebpack build: stopped by a signal; %s stays as it was\n",
                  outDir.string().c_str());
    std::snprintf(stopLines[1], sizeof stopLines[1],
                  "kebpack build: stopped by a signal; the resources are written to %s\n", outDir.string().c_str());
    for (int line = 0; line < 2; ++line) stopLineLengths[line] = std::strlen(stopLines[line]);
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // One the build was started with ignored (nohup, a background job) stays ignored.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

}  // namespace

int KebpackBuild(const KebpackArgs& args) {
    if (args.size() != 2) {
        std::fputs("usage: kebpack build ISSUE_DIR OUT_DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path issueDir = args[0];
    const std::filesystem::path outDir = args[1];
    CatchStops(outDir);
    IssueData issue;
    BuildErrors errors;
    std::vector<BuiltResource> resources;
    // Nothing is written unless every source is sound, so a failed build leaves the
    // previous outputs as they were.
    const bool ok = ReadIssue(issueDir, issue, errors) && PackIssue(issue, resources, errors) &&
                    WriteIssueOutputs(issue, resources, outDir, errors);
    if (OutputsInPlace()) built = 1;
    ReportIssueProblems(stderr, issueDir, errors);
    if (!ok && OutputsInPlace()) {
        // Built, but what the earlier build left could not all be cleared away.
        std::fprintf(stderr, "kebpack build: the resources are written to %s, but not all is well (above)\n",
                     outDir.string().c_str());
        return 1;
    }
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
