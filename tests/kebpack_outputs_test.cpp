// kebpack's outputs: written whole under a unique temporary name, so that a file of the
// user's beside the output is never touched and a failed write leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "builder_fixture.h"
#include "kebpack.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Puts implode, explode and zip through the same two checks, one in an ordinary directory and one
// on a small disk that has been filled. The cases come from one table, whose inputs are made in
// the current directory, so both tests set up a TempDirectory before asking for it. The directory
// is then compared as a whole set of names, which shows a stray file whatever it is called.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

struct CodecCase {
    const char* what;
    int (*command)(const KebpackArgs&);
    KebpackArgs args;
    // The same name also stands in args, last for implode and explode but first for zip, so it is
    // found there by value, not by position.
    const char* output;
};

// implode, explode and zip with their inputs made in the current directory.
std::vector<CodecCase> CodecCases() {
    WriteTextFile(fs::current_path() / "input.txt", std::string(5000, 'k') + "the issue's text\n");
    // packed.blk is explode's input; if it cannot be made the list is empty, and the tests' size
    // check stops them.
    if (KebpackImplode({"input.txt", "packed.blk"}) != 0) return {};
    return {
        {"implode", KebpackImplode, {"input.txt", "out.blk"}, "out.blk"},
        {"explode", KebpackExplode, {"packed.blk", "out.txt"}, "out.txt"},
        {"zip", KebpackZip, {"out.zip", "input.txt"}, "out.zip"},
    };
}

}  // namespace

TEST(KebpackOutputs, AFileNamedLikeATemporaryOneIsLeftAlone) {
    TempDirectory dir;
    const auto cases = CodecCases();
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        const std::string part = std::string(c.output) + ".part";
        WriteTextFile(fs::current_path() / part, "the user's own notes");
        // Listed once the .part file exists, so the output is the one name that may be added.
        const auto before = FilesIn(".");
        EXPECT_EQ(c.command(c.args), 0) << c.what;
        EXPECT_EQ(ReadTextFile(part), "the user's own notes") << c.what;
        EXPECT_TRUE(fs::exists(c.output)) << c.what;
        EXPECT_EQ(fs::status(c.output).permissions(), fs::status(part).permissions())
            << c.what;  // an ordinary file's mode
        auto expected = before;
        expected.insert(c.output);
        EXPECT_EQ(FilesIn("."), expected) << c.what;  // no temporary file left
    }
}

TEST(KebpackOutputs, AFullDiskLeavesTheEarlierOutputAndNoTemporaryFile) {
    TempDirectory dir;
    SmallDisk disk("64k");
    CORVANTA_NEED_SMALL_DISK(disk);
    const auto cases = CodecCases();
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        const fs::path out = disk.path / c.output;
        WriteTextFile(out, "an earlier output");
        // Filled only now, as the earlier output needs room to be written.
        disk.Fill();
        KebpackArgs args = c.args;
        for (auto& a : args)
            if (a == c.output) a = out.string();
        EXPECT_NE(c.command(args), 0) << c.what;
        EXPECT_EQ(ReadTextFile(out), "an earlier output") << c.what;
        EXPECT_EQ(FilesIn(disk.path), (std::set<std::string>{"filler", c.output})) << c.what;
        // Frees the disk for the next case's earlier output.
        fs::remove(disk.path / "filler");
        fs::remove(out);
    }
}
