// Writes every review of the issue into the current folder as the magazine saves it
// (NAME.rev, with E on its page), through the headless back end; the data files it
// unpacks on the way are removed again. The monkey (tools/monkey.sh) holds each review a
// random run saves against these. Exits 1 when a review saved differs from its page or
// the run ends in an error.
#include <cstdio>

#include "issue_tour.h"
#include "platform/program.h"
#include "shell/shell.h"

int main() {
    HeadlessOptions options;
    options.mouse = false;
    options.soundCard = false;
    options.keepLogs = false;
    ResetMagazine();
    HeadlessReset(options);
    bool same = false;
    const std::optional<int> status = HeadlessRun([&] {
        InitialiseProgram();
        same = TourTheIssue();
    });
    for (const char* name : {"keb.snd", "kebissue.idx", "kebissue.txt"}) std::remove(name);
    if (status) std::fprintf(stderr, "review_pages: the run ended with status %d\n", *status);
    if (!same) std::fprintf(stderr, "review_pages: a saved review differs from its page\n");
    return status || !same ? 1 : 0;
}
