// The corvanta-headless program end to end: options, script, report, exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace {

// What one finished run left behind. The status stays -1 when the program did not exit by itself,
// and the report stays a JSON null when there was no report.json to parse.
struct ProgramRun {
    int status = -1;
    std::string out, err;
    nlohmann::json report;
};

// A file that cannot be opened reads as an empty string, so tests that care whether a file exists
// ask the file system as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program to its end through the shell, which splits the options and strips their quotes.
// The report is parsed from whatever report.json is in the folder afterwards, so the tests that
// look at it run the program once per folder.
ProgramRun RunProgram(const std::string& script, const std::string& options = "") {
    { std::ofstream("script.txt") << script; }
    std::string command = std::string(CORVANTA_HEADLESS_PROGRAM) + " --script script.txt --report report.json " +
                          options + " >out.txt 2>err.txt";
    ProgramRun run;
    int raw = std::system(command.c_str());
    // The raw value from system is a wait status, not an exit code: only a normal exit carries a
    // code to extract.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile("out.txt");
    run.err = ReadFile("err.txt");
    if (std::filesystem::exists("report.json")) run.report = nlohmann::json::parse(ReadFile("report.json"));
    return run;
}

// Tells whether one or more of a run's data files exist. Tests use it in two ways: to show that a
// refused script started nothing, and that a stopped run cleaned up after itself.
bool DataFilesLeft() {
    return std::filesystem::exists("keb.snd") || std::filesystem::exists("kebissue.idx") ||
           std::filesystem::exists("kebissue.txt");
}

// The program started in the background on `script`, its standard output on `outFd`.
pid_t StartProgram(const std::string& script, int outFd, const std::vector<std::string>& options) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream("script.txt") << script;
    std::vector<std::string> words = {CORVANTA_HEADLESS_PROGRAM, "--script", "script.txt", "--report", "report.json"};
    words.insert(words.end(), options.begin(), options.end());
    // The pointers lead into the strings of words, which must therefore not change or go away
    // before posix_spawn has returned.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child only: its descriptor 1 becomes a copy of outFd and its
    // descriptor 2 a new err.txt. The caller keeps its own outFd and has to close it.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // No shell stands in between, so the pid is the program's own and a signal sent to it reaches
    // the program directly. A failed start gives -1, which the callers check before they wait or
    // send a signal.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status of `pid`, or -1 when it was killed.
int WaitForExit(pid_t pid) {
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
    // The ring's head and tail are 0x30 - 0x1E = 18 bytes apart, which is nine two-byte entries:
    // the nine keys expected below.
    EXPECT_EQ(r["bios_keyboard"]["head"], 0x1E);
    EXPECT_EQ(r["bios_keyboard"]["tail"], 0x30);
    nlohmann::json keys = nlohmann::json::array();
    for (int c : {0xFA, 0xFA, 0x4B, 0xFA, 0x45, 0xFA, 0x42, 0xFA, 0xFA}) keys.push_back({c, 0});
    EXPECT_EQ(r["bios_keyboard"]["keys"], keys);
    EXPECT_GT(r["frames"].get<int>(), 0);
    // The script's waits add up to 1 + 4 + 60 = 65 virtual seconds, and the Escape that ends the
    // run comes after them.
    EXPECT_GT(r["virtual_seconds"].get<double>(), 65.0);
    EXPECT_TRUE(std::filesystem::exists("menu.png"));
    // Outputs are written through private temporary files but get an ordinary file's mode.
    std::ofstream("probe") << "";
    // An ordinary file's mode depends on the umask of whoever runs the test, so it is taken from a
    // file made here, not written as a constant.
    const auto mode = std::filesystem::status("probe").permissions();
    EXPECT_EQ(std::filesystem::status("menu.png").permissions(), mode);
    EXPECT_EQ(std::filesystem::status("report.json").permissions(), mode);
    for (const char* f : {"keb.snd", "kebissue.idx", "kebissue.txt"}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

TEST(HeadlessProgram, ABadScriptLineIsNamedBeforeTheRunStarts) {
    TempDirectory dir;
    // The first two lines are valid, so a program that checked its script line by line while
    // running would already have started when it met the third.
    ProgramRun run = RunProgram("wait 1\nkey n\nclick here\n");
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("script.txt: script line 3"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("keb.snd"));  // nothing ran
}

TEST(HeadlessProgram, AnEndlessOrHugeScriptIsRefusedAtItsBound) {
    // Endless input (read only to its bound, refused at once, not read into memory until
    // the machine runs out), a script just past the bound, and a line of 10 MB whose
    // error quotes only its start. Each: status 64, one line, nothing ran.
    TempDirectory dir;
    {
        std::ofstream big("big.txt");
        for (int i = 0; i < 30000; ++i) big << "wait 0.25\n";  // 300,000 bytes
        std::ofstream("long.txt") << "wait 1\nkey " << std::string(10 << 20, 'x') << "\n";
    }
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"/dev/zero", "script line 1: the line is longer than its bound of 1024 bytes: \"\\x00"},
        {"big.txt", "script line 26215: the script goes past its bound of 262144 bytes: \"wait"},
        {"long.txt", "script line 2: the line is longer than its bound of 1024 bytes: \"key xxxxxxxxx"},
    };
    for (const Case& c : cases) {
        // If the program never stopped reading, timeout would end it after 60 seconds with status
        // 124, so the test fails on the status instead of hanging.
        const std::string command = std::string("timeout 60 ") + CORVANTA_HEADLESS_PROGRAM + " --script " + c.script +
                                    " --report report.json >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 64) << c.script;
        const std::string err = ReadFile("err.txt");
        EXPECT_NE(err.find(c.error), std::string::npos) << c.script << ": " << err;
        EXPECT_LT(err.size(), 300u) << c.script;  // a short quote, one line
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.script;
        EXPECT_FALSE(std::filesystem::exists("report.json") || DataFilesLeft()) << c.script;
    }
}

TEST(HeadlessProgram, TheTimeLimitStopsARunThatWaitsForever) {
    TempDirectory dir;
    // An empty script presses no key, so only the limit of 5 virtual seconds can end this run.
    ProgramRun run = RunProgram("", "--max-time 5");
    EXPECT_EQ(run.status, 124);
    EXPECT_NE(run.err.find("virtual-time limit"), std::string::npos) << run.err;
    EXPECT_EQ(run.report["exit_status"], 124);
    EXPECT_FALSE(std::filesystem::exists("keb.snd"));  // the stopped run cleans up
}

// WaitForExit gives -1 for a process killed by a signal, so 128 + number (143 for SIGTERM, which
// is 15) shows that the program handled the signal and then exited by itself, with its report and
// sound file written.
TEST(HeadlessProgram, ASignalEndsTheRunCleanlyWithItsOwnStatus) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        TempDirectory dir;
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The time limit is set so high that it cannot end the run before the signal does.
        const pid_t pid = StartProgram("wait 1\nkey n\n", out, {"--wav", "audio.wav", "--max-time", "1000000"});
        // The child has its own copy of the descriptor by now, so the parent's can go.
        close(out);
        ASSERT_GT(pid, 0);
        // The run has started once its data files are there; it then idles in the menu.
        for (int i = 0; i < 600 && !std::filesystem::exists("kebissue.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The loop above gives up after 600 * 50 ms = 30 seconds. This pause lets the run get past
        // creating its files before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, number);
        const int status = WaitForExit(pid);
        EXPECT_EQ(status, 128 + number) << strsignal(number);
        EXPECT_FALSE(DataFilesLeft()) << strsignal(number);
        ASSERT_TRUE(std::filesystem::exists("report.json")) << strsignal(number);
        EXPECT_EQ(nlohmann::json::parse(ReadFile("report.json"))["exit_status"], 128 + number);
        // A plain WAV header takes 44 bytes, so a larger file holds sound as well.
        EXPECT_GT(std::filesystem::file_size("audio.wav"), 44u) << strsignal(number);
        EXPECT_NE(ReadFile("err.txt").find("stopped by"), std::string::npos) << ReadFile("err.txt");
    }
}

TEST(HeadlessProgram, AClosedOutputPipeEndsTheRunCleanly) {
    TempDirectory dir;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // nobody reads: the first line written raises SIGPIPE
    // The read end must be closed before this start. A child that inherited it would itself count
    // as a reader of the pipe, and its writes would raise no SIGPIPE.
    const pid_t pid = StartProgram("wait 1\nkey n\n", pipeEnds[1], {"--max-time", "1000000"});
    close(pipeEnds[1]);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 128 + SIGPIPE);
    EXPECT_FALSE(DataFilesLeft());
    ASSERT_TRUE(std::filesystem::exists("report.json"));
    EXPECT_EQ(nlohmann::json::parse(ReadFile("report.json"))["exit_status"], 128 + SIGPIPE);
}

TEST(HeadlessProgram, AnOutputThatCannotBeWrittenIsNamedAndLeavesNoFile) {
    struct Case {
        const char* what;
        const char* script;
        std::string option, value, file;  // the option naming the output, and the file written
    };
    const Case cases[] = {
        {"report", "", "--report", "report.json", "report.json"},
        {"wav", "", "--wav", "audio.wav", "audio.wav"},
        {"shot", "wait 1\nshot screen\n", "--capture", "shots", "shots/screen.png"},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        SmallDisk disk("64k");
        CORVANTA_NEED_SMALL_DISK(disk);
        // The option's value and the file written differ for the shot: the option names the folder
        // shots, and the script's "shot screen" makes screen.png in it.
        const auto target = disk.path / c.file;
        std::filesystem::create_directories(target.parent_path());
        // The earlier file has to be written before the disk is filled, while there is still room
        // for it. It must survive the failed write unchanged.
        std::ofstream(target) << "an earlier run's file";
        disk.Fill();
        // RunProgram already passes --report report.json, so the report case counts on the later
        // of two --report options being the one used. The status expected is 74, not the 124 that
        // reaching the time limit gives by itself.
        ProgramRun run = RunProgram(c.script, "--max-time 2 " + c.option + " " + (disk.path / c.value).string());
        EXPECT_EQ(run.status, 74) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find("cannot write " + target.string()), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(ReadFile(target), "an earlier run's file") << c.what;
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.path))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2u) << c.what << ": a temporary file was left";  // the filler and the earlier file
    }
}

TEST(HeadlessProgram, HelpCaptureFoldersAndScriptFolders) {
    TempDirectory dir;
    const std::string program = CORVANTA_HEADLESS_PROGRAM;
    int raw = std::system((program + " --help >help.txt 2>&1").c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(ReadFile("help.txt").rfind("usage: corvanta-headless", 0), 0u) << ReadFile("help.txt");

    // A capture folder is made with its parents before the first shot.
    ProgramRun shots = RunProgram("wait 1\nshot first\n", "--max-time 2 --capture deep/er/shots");
    EXPECT_EQ(shots.status, 124) << shots.err;
    EXPECT_TRUE(std::filesystem::exists("deep/er/shots/first.png"));

    std::filesystem::create_directory("folder");
    // RunProgram would pass script.txt, so the command is put together by hand to name a folder as
    // the script.
    raw = std::system((program + " --script folder --max-time 5 >out.txt 2>err.txt").c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 64);
    EXPECT_NE(ReadFile("err.txt").find("folder is a folder"), std::string::npos) << ReadFile("err.txt");
    EXPECT_FALSE(std::filesystem::exists("keb.snd"));
}

// The refused forms are mostly ones that strtol or strtod would accept: hexadecimal, an exponent,
// inf, a leading blank or plus sign. The accepted ones end with 124, because the empty script
// leaves the run to its time limit. The single quotes are for the shell, so that the blank reaches
// the program.
TEST(HeadlessProgram, OptionNumbersArePlainDecimals) {
    TempDirectory dir;
    struct Case {
        const char* options;
        int status;
    };
    const Case cases[] = {
        {"--heap 0x10000", 64},
        {"--heap -1", 64},
        {"--heap ' 409600'", 64},
        {"--heap 409600.5", 64},
        {"--max-time 0x10", 64},
        {"--max-time 1e1", 64},
        {"--max-time inf", 64},
        {"--max-time ' 2'", 64},
        {"--max-time +2", 64},
        {"--max-time 0.5", 124},
        {"--heap 409600 --max-time 1", 124},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunProgram("", c.options);
        EXPECT_EQ(run.status, c.status) << c.options << "\n" << run.err;
    }
}
