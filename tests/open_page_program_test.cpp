// corvanta-headless --open PAGE end to end: a malformed page is a usage error before
// anything runs; a page opens with the picture the reader's keys reach and its words in
// the report; a review the issue lacks opens the main menu with a line on standard error.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace {

// Each test writes a timed script into its folder, runs the built program through the shell and
// judges it from outside: exit status, standard error, JSON report and captured pictures. Headless
// performs one run and returns the first three, while pictures stay under shots and are read later
// with Slurp. File names are fixed and relative, so two runs in one test overwrite each other's
// script, output and report, and their pictures need different shot names.
struct HeadlessRunResult {
    int status = -1;
    std::string err;
    nlohmann::json report;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program on `script` with `options` (words without quotes), in the current folder.
HeadlessRunResult Headless(const std::string& script, const std::string& options) {
    std::ofstream("script.txt") << script;
    std::filesystem::remove("report.json");
    const std::string command = std::string(CORVANTA_HEADLESS_PROGRAM) +
                                " --script script.txt --capture shots --report report.json " + options +
                                " >out.txt 2>err.txt";
    HeadlessRunResult run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = Slurp("err.txt");
    if (std::filesystem::exists("report.json")) run.report = nlohmann::json::parse(Slurp("report.json"));
    return run;
}

}  // namespace

TEST(HeadlessOpen, AMalformedPageIsAUsageErrorBeforeAnythingRuns) {
    TempDirectory dir;
    for (const char* bad :
         {"revew=Dragonmo", "review=", "review=Dragonmoor", "article=6", "rankings=top", "menu=options"}) {
        SCOPED_TRACE(bad);
        const HeadlessRunResult run = Headless("wait 1\n", std::string("--open ") + bad);
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.err.rfind("corvanta-headless: --open " + std::string(bad) + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("[--open PAGE]"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists("keb.snd"));
        EXPECT_FALSE(std::filesystem::exists("report.json"));
    }
    const HeadlessRunResult bare = Headless("wait 1\n", "--open");
    EXPECT_EQ(bare.status, 64);
    EXPECT_NE(bare.err.find("--open needs a value"), std::string::npos) << bare.err;
}

TEST(HeadlessOpen, AReviewOpensAsTheKeysReachItWithItsWordsInTheReport) {
    TempDirectory dir;
    const HeadlessRunResult keys = Headless(
        "wait 1\nkey n\nwait 4\nkey Space\nwait 20\nkey Enter\nwait 2\nkey Enter\nwait 2\nkey Enter\nwait 3\n"
        "shot keys\n",
        "--max-time 40");
    ASSERT_EQ(keys.status, 124) << keys.err;
    const HeadlessRunResult link =
        Headless("wait 4\nshot link\nkey e\nwait 2\n", "--open review=Dragonmo --no-mouse --max-time 8");
    ASSERT_EQ(link.status, 124) << link.err;
    EXPECT_EQ(link.err.find("cannot open"), std::string::npos) << link.err;
    const std::string shot = Slurp("shots/link.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot == Slurp("shots/keys.png")) << "the page opened by its link differs from the one the keys reach";

    EXPECT_EQ(link.report["screen"]["link"], "review=Dragonmo");
    std::string saved = Slurp("Dragonmo.rev");
    // Each CR of a CR LF erased (GCC 12 at -O2 takes a replace here for an overlapping
    // copy inside std::string, a false -Wrestrict).
    for (size_t at; (at = saved.find("\r\n")) != std::string::npos;) saved.erase(at, 1);
    EXPECT_EQ(link.report["screen"]["text"], saved);
}

TEST(HeadlessOpen, AReviewTheIssueLacksOpensTheMainMenuWithALineOnStandardError) {
    TempDirectory dir;
    const HeadlessRunResult run = Headless("wait 4\n", "--open review=Nothing --max-time 6");
    EXPECT_EQ(run.status, 124);
    EXPECT_EQ(
        run.err.rfind("corvanta-headless: cannot open \"review=Nothing\": the issue has no review of that name; the "
                      "main menu is open instead\n",
                      0),
        0u)
        << run.err;
    EXPECT_EQ(run.report["screen"]["link"], "menu=main");
    EXPECT_EQ(run.report["screen"]["text"].get<std::string>().rfind("Main menu\nReviews (selected)\n", 0), 0u);
}
