// The data files written at start-up and the backdrop copies, run in-process on the
// headless virtual PC inside a fresh temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "builder_fixture.h"
#include "implode_encode.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "resources/implode.h"
#include "resources/resources.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty current directory, because the code under test opens its files by bare
// relative names. The old directory is restored afterwards.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the name of the directory made.
        std::string pattern = (fs::temp_directory_path() / "corvanta-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        HeadlessReset();
    }
    void TearDown() override {
        // Leaves the directory before deleting it, so the process isn't left with a current
        // directory that no longer exists.
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    static std::string Contents(const char* name) { return ReadTextFile(name); }

private:
    fs::path home_, dir_;
};

// What a block holds: its decoded bytes.
std::string Decoded(const ResourceBlock& block) {
    // The buffer gets its full size first, since the decoder writes through a raw pointer. The
    // decode status is not looked at here; the catalogue test checks it for the blocks passed in.
    std::string out(block.unpackedSize, '\0');
    uint32_t written = 0;
    ImplodeDecode(block.stream, reinterpret_cast<uint8_t*>(out.data()), block.packedSize, block.unpackedSize, &written);
    return out;
}

// A block made by our encoder, kept alive with its flags word in front.
struct OwnBlock {
    // Owns the memory that block.stream points into, so it must live as long as the block is used.
    // Moving the struct keeps the pointer valid, but a copy's block would still point into the
    // original's bytes.
    std::vector<uint8_t> bytes;
    ResourceBlock block;
};
OwnBlock Encode(const std::string& data, uint16_t flags) {
    OwnBlock own;
    own.bytes = ImplodeEncode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), flags);
    // The encoder's output begins with the two-byte flags word. The stream starts after it and
    // packedSize leaves it out; the packed size must fit in 16 bits.
    own.block = {own.bytes.data() + 2, static_cast<uint16_t>(own.bytes.size() - 2), static_cast<uint32_t>(data.size())};
    return own;
}

}  // namespace

TEST(ResourceCatalogue, EveryBlockDecodesToExactlyItsUnpackedSize) {
    struct Entry {
        const char* name;
        const ResourceBlock& block;
        uint16_t flags;
        uint32_t size;
    };
    const Entry entries[] = {
        {"ModuleBlockA", ModuleBlockA, 0x0000, 33989},       {"ModuleBlockB", ModuleBlockB, 0x0000, 33989},
        {"IssueIndexBlock", IssueIndexBlock, 0x0000, 9499},  {"ReviewTextBlock", ReviewTextBlock, 0x0006, 36120},
        {"StartupPicture", StartupPicture, 0x0000, 64000},   {"AdvertPicture1", AdvertPicture[1], 0x0000, 63680},
        {"AdvertPicture2", AdvertPicture[2], 0x0000, 63680}, {"AdvertPicture3", AdvertPicture[3], 0x0000, 63680},
        {"AdvertPicture4", AdvertPicture[4], 0x0000, 63680},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.block.unpackedSize, e.size) << e.name;
        ASSERT_NE(e.block.stream, nullptr) << e.name;
        EXPECT_EQ(BlockFlags(e.block), e.flags) << e.name;
        // One byte of room beyond the size shows a block that would write too much.
        std::vector<uint8_t> out(e.size + 1);
        uint32_t written = 0;
        // The limit passed is one more than the expected size, so a block that holds an extra byte
        // is caught by the check of `written` instead of being cut off at the right length.
        EXPECT_EQ(ImplodeDecode(e.block.stream, out.data(), e.block.packedSize, e.size + 1, &written),
                  ImplodeStatus::Ok)
            << e.name;
        EXPECT_EQ(written, e.size) << e.name;
    }
    uint32_t articles = 0;
    const uint32_t sizes[] = {987, 1649, 3250, 2388, 1252};
    for (uint32_t size : sizes) {
        // Each article block starts with its own size, low byte first: 987 is stored as DB 03.
        EXPECT_EQ(static_cast<uint32_t>(ArticleBlocks[articles] | ArticleBlocks[articles + 1] << 8), size);
        // The size includes its two leading bytes, so adding it lands on the next block: offsets
        // 0, 987, 2636, 5886 and 8274.
        articles += size;
    }
    // The five sizes add up to 9526, which must be the whole array, with no bytes left over at the
    // end.
    EXPECT_EQ(articles, ArticleBlocks.size());
}

TEST_F(DataFiles, WritesTheThreeFilesAndReplacesOldOnes) {
    // Left from an earlier run: a longer "keb.snd" and issue files of other sizes.
    std::ofstream("keb.snd", std::ios::binary) << std::string(100000, '\xEE');
    // One old issue file is longer than its replacement (20000 against 9499 bytes) and the other
    // shorter (10 against 36120), so both leftover tails and short writes would show.
    std::ofstream("kebissue.idx", std::ios::binary) << std::string(20000, 'x');
    std::ofstream("kebissue.txt", std::ios::binary) << std::string(10, 'y');

    EXPECT_EQ(HeadlessRun(WriteDataFiles), std::nullopt);
    EXPECT_EQ(pc::RuntimeErrorCode(), 0);

    const std::string module = Contents("keb.snd");
    ASSERT_EQ(module.size(), 67978u);  // truncated by the create, never appended to old data
    // The module is split over two blocks of 33989 bytes each, and the order matters: the first
    // creates the file and the second is appended.
    EXPECT_EQ(module, Decoded(ModuleBlockA) + Decoded(ModuleBlockB));
    EXPECT_EQ(Contents("kebissue.idx"), Decoded(IssueIndexBlock));
    EXPECT_EQ(fs::file_size("kebissue.idx"), 9499u);
    EXPECT_EQ(Contents("kebissue.txt"), Decoded(ReviewTextBlock));
    EXPECT_EQ(fs::file_size("kebissue.txt"), 36120u);
}

TEST_F(DataFiles, CreateTruncatesAndAppendWritesAtTheEnd) {
    std::string first(33989, '\0'), second(33989, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        // The two halves get different patterns, so swapped or repeated halves can't pass the
        // comparison.
        first[i] = static_cast<char>(i * 7 % 251);
        second[i] = static_cast<char>(i % 64 < 32 ? 'a' + i % 26 : '0');
    }
    // The blocks use different flags words, so one file is put together from two encodings.
    const OwnBlock a = Encode(first, 0x0000), b = Encode(second, 0x0006);
    // The old file is longer than the 67978 bytes to be written, so its tail would remain if
    // Create did not truncate.
    std::ofstream("keb.snd", std::ios::binary) << std::string(70000, 'z');

    EXPECT_EQ(HeadlessRun([&] {
                  WriteDataFile(a.block, "keb.snd", WriteMode::Create);
                  WriteDataFile(b.block, "keb.snd", WriteMode::Append);
              }),
              std::nullopt);
    EXPECT_EQ(Contents("keb.snd"), first + second);
    // Comparing the largest free block with the entire heap also shows that the freed memory is
    // back in one piece.
    EXPECT_EQ(pc::LargestFreeBlock(), HeadlessOptions{}.heapBytes);  // both buffers given back
}

TEST_F(DataFiles, AppendToAMissingFileIsFatal) {
    // The fresh directory has no "keb.snd", and Append must stop with an error instead of creating
    // it.
    const std::optional<int> status = HeadlessRun([] { WriteDataFile(ModuleBlockB, "keb.snd", WriteMode::Append); });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(pc::RuntimeErrorCode(), 2);  // file not found
    EXPECT_FALSE(fs::exists("keb.snd"));
}

TEST_F(DataFiles, ABlockThatDoesNotDecodeToItsSizeIsFatalAndWritesNothing) {
    const OwnBlock good = Encode(std::string(5000, 'k'), 0x0000);
    // A tree description covering one symbol of the 64; the same stream with a size
    // that does not match what it holds.
    const uint8_t broken[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Skips the two flags bytes, as a real block does, which leaves four bytes of stream.
    const ResourceBlock badTree{broken + 2, 4, 100};
    // The stream holds 5000 bytes, so a claim of 4000 tests output that would run past the size,
    // and 6000 tests a stream that ends early.
    const ResourceBlock tooShort{good.block.stream, good.block.packedSize, 4000};
    const ResourceBlock tooLong{good.block.stream, good.block.packedSize, 6000};
    for (const ResourceBlock* block : {&badTree, &tooShort, &tooLong}) {
        HeadlessReset();
        const std::optional<int> status =
            HeadlessRun([&] { WriteDataFile(*block, "kebissue.idx", WriteMode::Create); });
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(pc::RuntimeErrorCode(), 13);  // invalid data
        // The block has to be decoded and checked before the file is created; otherwise an empty
        // or partial file would be left behind.
        EXPECT_FALSE(fs::exists("kebissue.idx"));
    }
}

TEST_F(DataFiles, BackdropCopies) {
    EXPECT_EQ(HeadlessRun([] {
                  // The fill makes untouched bytes recognisable: after 168 rows of 320 bytes,
                  // everything from offset 53760 on must still be 0x55.
                  std::memset(pc::VideoMemory(), 0x55, pc::kScreenBytes);
                  CopyPageBackdrop(168);
              }),
              std::nullopt);
    EXPECT_EQ(std::memcmp(pc::VideoMemory(), PageBackdrop.data(), 168 * 320), 0);
    for (int i = 168 * 320; i < pc::kScreenBytes; ++i) ASSERT_EQ(pc::VideoMemory()[i], 0x55) << "byte " << i;

    EXPECT_EQ(HeadlessRun([] {
                  // Filled again so that the page backdrop from the first run can't stand in for
                  // bytes the menu copy fails to write.
                  std::memset(pc::VideoMemory(), 0x55, pc::kScreenBytes);
                  CopyMenuBackdrop();
              }),
              std::nullopt);
    EXPECT_EQ(std::memcmp(pc::VideoMemory(), MenuBackdrop.data(), pc::kScreenBytes), 0);
}
