// The issue builder: conversion, layout of the built resources, and a message naming the
// file and the field or line for every broken source.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "build_issue.h"
#include "builder_fixture.h"
#include "resources/implode.h"
#include "resources/issue_file.h"
#include "resources/resources.h"
#include "test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path FreshDirectory(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Counts files and folders at every depth but not `dir` itself, so a staging folder left behind
// shows up as well as a stray file.
size_t FilesCount(const fs::path& dir) {
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        n += entry.is_regular_file() || entry.is_directory() ? 1 : 0;
    return n;
}

// Serves as the text printed when an expectation fails, so the builder's complaints appear in the
// test log.
std::string AllMessages(const BuildErrors& errors) {
    std::string all;
    for (const auto& m : errors.messages) all += "  " + m + "\n";
    return all;
}

// True when one message holds every one of the texts.
bool HasMessage(const BuildErrors& errors, const std::vector<std::string>& texts) {
    // The texts may stand in any order within the message, but texts spread over two messages do
    // not count. An empty list of texts matches any message.
    for (const auto& m : errors.messages) {
        bool all = true;
        for (const auto& t : texts) all = all && m.find(t) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// Generating the issue is shared by the whole suite; the copies belong to one test and are removed
// after it.
class Builder : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Nothing may write into this folder afterwards, or
    // later tests would start from a changed issue.
    static void SetUpTestSuite() {
        pristine_ = new fs::path(FreshDirectory("corvanta-issue"));
        WriteStandInIssue(*pristine_);
    }
    // Removes the folder before deleting the path that names it.
    static void TearDownTestSuite() {
        fs::remove_all(*pristine_);
        delete pristine_;
        pristine_ = nullptr;
    }
    // Runs even when an ASSERT has left the test early, so the copies go in that case too.
    void TearDown() override {
        for (const auto& d : made_) fs::remove_all(d);
    }
    // A copy of the stand-in issue that a test may change.
    fs::path Copy() {
        // mkdtemp has already created the folder, so the copy below fills an existing one.
        const fs::path dir = FreshDirectory("corvanta-case");
        fs::copy(*pristine_, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Recorded for TearDown; anything a test writes inside the copy, such as an `out` folder,
        // goes with it.
        made_.push_back(dir);
        return dir;
    }
    static const fs::path& Pristine() { return *pristine_; }

private:
    // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite.
    static fs::path* pristine_;
    std::vector<fs::path> made_;
};
fs::path* Builder::pristine_ = nullptr;

// Reads 16 bits, low byte first.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8; }
// Low byte first, with sign. The top byte is made unsigned before the shift, because a value of
// 80h or more would not fit an int when moved up by 24.
int32_t Long(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
// Index records are 413 bytes long, and their texts start with a length byte. Only the characters
// in use are returned, not what follows them in the field.
std::string Field(const std::vector<uint8_t>& index, int record, int offset) {
    const uint8_t* at = index.data() + 413 * record + offset;
    return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
}

}  // namespace

// Each accepted character becomes exactly one byte, which is why the tests on line lengths count
// converted bytes and not UTF-8 ones.
TEST(BuilderText, Utf8BecomesCodePage437) {
    struct Case {
        const char* utf8;
        const char* cp437;  // nullptr: rejected
    };
    // Literals are split where a digit follows a hex escape; unsplit, the compiler would read the
    // digit as part of the escape.
    const Case cases[] = {
        {"Plain ASCII 0-9 {|}~", "Plain ASCII 0-9 {|}~"},
        {"\xC2\xB7"
         "2",
         "\xFA"
         "2"},  // the colour code
        {"\xE2\x88\x9A"
         "2",
         "\xFB"
         "2"},                                                 // the font code
        {"Caf\xC3\xA9", "Caf\x82"},                            // e acute
        {"\xE2\x96\x91\xE2\x95\x94\xC2\xA0", "\xB0\xC9\xFF"},  // shade, box corner, no-break space
        {"\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F"},              // the glyphs of 01h and 7Fh
        {"\xE2\x82\xAC", nullptr},                             // euro sign: no code page 437 form
        {"tab\there", nullptr},                                // control characters have no printable form
        {"cut \xC3", nullptr},                                 // not UTF-8
        {"\xC0\xAF", nullptr},                                 // overlong form
        {"\xED\xA0\x80", nullptr},                             // surrogate
    };
    // A rejected text must also come with an explanation, since that is what the builder's message
    // is made from.
    for (const Case& c : cases) {
        std::string out, problem;
        const bool ok = Utf8ToCp437(c.utf8, out, problem);
        if (c.cp437) {
            EXPECT_TRUE(ok) << c.utf8 << ": " << problem;
            EXPECT_EQ(out, c.cp437) << c.utf8;
        } else {
            EXPECT_FALSE(ok) << c.utf8;
            EXPECT_FALSE(problem.empty());
        }
    }
}

// The format is the 6-byte Pascal real: an exponent byte, then the fraction low byte first, with
// the sign in the top bit of the last byte.
TEST(BuilderText, Real6OfWholeAndHalfNumbers) {
    struct Case {
        double value;
        std::array<uint8_t, 6> real;
    };
    // 10 is 1.25 x 2^3. The exponent byte is 81h + 3 = 84h, the leading 1 is not stored, and the
    // remaining 0.25 is 20h in the last byte. -5 has the same fraction with the sign bit added,
    // A0h. Zero is the special case with exponent byte 0.
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {2.0, {0x82, 0, 0, 0, 0, 0}},
        {10.0, {0x84, 0, 0, 0, 0, 0x20}},
        {500000.0, {0x93, 0, 0, 0, 0x24, 0x74}},
        {-5.0, {0x83, 0, 0, 0, 0, 0xA0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
        {2.5, {0x82, 0, 0, 0, 0, 0x20}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 6> real{};
        EXPECT_TRUE(Real6FromDouble(c.value, real)) << c.value;
        EXPECT_EQ(real, c.real) << c.value;
    }
    // Both values must be refused rather than rounded or clipped: 0.1 has an endless binary
    // fraction, and 1e300 is near 2^997.
    std::array<uint8_t, 6> real{};
    EXPECT_FALSE(Real6FromDouble(0.1, real));    // no exact form
    EXPECT_FALSE(Real6FromDouble(1e300, real));  // beyond the exponent
}

TEST_F(Builder, StandInIssueIsAcceptedAndLaidOut) {
    IssueData issue;
    BuildErrors errors;
    ASSERT_TRUE(ReadIssue(Pristine(), issue, errors)) << AllMessages(errors);
    EXPECT_TRUE(errors.messages.empty()) << AllMessages(errors);

    // 23 records of 413 bytes make 9,499. The sizes are asserted because the checks below index
    // into the data.
    ASSERT_EQ(issue.issueIndex.size(), 9499u);
    // 602 line records of 60 bytes.
    ASSERT_EQ(issue.reviewText.size(), 36120u);
    // The reviews lie back to back: 27 lines for each of the first four, 26 after.
    EXPECT_EQ(Long(issue.issueIndex.data() + 413 * 0), 0);
    // A record starts with the number of its first review line, counted from 0. Record 0 has 27
    // lines, so record 1 starts at 27.
    EXPECT_EQ(Long(issue.issueIndex.data() + 413 * 1), 27);
    // Record 5 follows four reviews of 27 lines and one of 26, so it starts at 134.
    EXPECT_EQ(Long(issue.issueIndex.data() + 413 * 5), 4 * 27 + 26);
    // The byte at 231 is the review's line count.
    EXPECT_EQ(issue.issueIndex[413 * 0 + 231], 27);
    EXPECT_EQ(issue.issueIndex[413 * 22 + 231], 26);
    // Record 3 is release 4, since names count from 1. The next check reads a text near the
    // record's end, so a shift anywhere between them shows.
    EXPECT_EQ(Field(issue.issueIndex, 3, 4), "R04 Stand-in Release");
    EXPECT_EQ(Field(issue.issueIndex, 3, 385), "Stand-in Reviewer");
    EXPECT_EQ(Long(issue.issueIndex.data() + 413 * 3 + 107), 500000 + 25000 * 3);  // zipSize
    EXPECT_EQ(issue.issueIndex[413 * 0 + 230], 0);                                 // groupIndex
    EXPECT_EQ(issue.issueIndex[413 * 1 + 230], 15);
    EXPECT_EQ(issue.issueIndex[413 * 2 + 229], 0);  // gameTypeIndex
    // The index is taken from record 4, where the generator's (i + 3) % 11 gives 7.
    EXPECT_EQ(issue.issueIndex[413 * 4 + 407], 7);  // graphics = (4 + 3) % 11

    // Line records: the converted text, NUL behind it; an empty line is all NUL.
    const std::string first(reinterpret_cast<const char*>(issue.reviewText.data()), 60);
    // The two UTF-8 bytes of the colour code have become the single byte FAh.
    EXPECT_EQ(first.substr(0, 2),
              "\xFA"
              "2");
    // The first NUL must come right behind the converted text.
    EXPECT_EQ(first.find_first_of('\0'), std::strlen("\xFA"
                                                     "2Stand-in review 01 \xFA"
                                                     "1(not the issue's text)"));
    // From the first NUL on nothing else may follow, so no bytes of another line remain in the
    // record.
    EXPECT_EQ(first.find_first_not_of('\0', first.find_first_of('\0')), std::string::npos);
    // Starts at 60, the second line record.
    const std::string second(reinterpret_cast<const char*>(issue.reviewText.data() + 60), 50);
    EXPECT_NE(second.find("Glyphs `z"), std::string::npos);
    EXPECT_EQ(std::count(issue.reviewText.begin() + 4 * 60, issue.reviewText.begin() + 5 * 60, 0), 60);

    // Articles: the length word counts itself, lines end CR LF, the text ends with one.
    const std::array<uint32_t, 6> sizes{0, 987, 1649, 3250, 2388, 1252};
    // Articles count from 1; the zero at the front of `sizes` only fills slot 0.
    for (int n = 1; n <= 5; ++n) {
        const auto& block = issue.articleBlock[static_cast<size_t>(n)];
        ASSERT_EQ(block.size(), sizes[static_cast<size_t>(n)]);
        // 987 for article 1 is its 985 bytes of text plus the two bytes of this word.
        EXPECT_EQ(Word(block.data()), sizes[static_cast<size_t>(n)]);
        EXPECT_EQ(block[block.size() - 2], '\r');
        EXPECT_EQ(block.back(), '\n');
    }

    // Pictures and palettes back in 6-bit form.
    EXPECT_EQ(issue.menuBackdrop, StandInPicturePixels("MenuBackdrop"));
    EXPECT_EQ(issue.advertPicture[3], StandInPicturePixels("AdvertPicture3"));
    const std::vector<uint8_t> menu = StandInPalette("MenuBackdrop");
    // The sources store widened PNG levels, so equality here shows that the builder has turned
    // them back into 6-bit ones.
    EXPECT_TRUE(std::equal(menu.begin(), menu.end(), issue.menuPalette.begin()));
    const std::vector<uint8_t> advert4 = StandInPalette("AdvertPicture4");
    EXPECT_TRUE(std::equal(advert4.begin(), advert4.end(), issue.picturePalette[4].begin()));
    // The second component of entry 70: 210 % 64 = 18.
    EXPECT_EQ(issue.startupColourTable[3 * 70 + 1], (70 * 3) % 64);

    // The built tables count groups from 1, while groups.json is an array from 0. This is the
    // array's entry 1.
    EXPECT_EQ(issue.groups[2].tag, "STAND-IN G02");
    EXPECT_EQ(issue.groups[3].name, "Stand-in \"Group\" 03");
    EXPECT_EQ(issue.groups[1].caption,
              "\xFB"
              "2Stand-in Group 01 (caption)");
    EXPECT_EQ(issue.groups[14].priorMeggage, 14000000);
    // 2.5 is 1.25 x 2^1, hence exponent byte 82h and 20h for the quarter.
    EXPECT_EQ(issue.groups[2].priorScore, (std::array<uint8_t, 6>{0x82, 0, 0, 0, 0, 0x20}));
    EXPECT_EQ(issue.advertCaptions[4], "Stand-in Board 4 [SI] [TEST]");
    EXPECT_EQ(issue.module.size(), 67978u);
}

// Goes through packing, unpacking, writing and opening with one issue, so the bytes are compared
// with the sources at both ends.
TEST_F(Builder, PackedBlocksDecodeToTheirSizesAndEveryResourceIsWritten) {
    IssueData issue;
    BuildErrors errors;
    ASSERT_TRUE(ReadIssue(Pristine(), issue, errors)) << AllMessages(errors);
    std::vector<BuiltResource> resources;
    ASSERT_TRUE(PackIssue(issue, resources, errors)) << AllMessages(errors);

    struct Expected {
        const char* name;
        uint16_t flags;
        const std::vector<uint8_t>* source;
        size_t offset;
        uint32_t size;
    };
    // The module is packed as two halves of 33,989 bytes, together 67,978; `offset` says where in
    // the source a block begins.
    const Expected compressed[] = {
        {"ModuleBlockA", 0x0000, &issue.module, 0, 33989},
        {"ModuleBlockB", 0x0000, &issue.module, 33989, 33989},
        {"IssueIndexBlock", 0x0000, &issue.issueIndex, 0, 9499},
        {"ReviewTextBlock", 0x0006, &issue.reviewText, 0, 36120},
        {"StartupPicture", 0x0000, &issue.startupPicture, 0, 64000},
        {"AdvertPicture1", 0x0000, &issue.advertPicture[1], 0, 63680},
        {"AdvertPicture4", 0x0000, &issue.advertPicture[4], 0, 63680},
    };
    for (const Expected& e : compressed) {
        const auto it =
            std::find_if(resources.begin(), resources.end(), [&](const auto& r) { return r.name == e.name; });
        // Asserted before `it` is used, since a missing name would leave it at the end of the
        // list.
        ASSERT_NE(it, resources.end()) << e.name;
        ASSERT_TRUE(it->compressed);
        EXPECT_EQ(it->unpackedSize, e.size) << e.name;
        // The first two bytes of a block are its flags word; the packed data starts behind them.
        EXPECT_EQ(Word(it->bytes.data()), e.flags) << e.name;
        // The magazine's decoder with the real packed size, into a buffer one byte larger.
        const size_t packed = it->bytes.size() - 2;
        // The decoder takes the packed size as 16 bits, so a larger one would be cut by the cast
        // below.
        ASSERT_LE(packed, 65535u);
        // With one byte to spare, a written count equal to e.size shows that the decoder stopped
        // at the data's own end and not at the buffer's.
        std::vector<uint8_t> out(e.size + 1, 0xEE);
        uint32_t written = 0;
        EXPECT_EQ(ImplodeDecode(it->bytes.data() + 2, out.data(), static_cast<uint16_t>(packed),
                                static_cast<uint32_t>(out.size()), &written),
                  ImplodeStatus::Ok)
            << e.name;
        EXPECT_EQ(written, e.size) << e.name;
        // Compares with the slice of the source that this block stands for, so swapped module
        // halves would be noticed.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + e.size, e.source->begin() + static_cast<long>(e.offset)))
            << e.name;
    }

    // The folder lies inside a copy, so TearDown removes it; the issue itself was read from the
    // pristine one.
    const fs::path out = Copy() / "out";
    ASSERT_TRUE(WriteIssueOutputs(issue, resources, out, errors)) << AllMessages(errors);
    for (const auto& r : resources) {
        // Packed resources are written as .blk and plain ones as .bin, flags word included in the
        // former.
        const fs::path file = out / (r.name + (r.compressed ? ".blk" : ".bin"));
        const std::string bytes = ReadTextFile(file);
        EXPECT_EQ(bytes, std::string(r.bytes.begin(), r.bytes.end())) << file;
    }
    for (const char* plain :
         {"MenuBackdrop.bin", "PageBackdrop.bin", "MenuPalette.bin", "PicturePalette1.bin", "PicturePalette4.bin",
          "StartupColourTable.bin", "ArticleBlock1.bin", "ArticleBlock5.bin"})
        EXPECT_TRUE(fs::exists(out / plain)) << plain;
    // 3,248 bytes of text plus the length word.
    EXPECT_EQ(fs::file_size(out / "ArticleBlock3.bin"), 3250u);
    // 256 entries of three bytes.
    EXPECT_EQ(fs::file_size(out / "PicturePalette2.bin"), 768u);
    for (auto name : kGeneratedSources) EXPECT_TRUE(fs::exists(out / name)) << name;
    const auto& advert2 =
        *std::find_if(resources.begin(), resources.end(), [](const auto& r) { return r.name == "AdvertPicture2"; });
    // The issue file the build wrote opens in the magazine with the tables the sources give.
    const std::string file = ReadTextFile(out / kIssueFileName);
    std::string why;
    // The checks below read the tables that this call has filled. `file` stays alive until after
    // the closing OpenCarriedIssue call.
    ASSERT_TRUE(OpenIssueFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), why)) << why;
    // The table holds the size without the flags word, two bytes less than the block on disk.
    EXPECT_EQ(AdvertPicture[2].packedSize, advert2.bytes.size() - 2);
    EXPECT_EQ(AdvertPicture[2].unpackedSize, 63680u);
    EXPECT_EQ(GroupTable[2].tag, "STAND-IN G02");
    EXPECT_EQ(GroupTable[2].name, "Stand-in Group 02");
    EXPECT_EQ(GroupTable[3].name, "Stand-in \"Group\" 03");
    EXPECT_EQ(GroupCaptions[1],
              "\xFB"
              "2Stand-in Group 01 (caption)");
    // This is group 2's 2.5 again. The search accepts it anywhere in the table, so it shows that
    // the value arrived but not in which place.
    const std::array<uint8_t, 6> score{0x82, 0x00, 0x00, 0x00, 0x00, 0x20};
    EXPECT_TRUE(std::find(PriorScore.begin(), PriorScore.end(), score) != PriorScore.end());
    OpenCarriedIssue();
}

// Separates the two stages: ReadIssue must accept the picture, and PackIssue must refuse it with a
// message that still names the source file.
TEST_F(Builder, APictureBeyondThe16BitPackedSizeIsNamed) {
    const fs::path dir = Copy();
    // Noise has few repeats to shorten, so its packed form does not fit in 65,535 bytes although
    // the picture has just 63,680.
    std::vector<uint8_t> noise(320 * 199);
    uint32_t state = 12345;
    for (uint8_t& p : noise) {
        // A fixed seed gives the same picture on every run. The top byte is used because the low
        // bits of such a generator repeat in short cycles.
        state = state * 1103515245u + 12345u;
        p = static_cast<uint8_t>(state >> 24);
    }
    std::vector<uint8_t> palette;
    // The palette stays a valid one, so that reading finds nothing to complain about.
    for (uint8_t v : StandInPalette("AdvertPicture3")) palette.push_back(PngLevel(v));
    WriteIndexedPng(dir / "pictures/AdvertPicture3.png", 320, 199, noise, palette);

    IssueData issue;
    BuildErrors errors;
    ASSERT_TRUE(ReadIssue(dir, issue, errors)) << AllMessages(errors);  // a sound picture...
    std::vector<BuiltResource> resources;
    EXPECT_FALSE(PackIssue(issue, resources, errors));  // ...that no 16-bit packed size holds
    EXPECT_TRUE(HasMessage(errors, {(dir / "pictures/AdvertPicture3.png").string() + ": AdvertPicture3", "65,535"}))
        << AllMessages(errors);
}

// An exception from the encoder must end as a message about one block and not leave PackIssue.
TEST_F(Builder, AnEncoderFailureIsNamedAsItsBlocksProblem) {
    IssueData issue;
    BuildErrors errors;
    ASSERT_TRUE(ReadIssue(Pristine(), issue, errors)) << AllMessages(errors);
    // Throws just for flags 0x0006, which the review text block uses, and hands other blocks to
    // the real encoder.
    const BlockEncoder failing = [](const uint8_t* data, size_t size, uint16_t flags, ImplodeEnding* ending) {
        if (flags == 0x0006) throw std::logic_error("implode: no clean end for this input");
        return ImplodeEncode(data, size, flags, ending);
    };
    std::vector<BuiltResource> resources;
    EXPECT_FALSE(PackIssue(issue, resources, errors, failing));
    // The review text comes from many files, so the message names their folder.
    EXPECT_TRUE(HasMessage(errors, {(Pristine() / "reviews").string() + ": ReviewTextBlock", "no clean end"}))
        << AllMessages(errors);
    EXPECT_EQ(errors.messages.size(), 1u) << AllMessages(errors);  // the other blocks packed
}

// A table of single breaks: each case changes one thing in a fresh copy and lists the texts that
// one message must hold. A new check in the builder should get a row here.
TEST_F(Builder, EveryBrokenSourceIsNamedWithItsFieldOrLine) {
    using Edit = std::function<void(const fs::path&)>;
    // Returns the edit for later, with its arguments captured by value, because they are gone when
    // the case runs. `i` counts from 0, as in the messages. A key that does not exist is added,
    // which is how the unknown field case works.
    const auto release = [](int i, const char* key, json value) {
        return [=](const fs::path& d) {
            json j = ReadJsonFile(d / "releases.json");
            j["releases"][static_cast<size_t>(i)][key] = value;
            WriteJsonFile(d / "releases.json", j);
        };
    };
    // For breaks that touch several records or the array itself: `change` gets the whole releases
    // array.
    const auto releases = [](std::function<void(json&)> change) {
        return [=](const fs::path& d) {
            json j = ReadJsonFile(d / "releases.json");
            change(j["releases"]);
            WriteJsonFile(d / "releases.json", j);
        };
    };
    // The same for groups.json, where index 3 means group 4.
    const auto group = [](int i, const char* key, json value) {
        return [=](const fs::path& d) {
            json j = ReadJsonFile(d / "groups.json");
            j["groups"][static_cast<size_t>(i)][key] = value;
            WriteJsonFile(d / "groups.json", j);
        };
    };
    // Line `line` (from 1) of a text file replaced; an empty `text` removes it.
    const auto line = [](std::string file, int number, std::string text, bool remove = false) {
        // The caller must name a line that exists, since the searches for line ends are not
        // checked.
        return [=](const fs::path& d) {
            std::string all = ReadTextFile(d / file);
            size_t start = 0;
            for (int k = 1; k < number; ++k) start = all.find('\n', start) + 1;
            const size_t end = all.find('\n', start);
            // `end` stands on the line end, so a replaced line keeps it. Just the `remove` flag
            // takes the line end away too; an empty text alone leaves an empty line.
            all.replace(start, end - start + (remove ? 1 : 0), remove ? "" : text);
            WriteTextFile(d / file, all);
        };
    };
    const auto pixel = [](std::string name, int x, int y, uint8_t value) {
        return [=](const fs::path& d) {
            auto pixels = StandInPicturePixels(name);
            pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = value;
            std::vector<uint8_t> palette;
            for (uint8_t v : StandInPalette(name)) palette.push_back(PngLevel(v));
            WriteIndexedPng(d / "pictures" / (name + ".png"), 320, static_cast<int>(pixels.size() / 320), pixels,
                            palette);
        };
    };
    // The stand-in module's note at pattern 0, `row`, `channel` replaced.
    const auto note = [](int row, int channel, std::array<uint8_t, 4> bytes) {
        return [=](const fs::path& d) {
            std::string m = ReadTextFile(d / "music/keb.snd");
            std::copy(bytes.begin(), bytes.end(), m.begin() + 1084 + 16 * row + 4 * (channel - 1));
            WriteTextFile(d / "music/keb.snd", m);
        };
    };
    // The path function counts from 0, so review1 is record 0. That review has 27 lines, the other
    // three 26, which matters for cases that edit a last line.
    const std::string review1 = StandInReviewPath(0), review5 = StandInReviewPath(4), review10 = StandInReviewPath(9),
                      review23 = StandInReviewPath(22);
    // The names must match those the fixture writes; a wrong one would be created as a new file by
    // the edit.
    const std::string article1 = "articles/1-notes-from-the-editor.txt",
                      article2 = "articles/2-warez-in-this-issue.txt", article3 = "articles/3-group-scoring-system.txt",
                      article4 = "articles/4-review-policy.txt";

    struct Case {
        const char* what;
        Edit edit;
        std::vector<std::string> message;  // one message holds all of these
    };
    // Lengths count converted bytes. The first case has the colour code as one byte, its digit and
    // 49 letters, 51 in all, one over the limit. Positions in a line count from 1: in \"Braces
    // {here}\" the brace is character 8.
    const std::vector<Case> cases = {
        // Review texts.
        {"review line of 51 bytes, its colour code counted",
         line(review1, 3,
              "\xC2\xB7"
              "3" +
                  std::string(49, 'x')),
         {review1 + ":3:", "at most 50"}},
        {"review character with no code page 437 form",
         line(review5, 2, "Price: 5 \xE2\x82\xAC"),
         {review5 + ":2:", "U+20AC"}},
        {"colour code without its digit", line(review1, 7, "Dangling code \xC2\xB7"), {review1 + ":7:", "digit"}},
        {"review line with a character the fonts lack",
         line(review1, 5, "Braces {here}"),
         {review1 + ":5:", "character 8 \"{\""}},
        {"review with a note sign, code page 437's 0Dh",
         line(review5, 3, "Music \xE2\x99\xAA"),
         {review5 + ":3:", "\"\xE2\x99\xAA\" (byte 0Dh)"}},
        {"font-2 review line past the screen's edge",
         line(review1, 4,
              "\xE2\x88\x9A"
              "2" +
                  std::string(46, 'W')),
         {review1 + ":4:", "right edge"}},
        {"review of 106 lines",
         [&](const fs::path& d) { WriteTextFile(d / review10, std::string(106, '\n')); },
         {review10, "106 lines", "at most 105"}},
        {"601 review lines in all", line(review23, 26, "", true), {"reviews: ", "601", "602"}},
        {"review without its last line end",
         [&](const fs::path& d) {
             // Cuts the file's final LF, so its 26th line has no end.
             std::string t = ReadTextFile(d / review5);
             WriteTextFile(d / review5, t.substr(0, t.size() - 1));
         },
         {review5 + ":26:", "line end"}},
        // Articles.
        {"article one byte too long",
         line(article2, 3, "Stand-in article 2, line 3: one more byte in it x"),
         {article2, "1,654 bytes", "exactly 1,649"}},
        {"article line of 53 characters", line(article3, 5, std::string(53, 'a')), {article3 + ":5:", "at most 52"}},
        {"article line drawn past the screen's edge",
         line(article4, 6, std::string(52, 'b')),
         {article4 + ":6:", "right edge"}},
        {"article with a non-ASCII character", line(article1, 2, "Caf\xC3\xA9"), {article1 + ":2:", "printable ASCII"}},
        {"article with a character the fonts lack",
         line(article1, 3, "Pipe | here"),
         {article1 + ":3:", "character 6 \"|\""}},
        {"article with CR LF line ends", line(article1, 4, "Stand-in text\r"), {article1 + ":4:", "carriage return"}},
        {"article missing",
         [&](const fs::path& d) { fs::remove(d / "articles/5-programmers-note.txt"); },
         {"articles/5-*.txt", "missing"}},
        // Pictures.
        {"menu backdrop pixel outside 0 and 130..255",
         pixel("MenuBackdrop", 10, 20, 5),
         {"pictures/MenuBackdrop.png: pixel (10, 20)", "entry 5", "0 and 130..255"}},
        {"start-up picture pixel in the prompt's entries",
         pixel("StartupPicture", 0, 0, 196),
         {"pictures/StartupPicture.png: pixel (0, 0)", "entry 196"}},
        {"page backdrop pixel outside 121..178",
         pixel("PageBackdrop", 319, 199, 179),
         {"pictures/PageBackdrop.png: pixel (319, 199)", "121..178"}},
        {"advert picture of 200 rows",
         [](const fs::path& d) {
             // All pixels are entry 0 and the palette is black, both valid, so the row count is
             // what is wrong.
             WriteIndexedPng(d / "pictures/AdvertPicture2.png", 320, 200, std::vector<uint8_t>(64000),
                             std::vector<uint8_t>(768));
         },
         {"pictures/AdvertPicture2.png: size: is 320 x 200 pixels, must be 320 x 199"}},
        {"palette value outside the 6-bit encoding",
         [](const fs::path& d) {
             std::vector<uint8_t> palette;
             for (uint8_t v : StandInPalette("MenuBackdrop")) palette.push_back(PngLevel(v));
             // The red of entry 140. Level 16 is written as 65 and level 17 as 69, so no 6-bit
             // level gives 66.
             palette[3 * 140] = 0x42;
             WriteIndexedPng(d / "pictures/MenuBackdrop.png", 320, 200, StandInPicturePixels("MenuBackdrop"), palette);
         },
         {"pictures/MenuBackdrop.png: palette entry 140", "red 66"}},
        {"picture that is not a PNG",
         [](const fs::path& d) { WriteTextFile(d / "pictures/AdvertPicture3.png", "not a picture\n"); },
         {"pictures/AdvertPicture3.png", "not a PNG"}},
        {"start-up colour value 64",
         [](const fs::path& d) {
             json j = ReadJsonFile(d / "palettes/StartupColourTable.json");
             // 64 is the first value beyond six bits.
             j["colours"][17][1] = 64;
             WriteJsonFile(d / "palettes/StartupColourTable.json", j);
         },
         {"palettes/StartupColourTable.json: colours[17]", "0..63"}},
        // Release records.
        {"15 releases in one group",
         releases([](json& r) {
             // Records 2 to 16 are fifteen, one more than a group may hold. None of the others is
             // in group 3, so the count in the message is exact.
             for (int i = 2; i < 17; ++i) r[static_cast<size_t>(i)]["groupIndex"] = 3;
         }),
         {"releases.json: groupIndex", "group 3 holds 15 releases", "14"}},
        {"15 releases of one game type",
         releases([](json& r) {
             // Records 3 to 17, again fifteen; no other record has type 4.
             for (int i = 3; i < 18; ++i) r[static_cast<size_t>(i)]["gameTypeIndex"] = 4;
         }),
         {"releases.json: gameTypeIndex", "game type 4 holds 15 releases"}},
        {"17 releases in the Other list",
         releases([](json& r) {
             // Indexes 0 and 15 share one list: nine records with 0 and eight with 15 make 17,
             // though neither index reaches the limit alone.
             for (int i = 0; i < 17; ++i) r[static_cast<size_t>(i)]["groupIndex"] = i % 2 ? 15 : 0;
         }),
         {"releases.json: groupIndex", "\"Other\"", "17 releases", "16"}},
        {"game name of 36 characters",
         release(4, "gameName", std::string(36, 'N')),
         {"releases.json: releases[4].gameName", "at most 35"}},
        {"game name whose font-2 heading runs off the screen",
         release(7, "gameName", "R08 " + std::string(31, 'M')),
         {"releases.json: releases[7].gameName", "right edge"}},
        {"rating of 11", release(2, "graphics", 11), {"releases.json: releases[2].graphics", "0..10"}},
        {"group index 16", release(3, "groupIndex", 16), {"releases.json: releases[3].groupIndex", "0..15"}},
        {"game type index 14", release(3, "gameTypeIndex", 14), {"releases.json: releases[3].gameTypeIndex", "0..13"}},
        {"penalty of 256", release(9, "penalty", 256), {"releases.json: releases[9].penalty", "0..255"}},
        {"negative zip size", release(9, "zipSize", -1), {"releases.json: releases[9].zipSize"}},
        {"number given as text",
         release(1, "diskCount", "1"),
         {"releases.json: releases[1].diskCount", "whole number"}},
        {"field missing",
         releases([](json& r) { r[8].erase("reviewer"); }),
         {"releases.json: releases[8].reviewer", "missing"}},
        {"unknown field", release(1, "gamename", "typo"), {"releases.json: releases[1].gamename", "unknown field"}},
        {"record field with a character the fonts lack",
         release(5, "reviewer", "Ren\xC3\xA9"),
         {"releases.json: releases[5].reviewer", "\"\xC3\xA9\" (byte 82h)"}},
        {"colour code in an index text",
         release(6, "gameName",
                 "R07 \xC2\xB7"
                 "2Red"),
         {"releases.json: releases[6].gameName", "colour code"}},
        {"22 records", releases([](json& r) { r.erase(22); }), {"releases.json: releases", "22 records", "23"}},
        {"52 records",
         releases([](json& r) {
             while (r.size() < 52) r.push_back(r[0]);
         }),
         {"releases.json: releases", "at most 51"}},
        {"game names alike in their first eight characters",
         release(5, "gameName", "R01 Stand-out"),
         {"releases.json: releases[5].gameName", "releases[0]"}},
        {"game names alike once their file name's marks are replaced",
         release(5, "gameName", "R01:Stand-in"),
         {"releases.json: releases[5].gameName", "R01_STAN.REV", "releases[0]"}},
        {"review page line past the screen's edge",
         release(11, "soundInfo", std::string(40, 'S')),
         {"releases.json: releases[11].soundInfo", "right edge"}},
        {"group line past the screen's edge",
         release(12, "releaseDate", "12 May 1993"),
         {"releases.json: releases[12].distributor, releaseDate", "right edge"}},
        {"review outside the issue folder",
         release(0, "review", "../outside.txt"),
         {"releases.json: releases[0].review"}},
        {"review path that is a folder",
         [&](const fs::path& d) {
             // The file must go first, since a folder cannot be created under a name in use.
             fs::remove(d / review1);
             fs::create_directory(d / review1);
         },
         {review1 + ": a folder, not a file"}},
        {"review path that is a link loop",
         [&](const fs::path& d) {
             fs::remove(d / review1);
             // The target is the link's own name, relative to its folder, so following it leads
             // back to itself.
             fs::create_symlink(fs::path(review1).filename(), d / review1);
         },
         {review1 + ": a symbolic link that loops back on itself"}},
        {"review named twice",
         release(3, "review", StandInReviewPath(2)),
         {"releases.json: releases[3].review", "earlier record"}},
        {"meggage beyond 32 bits",
         releases([](json& r) {
             // Each value is the largest that 32 signed bits hold and is valid by itself. Records
             // 3 and 17 are both in group 4, so their sum overflows.
             r[3]["zipSize"] = 2147483647;
             r[17]["zipSize"] = 2147483647;
         }),
         {"releases.json: zipSize", "2,147,483,647"}},
        // Tables.
        {"group tag of 16 characters",
         group(3, "tag", std::string(16, 'T')),
         {"groups.json: groups[3].tag", "at most 15"}},
        {"group name of 33 characters",
         group(4, "name", std::string(33, 'N')),
         {"groups.json: groups[4].name", "at most 32"}},
        {"group caption of 51 characters",
         group(5, "caption", std::string(51, 'C')),
         {"groups.json: groups[5].caption", "at most 50"}},
        {"caption with a character the fonts lack",
         group(6, "caption", "Stand-in ~ caption"),
         {"groups.json: groups[6].caption", "\"~\""}},
        {"prior score not a multiple of 0.5",
         group(0, "priorScore", 0.3),
         {"groups.json: groups[0].priorScore", "0.5"}},
        {"13 groups while a release is of the 14th",
         [](const fs::path& d) {
             json j = ReadJsonFile(d / "groups.json");
             // Index 13 is group 14, which record 13 still refers to, so the message comes from
             // releases.json.
             j["groups"].erase(13);
             WriteJsonFile(d / "groups.json", j);
         },
         {"releases.json: releases[13].groupIndex", "14 names no group", "groups.json has 13"}},
        {"15 groups",
         [](const fs::path& d) {
             json j = ReadJsonFile(d / "groups.json");
             // A copy of a valid entry, so the number of groups is the thing that is wrong.
             j["groups"].push_back(j["groups"][0]);
             WriteJsonFile(d / "groups.json", j);
         },
         {"groups.json: groups", "15 entries", "1 to 14"}},
        {"groups file that is not JSON",
         [](const fs::path& d) { WriteTextFile(d / "groups.json", "{ \"groups\": [ \n"); },
         {"groups.json", "not valid JSON", "line"}},
        {"groups file with a key twice",
         [](const fs::path& d) {
             std::string text = ReadTextFile(d / "groups.json");
             const size_t at = text.find("\"groups\"");
             text.insert(at, "\"groups\": [],\n");
             WriteTextFile(d / "groups.json", text);
         },
         {"groups.json:3: the key \"groups\" appears a second time"}},
        {"advert caption of 51 characters",
         [](const fs::path& d) {
             json j = ReadJsonFile(d / "adverts.json");
             // One character over the limit; index 1 is the second advert.
             j["adverts"][1]["caption"] = std::string(51, 'A');
             WriteJsonFile(d / "adverts.json", j);
         },
         {"adverts.json: adverts[1].caption", "at most 50"}},
        {"adverts file missing",
         [](const fs::path& d) { fs::remove(d / "adverts.json"); },
         {"adverts.json", "missing"}},
        // The module.
        {"module one byte short",
         [](const fs::path& d) { fs::resize_file(d / "music/keb.snd", 67977); },
         {"music/keb.snd", "67,977", "67,978"}},
        {"module without its format tag",
         [](const fs::path& d) {
             std::string m = ReadTextFile(d / "music/keb.snd");
             // Four bytes replace four, so the length check still passes and the tag is what
             // fails.
             m.replace(1080, 4, "M!K!");
             WriteTextFile(d / "music/keb.snd", m);
         },
         {"music/keb.snd: format tag"}},
        {"module arpeggio",
         note(20, 3, {0x01, 0xAC, 0x10, 0x37}),
         {"music/keb.snd: order 0 pattern 0 row 20 channel 3", "037"}},
        {"module effect E",
         note(21, 2, {0, 0, 0x0E, 0x01}),
         {"music/keb.snd: order 0 pattern 0 row 21 channel 2", "E01"}},
        {"module tempo F20",
         note(22, 4, {0, 0, 0x0F, 0x20}),
         {"music/keb.snd: order 0 pattern 0 row 22 channel 4", "F20"}},
        {"module break to a row",
         note(30, 1, {0, 0, 0x0D, 0x01}),
         {"music/keb.snd: order 0 pattern 0 row 30 channel 1", "D01"}},
        {"module volume slide both ways",
         note(40, 2, {0, 0, 0x0A, 0x11}),
         {"music/keb.snd: order 0 pattern 0 row 40 channel 2", "A11", "A10 or A01"}},
        {"module sample switched without a period",
         note(13, 1, {0, 0, 0x20, 0}),
         {"music/keb.snd: order 0 pattern 0 row 13 channel 1", "sample 2 without a period", "sample is 1"}},
    };

    // Cases go on after a failure, so one run lists all that differ; `what` tells them apart.
    for (const Case& c : cases) {
        const fs::path dir = Copy();
        c.edit(dir);
        IssueData issue;
        BuildErrors errors;
        EXPECT_FALSE(ReadIssue(dir, issue, errors)) << c.what;
        // The first text starts with the file, named as the builder was given it.
        std::vector<std::string> wanted = c.message;
        // The remaining texts are left as they are, because they are parts of the wording and not
        // paths.
        wanted[0] = dir.string() + "/" + wanted[0];
        EXPECT_TRUE(HasMessage(errors, wanted)) << c.what << "; wanted a message with \"" << wanted[0] << "\"...; got\n"
                                                << AllMessages(errors);
    }
}

// A sample number without a period is checked on the path the player takes: rows after a
// D or B and the channels behind it in its row are never read, a B leads where it jumps,
// and a loop of orders is seen on its second round too.
TEST_F(Builder, ModuleSampleNumbersAreCheckedWhereThePlayerPlaysThem) {
    // `pattern` and `row` count from 0 and `channel` from 1, as in the builder's messages.
    struct Note {
        int pattern, row, channel;
        std::array<uint8_t, 4> bytes;
    };
    // The two empty values have a meaning: no orders keeps the module as written, and no message
    // means that the issue must be accepted.
    struct Case {
        const char* what;
        std::vector<uint8_t> orders;  // empty: the stand-in's one pattern, order table as it is
        std::vector<Note> notes;
        std::string message;  // empty: accepted
    };
    // The two bytes of a cell's period, high byte first: 01ACh is 428. A cell with zeros there has
    // no period.
    constexpr uint8_t kPeriodHigh = 0x01, kPeriodLow = 0xAC;  // 428
    // In a cell the third byte's high half is the sample and its low half the effect, so 0x20 is
    // sample 2 and 0x0D a pattern break. In the first case channel 1 holds sample 1 from row 24,
    // and sample 2 in row 31 would be a switch, but the break in row 30 leaves the pattern before
    // it.
    const std::vector<Case> cases = {
        {"switch after a pattern break, never played",
         {},
         {{0, 30, 1, {0, 0, 0x0D, 0}}, {0, 31, 1, {0, 0, 0x20, 0}}},
         ""},
        {"switch behind the break's channel in its row",
         {},
         {{0, 30, 2, {0, 0, 0x0D, 0}}, {0, 30, 3, {0, 0, 0x20, 0}}},
         ""},
        {"switch before the break's channel in its row",
         {},
         {{0, 30, 2, {0, 0, 0x0D, 0}}, {0, 30, 1, {0, 0, 0x20, 0}}},
         "order 0 pattern 0 row 30 channel 1"},
        {"sample before the channel has one",
         {},
         {{0, 0, 3, {0, 0, 0x10, 0}}},
         "order 0 pattern 0 row 0 channel 3: sample 1 without a period before the channel has a sample"},
        // Order 1 jumps to itself: its first round meets channel 2 holding sample 1 from
        // order 0, its second round sample 2 from its own row 1.
        {"loop whose second round switches",
         {0, 1},
         {{0, 0, 2, {kPeriodHigh, kPeriodLow, 0x10, 0}},
          {1, 0, 2, {0, 0, 0x10, 0}},
          {1, 1, 2, {kPeriodHigh, kPeriodLow, 0x20, 0}},
          {1, 2, 1, {0, 0, 0x0B, 0x01}}},
         "order 1 pattern 1 row 0 channel 2: sample 1 without a period while the channel's sample is 2"},
        {"jump over the pattern that would switch",
         {0, 1, 0},
         {{0, 0, 2, {kPeriodHigh, kPeriodLow, 0x10, 0}}, {0, 1, 2, {0, 0, 0x0B, 0x02}}, {1, 0, 2, {0, 0, 0x20, 0}}},
         ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = Copy();
        std::string m = ReadTextFile(dir / "music/keb.snd");
        // The pattern must be in place before the notes are written, since notes of pattern 1 go
        // into it.
        if (!c.orders.empty()) {
            // One more pattern in place of the sample's last 1,024 bytes.
            const int words = (m[42] & 0xFF) << 8 | (m[43] & 0xFF);
            // 1,024 bytes are 512 words, so the sample's length falls from 32,935 to 32,423 words.
            m[42] = static_cast<char>((words - 512) >> 8);
            m[43] = static_cast<char>(words - 512);
            // The song length byte counts the orders; the order table itself starts at 952.
            m[950] = static_cast<char>(c.orders.size());
            std::copy(c.orders.begin(), c.orders.end(), m.begin() + 952);
            // The empty pattern goes in behind the first one, at byte 2108, where the sample
            // began.
            m.insert(1084 + 1024, std::string(1024, '\0'));
            // Cuts the 1,024 bytes pushed past the end, because the builder accepts a module of
            // exactly 67,978 bytes.
            m.resize(67978);
        }
        // Pattern 1, row 2, channel 1 is at 1084 + 1024 + 32 = 2140.
        for (const Note& n : c.notes)
            std::copy(n.bytes.begin(), n.bytes.end(),
                      m.begin() + 1084 + 1024 * n.pattern + 16 * n.row + 4 * (n.channel - 1));
        WriteTextFile(dir / "music/keb.snd", m);
        IssueData issue;
        BuildErrors errors;
        const bool ok = ReadIssue(dir, issue, errors);
        // An accepted case checks the other side of the rule: a check that simply walked all rows
        // would fail these.
        if (c.message.empty()) {
            EXPECT_TRUE(ok) << c.what << AllMessages(errors);
        } else {
            EXPECT_FALSE(ok) << c.what;
            // The place is part of the expected text, so an error found in the wrong order, row or
            // channel does not pass.
            EXPECT_TRUE(HasMessage(errors, {(dir / "music/keb.snd").string() + ": " + c.message}))
                << c.what << "\n"
                << AllMessages(errors);
        }
    }
}

// Runs the real program in a shell to check what the functions alone do not show: the exit status,
// the stream used and the untouched output folder.
TEST_F(Builder, CommandReportsOnStandardErrorAndKeepsEarlierOutputs) {
    const fs::path dir = Copy();
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // Stands for the result of an earlier build, with a text no build would write.
    WriteTextFile(out / "resource_tables.cpp", "// an earlier build\n");
    json j = ReadJsonFile(dir / "releases.json");
    // One broken field is enough to stop the build; ratings end at 10.
    j["releases"][2]["playability"] = 12;
    WriteJsonFile(dir / "releases.json", j);

    const fs::path errorsFile = dir / "stderr.txt";
    // Standard output is thrown away and standard error kept, so the messages are found just when
    // they go to the right stream. The quotes keep a path with spaces in one piece.
    const std::string command = std::string(KEBPACK_PROGRAM) + " build '" + dir.string() + "' '" + out.string() +
                                "' >/dev/null 2>'" + errorsFile.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code, so it is taken apart with the
    // macros. A program ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string messages = ReadTextFile(errorsFile);
    // The field's line in the source and the release's name stand beside it.
    EXPECT_NE(messages.find((dir / "releases.json").string() + ":"), std::string::npos) << messages;
    // Index 2 is release R03. The message has both, since a reader of the JSON would otherwise
    // have to count records.
    EXPECT_NE(messages.find(": releases[2].playability (R03 Stand-in Release): 12 is outside 0..10"), std::string::npos)
        << messages;
    // The old file must be unchanged and no new block may stand beside it, so nothing is written
    // before the sources have passed.
    EXPECT_EQ(ReadTextFile(out / "resource_tables.cpp"), "// an earlier build\n");
    EXPECT_FALSE(fs::exists(out / "ModuleBlockA.blk"));
}

// Shows that the outputs change together or not at all: a full disk in the middle must not leave a
// mixture of two builds.
TEST_F(Builder, ABuildThatFillsTheDiskPartWayLeavesThePreviousOutputs) {
    SmallDisk disk("8m");
    CORVANTA_NEED_SMALL_DISK(disk);
    IssueData issue;
    BuildErrors errors;
    // Reading and packing happen before the disk is filled, so the write is the step that fails.
    ASSERT_TRUE(ReadIssue(Pristine(), issue, errors)) << AllMessages(errors);
    std::vector<BuiltResource> resources;
    ASSERT_TRUE(PackIssue(issue, resources, errors)) << AllMessages(errors);

    // Every output of an earlier build, and room for about half of the new ones.
    const fs::path out = disk.path / "out";
    fs::create_directories(out);
    std::vector<std::string> names;
    // Adds up roughly what a build writes; half of that is the room left.
    uintmax_t needed = 0;
    for (const auto& r : resources) {
        names.push_back(r.name + (r.compressed ? ".blk" : ".bin"));
        needed += r.bytes.size();
    }
    names.push_back(kIssueFileName);
    // An allowance for the issue file, whose size is not known before it is written.
    needed += 300000;
    // Called with 300,000 zero bytes in place of the issue file, to learn the names and
    // approximate sizes of the generated sources.
    for (const auto& [name, text] : GenerateResourceSources(std::vector<uint8_t>(300000))) {
        names.push_back(name);
        needed += text.size();
    }
    // Each file holds its own name, so a file that was replaced, emptied or swapped with another
    // is noticed below.
    for (const auto& name : names) WriteTextFile(out / name, "earlier " + name);
    // Must come after the earlier outputs are written, because they need room themselves.
    disk.Fill(needed / 2);

    EXPECT_FALSE(WriteIssueOutputs(issue, resources, out, errors));
    // The system's reason has to be in the message beside the builder's own words.
    EXPECT_TRUE(HasMessage(errors, {"cannot be written", "No space left on device"})) << AllMessages(errors);
    // Goes through what is in the folder; the count after the loop makes sure that none of the
    // earlier files is gone.
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        EXPECT_EQ(ReadTextFile(entry.path()), "earlier " + entry.path().filename().string()) << entry.path();
    }
    EXPECT_EQ(FilesCount(out), names.size());  // nothing staged is left behind

    // With room again the same outputs replace them all.
    fs::remove(disk.path / "filler");
    // Empties the list, so that messages printed from here on belong to the second attempt.
    errors = {};
    ASSERT_TRUE(WriteIssueOutputs(issue, resources, out, errors)) << AllMessages(errors);
    // The blocks must now hold the new bytes, so the failed attempt has left nothing that stops a
    // later one.
    for (const auto& r : resources)
        EXPECT_EQ(ReadTextFile(out / (r.name + (r.compressed ? ".blk" : ".bin"))),
                  std::string(r.bytes.begin(), r.bytes.end()));
    // The same count as before: each output took the place of its earlier file and none was added.
    EXPECT_EQ(FilesCount(out), names.size());
}
