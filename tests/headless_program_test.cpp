// The corvanta-headless program end to end: options, script, report, exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "test_support.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
    nlohmann::json report;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ProgramRun RunProgram(const std::string& script, const std::string& options = "") {
    {
        std::ofstream("script.txt") << script;
    }
    std::string command = std::string(CORVANTA_HEADLESS_PROGRAM) + " --script script.txt --report report.json " + options +
                          " >out.txt 2>err.txt";
    ProgramRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile("out.txt");
    run.err = ReadFile("err.txt");
    if (std::filesystem::exists("report.json")) run.report = nlohmann::json::parse(ReadFile("report.json"));
    return run;
}

}  // namespace

TEST(HeadlessProgram, AWholeRunReportsItsEnd) {
    TempDirectory dir;
    ProgramRun run = RunProgram("wait 1\nkey n\nwait 4\nkey Space\nwait 60\nshot menu\nkey Escape\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "\nSoundblaster detected.\nMouse detected.\n\nUse:  [M]ouse [N]one\nPlease wait...\n"
              "A \xC2\xB7 Brimwork \xC2\xB7 Release\n\nCorvanta  Issue# 2 '93\nFebruary 7th, 1993\n");
    const auto& r = run.report;
    EXPECT_EQ(r["exit_status"], 0);
    EXPECT_TRUE(r["runtime_error"].is_null());
    EXPECT_EQ(r["text_screen"].size(), 25u);
    EXPECT_EQ(r["text_screen"][0], "A \xC2\xB7 Brimwork \xC2\xB7 Release");
    EXPECT_EQ(r["bios_keyboard"]["head"], 0x1E);
    EXPECT_EQ(r["bios_keyboard"]["tail"], 0x30);
    nlohmann::json keys = nlohmann::json::array();
    for (int c : {0xFA, 0xFA, 0x4B, 0xFA, 0x45, 0xFA, 0x42, 0xFA, 0xFA}) keys.push_back({c, 0});
    EXPECT_EQ(r["bios_keyboard"]["keys"], keys);
    EXPECT_GT(r["frames"].get<int>(), 0);
    EXPECT_GT(r["virtual_seconds"].get<double>(), 65.0);
    EXPECT_TRUE(std::filesystem::exists("menu.png"));
    for (const char* f : {"keb.snd", "kebissue.idx", "kebissue.txt"}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

TEST(HeadlessProgram, ABadScriptLineIsNamedBeforeTheRunStarts) {
    TempDirectory dir;
    ProgramRun run = RunProgram("wait 1\nkey n\nclick here\n");
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("script.txt: script line 3"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("keb.snd"));  // nothing ran
}

TEST(HeadlessProgram, TheTimeLimitStopsARunThatWaitsForever) {
    TempDirectory dir;
    ProgramRun run = RunProgram("", "--max-time 5");
    EXPECT_EQ(run.status, 124);
    EXPECT_NE(run.err.find("virtual-time limit"), std::string::npos) << run.err;
    EXPECT_EQ(run.report["exit_status"], 124);
    EXPECT_FALSE(std::filesystem::exists("keb.snd"));  // the stopped run cleans up
}
