// Files the magazine and the tools write beside the reader's own: a name hard-linked to
// another file is replaced, not written through; a saved review is either the earlier
// file or the whole new one, whatever happens during the save; and the temporary files
// a killed run leaves are removed by the next run, and nothing else is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "builder_fixture.h"
#include "kebpack.h"
#include "platform/core/backend_services.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kNotes = "the reader's own notes, kept under another name\n";

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

void SaveReview(const char* name, int lines) {
    pc::TextFile f = pc::CreateTextFile(name);
    for (int i = 0; i < lines; ++i) pc::WriteTextLine(f, "Game Name: Super Game 2, a line of the review's text");
    pc::CloseTextFile(f);
}

// Sets the file's modification time `seconds` from now.
// A live writer's hold on its temporary file: the file open and locked while it lives.
struct LiveWriter {
    int fd;
    explicit LiveWriter(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~LiveWriter() {
        if (fd >= 0) ::close(fd);
    }
};

void Touch(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

}  // namespace

TEST(SavedFiles, ANameHardLinkedToAnotherFileIsReplacedAndTheOtherKeepsItsBytes) {
    struct Case {
        const char* name;
        std::function<void()> write;
        uintmax_t size;
    };
    const Case cases[] = {
        {"keb.snd", WriteDataFiles, 67978},
        {"kebissue.idx", WriteDataFiles, 9499},
        {"kebissue.txt", WriteDataFiles, 36120},
        {"GAME.rev", [] { SaveReview("GAME.rev", 3); }, 3 * 54},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        HeadlessReset();
        fs::create_directory("outside");
        WriteTextFile("outside/notes.txt", kNotes);
        fs::create_hard_link("outside/notes.txt", c.name);
        EXPECT_EQ(HeadlessRun(c.write), std::nullopt) << c.name;
        EXPECT_EQ(ReadTextFile("outside/notes.txt"), kNotes) << c.name;
        EXPECT_EQ(fs::hard_link_count("outside/notes.txt"), 1u) << c.name;
        EXPECT_EQ(fs::hard_link_count(c.name), 1u) << c.name;
        EXPECT_EQ(fs::file_size(c.name), c.size) << c.name;
    }
}

TEST(SavedFiles, AFailedSaveOnAFullDiskEndsWithError101AndLeavesTheEarlierReview) {
    TempDirectory dir;  // and the way back from the disk
    SmallDisk disk("64k");
    CORVANTA_NEED_SMALL_DISK(disk);
    fs::current_path(disk.path);
    for (bool earlier : {true, false}) {
        HeadlessReset();
        if (earlier) WriteTextFile(disk.path / "GAME.rev", "the earlier review\r\n");
        disk.Fill();
        EXPECT_EQ(HeadlessRun([] { SaveReview("GAME.rev", 2000); }), 101) << earlier;
        EXPECT_EQ(pc::RuntimeErrorCode(), 101);
        if (earlier) {
            EXPECT_EQ(ReadTextFile("GAME.rev"), "the earlier review\r\n");
            EXPECT_EQ(FilesIn("."), (std::set<std::string>{"filler", "GAME.rev"}));
        } else {
            EXPECT_EQ(FilesIn("."), (std::set<std::string>{"filler"}));  // no empty review
        }
        fs::remove("filler");
        fs::remove("GAME.rev");
    }
}

TEST(SavedFiles, AKillDuringTheSaveLeavesTheEarlierReviewAndTheNextRunRemovesTheRest) {
    TempDirectory dir;
    WriteTextFile(dir.path / "GAME.rev", "the earlier review\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeadlessReset();
        pc::TextFile f = pc::CreateTextFile("GAME.rev");
        for (int i = 0; i < 200; ++i) pc::WriteTextLine(f, "half of a review");
        std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadTextFile("GAME.rev"), "the earlier review\r\n");
    auto files = FilesIn(".");
    ASSERT_EQ(files.size(), 2u);  // the review and one temporary file
    files.erase("GAME.rev");
    const std::string temporary = *files.begin();
    EXPECT_EQ(temporary.substr(0, 10), ".GAME.rev.");
    EXPECT_EQ(temporary.size(), 16u);

    // What the next run must leave: other names, a link, a folder, the temporary file of
    // a live writer (one that holds its lock, whatever its age). A dead writer's goes,
    // however new it looks.
    const std::set<std::string> kept = {".GAME.rev.Alive1",  ".notes.txt.abc123", ".GAME.rev.abc12", ".GAME.rev.link01",
                                        ".OTHER.rev.fold01", ".bashrc.backup",    "GAME.rev"};
    for (const char* name : {".GAME.rev.Alive1", ".notes.txt.abc123", ".GAME.rev.abc12", ".bashrc.backup"})
        WriteTextFile(dir.path / name, "someone else's");
    Touch(".GAME.rev.Alive1", -3600);
    fs::create_symlink("GAME.rev", ".GAME.rev.link01");
    fs::create_directory(".OTHER.rev.fold01");
    WriteTextFile(dir.path / ".other.rev.Old123", "a review's temporary file from an earlier kill");
    Touch(".other.rev.Old123", -3600);
    WriteTextFile(dir.path / ".other.rev.Young1", "a review's temporary file from a kill a moment ago");
    Touch(".other.rev.Young1", 3600);

    LiveWriter writer(dir.path / ".GAME.rev.Alive1");
    HeadlessReset();
    RunProgram({[] {}, [] {}, [] {}});
    EXPECT_EQ(FilesIn("."), kept);
    EXPECT_EQ(ReadTextFile("GAME.rev"), "the earlier review\r\n");
}

TEST(SavedFiles, AnOutputsStaleTemporaryFilesGoWhenItIsWrittenAgain) {
    // The headless program's report and kebpack's output: a temporary file of that
    // output that no live writer holds goes, however new; a live writer's and those of
    // other names stay.
    struct Case {
        const char* what;
        const char* output;
        std::function<int()> write;
    };
    const std::string program = CORVANTA_HEADLESS_PROGRAM;
    const Case cases[] = {
        {"corvanta-headless --report", "report.json",
         [&] { return std::system((program + " --max-time 0.5 --report report.json > /dev/null 2>&1").c_str()) >> 8; }},
        {"kebpack explode", "out.txt",
         [] {
             WriteTextFile(fs::current_path() / "input.txt", std::string(3000, 'k'));
             return KebpackImplode({"input.txt", "packed.blk"}) | KebpackExplode({"packed.blk", "out.txt"});
         }},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        const std::string base = std::string(".") + c.output + ".";
        const std::string stale = base + "Kill3d", fresh = base + "Fresh1", other = ".other.json.Kill3d",
                          live = base + "Alive1";
        for (const std::string& name : {stale, fresh, other, live})
            WriteTextFile(dir.path / name, "left by another run");
        Touch(stale, -3600);
        Touch(other, -3600);
        Touch(fresh, 3600);
        LiveWriter writer(dir.path / live);
        const int status = c.write();
        EXPECT_TRUE(status == 0 || status == 124) << c.what << ": " << status;
        EXPECT_TRUE(fs::exists(c.output)) << c.what;
        EXPECT_FALSE(fs::exists(stale)) << c.what;
        EXPECT_FALSE(fs::exists(fresh)) << c.what;
        EXPECT_TRUE(fs::exists(live)) << c.what;
        EXPECT_TRUE(fs::exists(other)) << c.what;
    }
}
