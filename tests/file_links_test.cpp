// Files the magazine writes in the current directory are always its own regular files:
// a symbolic link (or a pipe) standing under one of their names is replaced, never
// written through, and the file it points to keeps its bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "builder_fixture.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Puts links and pipes under the names that files are written to and looks at both ends
// afterwards: the name must have become a regular file with the new bytes, and the link's target
// must be as it was. LinkOutside returns the target so that ExpectTargetUntouched can check it
// once the link is gone. Creating a file replaces the link, while opening an existing one through
// a link is refused with error 5. All names are relative, so a TempDirectory has to come first.
const std::string kTargetBytes = "the user's own file, not the magazine's\n";

// `name` made a link to outside/NAME; the target exists unless `dangling`.
fs::path LinkOutside(const std::string& name, bool dangling) {
    fs::create_directories("outside");
    // Made absolute because the text of a relative link is resolved from the folder the link
    // stands in.
    const fs::path target = fs::absolute("outside") / name;
    if (!dangling) std::ofstream(target, std::ios::binary) << kTargetBytes;
    fs::create_symlink(target, name);
    return target;
}

void ExpectTargetUntouched(const fs::path& target, bool dangling, const std::string& what) {
    // A write through a dangling link would create the file it points to, so here the sign of harm
    // is that the target exists, not that its bytes differ.
    if (dangling) {
        EXPECT_FALSE(fs::exists(target)) << what << ": the link's target was created";
    } else {
        EXPECT_EQ(ReadTextFile(target), kTargetBytes) << what;
    }
}

// symlink_status looks at the name itself. Asking is_regular_file about the name directly would
// follow a link and answer for its target.
bool RegularFile(const char* name) { return fs::is_regular_file(fs::symlink_status(name)); }

}  // namespace

TEST(FileLinks, CreatingAFileReplacesALinkOrPipeUnderItsName) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const char*)> create;  // creates `name` and writes "new"
    };
    const Case cases[] = {
        {"record file", "keb.snd",
         [](const char* name) {
             pc::RecordFile f = pc::CreateRecordFile(name, 1);
             pc::WriteRecords(f, "new", 3);
             pc::CloseFile(f);
         }},
        {"text file", "GAME.rev",
         [](const char* name) {
             pc::TextFile f = pc::CreateTextFile(name);
             pc::WriteTextLine(f, "new");
             pc::CloseTextFile(f);
         }},
    };
    for (const Case& c : cases) {
        for (bool dangling : {false, true}) {
            TempDirectory dir;
            HeadlessReset();
            const fs::path target = LinkOutside(c.name, dangling);
            const std::string what = std::string(c.what) + (dangling ? ", dangling link" : ", link");
            EXPECT_EQ(HeadlessRun([&] { c.create(c.name); }), std::nullopt) << what;
            ExpectTargetUntouched(target, dangling, what);
            EXPECT_TRUE(RegularFile(c.name)) << what;
            // Only the first three bytes are compared, so that whatever WriteTextLine puts after
            // the words does not matter.
            EXPECT_EQ(ReadTextFile(c.name).substr(0, 3), "new") << what;
        }
        TempDirectory dir;
        HeadlessReset();
        // Opening a pipe just for writing normally blocks until somebody reads from it, and nobody
        // does here. A create that opened the pipe as it stands could hang the test instead of
        // failing it.
        ASSERT_EQ(mkfifo(c.name, 0600), 0);
        EXPECT_EQ(HeadlessRun([&] { c.create(c.name); }), std::nullopt) << c.what << ", pipe";
        EXPECT_TRUE(RegularFile(c.name)) << c.what << ", pipe";
    }
}

TEST(FileLinks, AnOrdinaryOldFileIsStillTruncatedAndAFolderRefused) {
    TempDirectory dir;
    HeadlessReset();
    // Far longer than the three bytes written next, so any old content left behind shows up in the
    // comparison.
    std::ofstream("kebissue.idx", std::ios::binary) << std::string(20000, 'x');
    EXPECT_EQ(HeadlessRun([] {
                  pc::RecordFile f = pc::CreateRecordFile("kebissue.idx", 1);
                  pc::WriteRecords(f, "abc", 3);
                  pc::CloseFile(f);
              }),
              std::nullopt);
    EXPECT_EQ(ReadTextFile("kebissue.idx"), "abc");
    fs::create_directory("old.rev");
    EXPECT_EQ(HeadlessRun([] { pc::CreateTextFile("old.rev"); }), 5);
    EXPECT_TRUE(fs::is_directory("old.rev"));
}

TEST(FileLinks, OpeningAnExistingFileDoesNotFollowALink) {
    TempDirectory dir;
    HeadlessReset();
    const fs::path target = LinkOutside("keb.snd", false);
    pc::RecordFile f;
    // TryOpenRecordFile hands the error back to its caller, while OpenRecordFile ends the run with
    // it, so the seek and the write after the second open are not reached.
    EXPECT_EQ(pc::TryOpenRecordFile(f, "keb.snd", 1), 5);
    EXPECT_EQ(HeadlessRun([] {
                  pc::RecordFile g = pc::OpenRecordFile("keb.snd", 1);
                  pc::SeekRecord(g, pc::FileSizeInRecords(g));
                  pc::WriteRecords(g, "appended", 8);
              }),
              5);
    ExpectTargetUntouched(target, false, "append");
}

TEST(FileLinks, StartUpReplacesLinkedDataFilesAndLeavesTheirTargets) {
    TempDirectory dir;
    HeadlessReset();
    const char* const names[] = {"keb.snd", "kebissue.idx", "kebissue.txt"};
    std::vector<fs::path> targets;
    for (const char* name : names) targets.push_back(LinkOutside(name, false));
    EXPECT_EQ(HeadlessRun(WriteDataFiles), std::nullopt);
    EXPECT_EQ(pc::RuntimeErrorCode(), 0);
    // The full sizes in bytes, in the order of names. A file cut short, or one that kept the
    // target's old bytes as well, would miss its number.
    const uintmax_t sizes[] = {67978, 9499, 36120};
    for (size_t i = 0; i < 3; ++i) {
        ExpectTargetUntouched(targets[i], false, names[i]);
        EXPECT_TRUE(RegularFile(names[i])) << names[i];
        EXPECT_EQ(fs::file_size(names[i]), sizes[i]) << names[i];
    }
}
