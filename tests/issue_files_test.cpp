// The issue files and the review page: records and review text read back from small
// files written into a temporary directory, run on the headless virtual PC so that a
// fatal error comes back as the run's exit status.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "content/review_page.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "test_support.h"
#include "text/text.h"

namespace {

// The literal is split because a hex escape takes every hex digit after it: "\xFA1" would be read
// as one escape, not as the byte FA followed by the digit 1.
const std::string c1 =
    "\xFA"
    "1";
const std::string c4 =
    "\xFA"
    "4";

// The game type and group texts differ on purpose from the table entries that the two indexes
// select, so a page shows which source was used. The score comes to 21.5: half the rating sum of
// 32 is 16, the zip size adds 1250000 / 500000 = 2.5, quality and bonus add 1 and 2, and the
// penalty takes nothing.
ReleaseRecord FixtureRecord() {
    ReleaseRecord r{};
    // Line numbers count from 0, so this review skips the first line of kFixtureText and takes the
    // three after it.
    r.firstTextLine.set(1);
    r.gameName.assign("Stellar Drift");
    r.fileInfo.assign("DRIFT.ZIP 1.2 MB");
    r.diskCount = 2;
    r.groupText.assign("Loners");
    r.releaseDate.assign("02/01/93");
    r.distributor.assign("KEB");
    r.installedSize.set(1234567);
    r.zipSize.set(1250000);
    r.gameTypeText.assign("Puzzle");
    r.soundInfo.assign("Digital card, FM card");
    r.videoInfo.assign("VGA");
    r.gameTypeIndex = 1;
    r.groupIndex = 3;
    r.textLineCount = 3;
    r.installNotes1.assign("Unzip and run DRIFT");
    r.installNotes2.assign("Needs 2 MB of memory");
    r.reviewTime.assign("3 hours");
    r.docsInfo.assign("Complete");
    r.cheatsInfo.assign("None");
    r.reviewer.assign("Quill");
    r.playability = 8;
    r.graphics = 8;
    r.originality = 9;
    r.sound = 7;
    r.quality = 1;
    r.bonus = 2;
    r.penalty = 0;
    return r;
}

// Replaces an earlier file of the same name. The stream is a temporary, closed at the end of the
// statement, so the file is complete before anything reads it.
void WriteBytes(const char* name, const void* data, size_t size) {
    std::ofstream(name, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Writes the records as they lie in memory, with no header or count; an empty vector gives a file
// of zero bytes.
void WriteIndex(const std::vector<ReleaseRecord>& records) {
    WriteBytes(kIssueIndexName, records.data(), records.size() * sizeof(ReleaseRecord));
}

// Line records whose first bytes hold the given texts, the rest NUL.
void WriteReviewText(const std::vector<std::string>& texts) {
    // The vector starts its records out zeroed, which supplies the NUL padding. The copy below
    // does not check lengths, so a text must be no longer than one record.
    std::vector<ReviewLineRecord> lines(texts.size());
    for (size_t k = 0; k < texts.size(); ++k) std::memcpy(lines[k].data(), texts[k].data(), texts[k].size());
    WriteBytes(kReviewTextName, lines.data(), lines.size() * sizeof(ReviewLineRecord));
}

// The first line lies outside the fixture's range and must not reach the page. The others carry a
// leading CR LF, and leading, inner and trailing spaces, of which only the trailing ones are to be
// cut.
const std::vector<std::string> kFixtureText{"(not this review's)", "\r\nFirst line", "  inner  spaces   ", "Last line"};

// CurrentRelease and viewer are globals that outlive a test, so SetUp clears them along with the
// virtual PC. The temporary directory is a member: it exists before SetUp runs and lasts until the
// test body is over.
class IssueFiles : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        ResetCurrentRelease();
        ResetPageLines();
    }
    // The page of the fixture record after `change`, as record 1 of a two-record index.
    std::vector<std::string> Page(const std::function<void(ReleaseRecord&)>& change = [](ReleaseRecord&) {}) {
        ReleaseRecord r = FixtureRecord();
        change(r);
        // The blank record in front makes a wrong record number show up as an empty page header.
        WriteIndex({ReleaseRecord{}, r});
        WriteReviewText(kFixtureText);
        // A test may call Page several times, and lines of an earlier, longer page must not
        // remain.
        ResetPageLines();
        EXPECT_EQ(HeadlessRun([] { BuildReviewPage(1); }), std::nullopt);
        std::vector<std::string> lines;
        // Page lines count from 1 but the returned vector from 0, so page line n is found at index
        // n - 1.
        for (int n = 1; n <= viewer.PageLineCount; ++n)
            lines.emplace_back(viewer.PageLines[static_cast<size_t>(n)].view());
        return lines;
    }
    TempDirectory dir_;
};

}  // namespace

// The score is half the sum of the four ratings, plus zipSize / 500000, plus quality and bonus,
// minus the penalty. For "all the points" that is 20 + 1 + 3 + 4 - 2 = 26.
TEST(GameScore, EveryTermInItsPlace) {
    struct Case {
        const char* what;
        uint8_t ratings[4];
        int32_t zipSize;
        uint8_t quality, bonus, penalty;
        double score;
        const char* text;
    };
    // The odd sum shows that halving keeps the fraction: 1 / 2 + 250000 / 500000 is 1.0, where an
    // integer halving would give 0.5. The expected scores are whole numbers or halves, which
    // binary floating point holds exactly, so they can be compared for equality.
    const Case cases[] = {
        {"only a penalty", {0, 0, 0, 0}, 0, 0, 0, 5, -5.0, "-5.0"},
        {"ratings and meggage", {8, 8, 9, 7}, 1250000, 0, 0, 0, 18.5, "18.5"},
        {"all the points", {10, 10, 10, 10}, 500000, 3, 4, 2, 26.0, "26.0"},
        {"odd rating sum", {1, 0, 0, 0}, 250000, 0, 0, 0, 1.0, "1.0"},
    };
    for (const Case& c : cases) {
        ReleaseRecord r{};
        r.playability = c.ratings[0];
        r.graphics = c.ratings[1];
        r.originality = c.ratings[2];
        r.sound = c.ratings[3];
        r.zipSize.set(c.zipSize);
        r.quality = c.quality;
        r.bonus = c.bonus;
        r.penalty = c.penalty;
        const Real6 score = GameScore(r);
        EXPECT_EQ(Real6ToDouble(score), c.score) << c.what;
        EXPECT_EQ(RealToStr(score, 1), c.text) << c.what;
    }
    // A meggage term that is no whole number: rounded once, by the division.
    ReleaseRecord r{};
    r.zipSize.set(1);
    // The other terms are zero here, so adding them has to leave the quotient's bytes unchanged.
    EXPECT_EQ(GameScore(r).bytes, Real6Divide(IntToReal6(1), IntToReal6(500000)).bytes);
}

TEST_F(IssueFiles, RecordsAreReadWholeByNumberAndInFileOrder) {
    std::vector<ReleaseRecord> records(3, FixtureRecord());
    // Record 1 gets long strings and a penalty of 255, so that a neighbour read by mistake, or a
    // field at a wrong offset, does not pass for it.
    records[1].gameName.assign(std::string(35, 'G'));
    records[1].installNotes1.assign(std::string(29, 'N'));
    records[1].reviewer.assign(std::string(20, 'R'));
    records[1].penalty = 255;
    records[2].gameName.assign("Third");
    WriteIndex(records);

    EXPECT_EQ(HeadlessRun([] { ReadReleaseRecord(1); }), std::nullopt);
    EXPECT_EQ(CurrentRelease.gameName.view(), std::string(35, 'G'));
    EXPECT_EQ(CurrentRelease.installNotes1.view(), std::string(29, 'N'));
    EXPECT_EQ(CurrentRelease.reviewer.view(), std::string(20, 'R'));
    EXPECT_EQ(CurrentRelease.zipSize.value(), 1250000);
    EXPECT_EQ(CurrentRelease.penalty, 255);
    // Comparing the whole record also covers the fields that are not checked one by one above.
    EXPECT_EQ(std::memcmp(&CurrentRelease, &records[1], sizeof(ReleaseRecord)), 0);

    std::vector<std::string> names;
    EXPECT_EQ(HeadlessRun([&] {
                  // The order sequential reading needs: open, ask before each read whether a
                  // record is left, then close. Each read replaces CurrentRelease, so the name is
                  // copied out at once.
                  pc::RecordFile index = OpenIssueIndex();
                  while (MoreReleases(index)) {
                      ReadNextRelease(index);
                      names.emplace_back(CurrentRelease.gameName.view());
                  }
                  CloseIssueIndex(index);
              }),
              std::nullopt);
    EXPECT_EQ(names, (std::vector<std::string>{"Stellar Drift", std::string(35, 'G'), "Third"}));
    EXPECT_EQ(CurrentRelease.gameName.view(), "Third");  // the last record stays
}

// 51 records are the most an index may hold; 52 are fatal in the damaged-file test below. Numbers
// count from 0, so record 50 is the last.
TEST_F(IssueFiles, AFullIndexOf51RecordsIsAccepted) {
    WriteIndex(std::vector<ReleaseRecord>(51, FixtureRecord()));
    int count = 0;
    EXPECT_EQ(HeadlessRun([&] {
                  pc::RecordFile index = OpenIssueIndex();
                  for (; MoreReleases(index); ++count) ReadNextRelease(index);
                  CloseIssueIndex(index);
                  ReadReleaseRecord(50);
              }),
              std::nullopt);
    EXPECT_EQ(count, 51);
}

TEST_F(IssueFiles, ReviewTextIsItsRangeOfLineRecords) {
    WriteReviewText(kFixtureText);
    ReleaseRecord r{};
    r.firstTextLine.set(1);
    r.textLineCount = 3;
    ReviewText text{};
    // A sentinel just past the three lines to be read: it shows that the read fills only as many
    // entries as the record's count.
    text[3][0] = 'x';  // beyond the range: left alone
    EXPECT_EQ(HeadlessRun([&] { ReadReviewText(r, text); }), std::nullopt);
    EXPECT_EQ(TrimReviewLine(text[0]), "\r\nFirst line");
    EXPECT_EQ(TrimReviewLine(text[2]), "Last line");
    EXPECT_EQ(text[3][0], 'x');
    // An empty review at the very end of the file reads nothing.
    r.firstTextLine.set(4);
    r.textLineCount = 0;
    EXPECT_EQ(HeadlessRun([&] { ReadReviewText(r, text); }), std::nullopt);
}

// Each damaged or missing file ends the run with its error number: 2 file not found,
// 100 read error (a range beyond the file's end), 13 invalid data (beyond the limits).
TEST_F(IssueFiles, EveryDamagedOrMissingFileIsFatalWithItsErrorNumber) {
    const ReleaseRecord fixture = FixtureRecord();
    const auto review = [](int32_t first, uint8_t count) {
        // The copies are needed: the returned function runs after review has returned, when its
        // parameters are gone.
        return [=] {
            ReleaseRecord r{};
            r.firstTextLine.set(first);
            r.textLineCount = count;
            ReviewText text{};
            ReadReviewText(r, text);
        };
    };
    // Walks the index from start to end, to show that this path fails with the same error numbers
    // as reading by number.
    const auto sequential = [] {
        pc::RecordFile index = OpenIssueIndex();
        while (MoreReleases(index)) ReadNextRelease(index);
        CloseIssueIndex(index);
    };
    struct Case {
        const char* what;
        std::function<void()> files;
        std::function<void()> read;
        int code;
    };
    const std::vector<std::string> fourLines(4, "line");
    const Case cases[] = {
        {"no index", [] {}, [] { ReadReleaseRecord(0); }, 2},
        {"no index, sequential", [] {}, sequential, 2},
        {"no review text", [] {}, review(0, 1), 2},
        {"record beyond the end",
         [&] {
             WriteIndex({fixture, fixture});
         },
         [] { ReadReleaseRecord(2); }, 100},
        {"empty index", [] { WriteIndex({}); }, [] { ReadReleaseRecord(0); }, 100},
        {"index ending inside a record", [&] { WriteBytes(kIssueIndexName, &fixture, kReleaseRecordBytes - 1); },
         [] { ReadReleaseRecord(0); }, 100},
        {"index ending inside its second record, sequential",
         [&] {
             std::vector<ReleaseRecord> two{fixture, fixture};
             WriteBytes(kIssueIndexName, two.data(), 2 * kReleaseRecordBytes - 100);
         },
         sequential, 100},
        {"52 records", [&] { WriteIndex(std::vector<ReleaseRecord>(52, fixture)); }, [] { ReadReleaseRecord(0); }, 13},
        {"52 records, sequential", [&] { WriteIndex(std::vector<ReleaseRecord>(52, fixture)); }, sequential, 13},
        {"text beyond the end", [&] { WriteReviewText(fourLines); }, review(3, 2), 100},
        {"text starting past the end", [&] { WriteReviewText(fourLines); }, review(5, 0), 100},
        {"negative first line", [&] { WriteReviewText(fourLines); }, review(-1, 1), 100},
        {"first line far beyond a 16-bit count", [&] { WriteReviewText(fourLines); }, review(0x7FFFFFFF, 1), 100},
        {"text file ending inside a line",
         [&] {
             WriteReviewText(fourLines);
             std::ofstream(kReviewTextName, std::ios::binary | std::ios::app) << std::string(30, 'z');
         },
         review(2, 3), 100},
        {"106 lines", [] { WriteReviewText(std::vector<std::string>(200, "line")); }, review(0, 106), 13},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so that a "missing file" case does not find what the case
        // before it wrote.
        TempDirectory fresh;
        HeadlessReset();
        ResetCurrentRelease();
        c.files();
        EXPECT_EQ(HeadlessRun(c.read), c.code) << c.what;
        EXPECT_EQ(pc::RuntimeErrorCode(), c.code) << c.what;
        // For the sequential case with a cut second record this means that the run ends before
        // even the intact first record is read.
        EXPECT_TRUE(CurrentRelease.gameName.empty()) << c.what << ": nothing read into the record";
    }
}

TEST_F(IssueFiles, RandomBytesInBothFilesGiveAPageOrAFatalError) {
    // The fixed seed makes every run draw the same data, so a round number in a failure message is
    // enough to repeat it. Adding or removing a draw changes the rounds that follow.
    std::mt19937 rng(7);
    const auto bytes = [&](size_t n) {
        std::string b(n, '\0');
        for (char& c : b) c = static_cast<char>(rng());
        return b;
    };
    int pages = 0;
    for (int round = 0; round < 300; ++round) {
        HeadlessReset();
        ResetCurrentRelease();
        ResetPageLines();
        const size_t records = 1 + rng() % 3;
        // Every tenth round appends 0 to 412 bytes, so that the index can end inside a record.
        std::string index = bytes(kReleaseRecordBytes * records + (round % 10 == 0 ? rng() % 413 : 0));
        // Small line numbers and counts now and then, so that some reviews lie inside the file.
        if (round % 2 == 0) {
            for (size_t r = 0; r < records; ++r) {
                // Bytes 0 to 3 are the first line number, low byte first, and byte 231 is the line
                // count. These offsets are written out here and must follow any change to the
                // layout of ReleaseRecord.
                char* at = index.data() + r * kReleaseRecordBytes;
                at[0] = static_cast<char>(rng() % 8);
                at[1] = at[2] = at[3] = 0;
                at[231] = static_cast<char>(rng() % 8);
            }
        }
        WriteBytes(kIssueIndexName, index.data(), index.size());
        // 0 to 11 whole lines, and in every seventh round up to 59 bytes more, which leave the
        // last line incomplete.
        const std::string text = bytes(kReviewLineBytes * (rng() % 12) + (round % 7 == 0 ? rng() % 60 : 0));
        WriteBytes(kReviewTextName, text.data(), text.size());
        // In every fifth round the range is one larger, so n can be the number just past the last
        // record.
        const auto n = static_cast<uint8_t>(rng() % (records + (round % 5 == 0)));
        const std::optional<int> status = HeadlessRun([n] { BuildReviewPage(n); });
        if (status) {
            // Both files exist in each round, so error 2 would be wrong here; only a read error or
            // a broken limit may end the run.
            EXPECT_TRUE(*status == 100 || *status == 13) << round << ": " << *status;
            continue;
        }
        ++pages;
        // 17 lines stand before the review text and 3 after it, which gives the 20.
        EXPECT_EQ(viewer.PageLineCount, 20 + CurrentRelease.textLineCount) << round;
        for (int k = 1; k <= kMaxPageLines; ++k) EXPECT_LE(viewer.PageLines[static_cast<size_t>(k)].view().size(), 60u);
    }
    // Guards the test itself: if nearly every round ended in an error, the checks on finished
    // pages would hardly run.
    EXPECT_GT(pages, 30);
}

TEST_F(IssueFiles, AFatalErrorShowsTheApologyScreen) {
    WriteIndex({FixtureRecord()});
    const std::optional<int> status = HeadlessRun([] {
        // The handler has to be set before the page is built, because the fatal error ends the run
        // inside BuildReviewPage.
        pc::SetExitHandler(ShowFatalError);
        BuildReviewPage(0);  // the index is there, the review text is not
    });
    EXPECT_EQ(status, 2);
    const std::vector<std::string> screen = HeadlessTextScreen();
    EXPECT_EQ(screen[0], "Our apologies, an error has occured.  Please contact a KEB member with the");
    // Only the start of the line is compared; what follows "at" is left open.
    EXPECT_EQ(screen[3].rfind("  Runtime Error 2 at ", 0), 0u) << screen[3];
}

TEST_F(IssueFiles, TheReviewPageHoldsHeaderTextAndFooter) {
    // The tag comes from the table because the record's groupIndex is 3; the record's own group
    // text, "Loners", must not appear. In the same way type index 1 gives "Action/Arcade" and not
    // "Puzzle".
    const std::string tag(GroupTable[3].tag);
    const std::vector<std::string> expected{
        c1 + "Game Name:" + c4 +
            "\xFB"
            "2" +
            "Stellar Drift",
        "",
        c1 + "Game Type         : " + c4 + "Action/Arcade",
        c1 + "File Name/Size    : " + c4 + "DRIFT.ZIP 1.2 MB",
        c1 + "Group/Dist./Date  : " + c4 + tag + "/KEB/02/01/93",
        c1 + "Installed Size    : " + c4 + "1,234,567 bytes",
        c1 + "Zip Size          : " + c4 + "1,250,000 bytes",
        c1 + "Number of Disks   : " + c4 + "2",
        c1 + "Installation Notes: " + c4 + "Unzip and run DRIFT",
        "                    Needs 2 MB of memory",
        c1 + "Sound     : " + c4 + "Digital card, FM card",
        c1 + "Video     : " + c4 + "VGA",
        c1 + "Docs      : " + c4 + "Complete",
        c1 + "Cheats    : " + c4 + "None",
        c1 + "Game Score: " + c4 + "21.5",
        "  " + c1 + "[Quality: " + c4 + "1   " + c1 + "Bonus  : " + c4 + "2   " + c1 + "Penalty: " + c4 + "0" + c1 +
            "]",
        "",
        "\r\nFirst line",
        "  inner  spaces",
        "Last line",
        "",
        c1 + "Review Time: " + c4 + "3 hours",
        c1 + "Reviewed By: " + c4 + "Quill",
    };
    EXPECT_EQ(Page(), expected);
    EXPECT_EQ(viewer.PageLineCount, 23);
    const ReleaseRecord fixture = FixtureRecord();
    // Building the page reads the record into CurrentRelease and must leave it there unaltered.
    EXPECT_EQ(std::memcmp(&CurrentRelease, &fixture, sizeof(ReleaseRecord)), 0);
}

TEST_F(IssueFiles, ReviewPageValuesAtTheirEdges) {
    struct Case {
        const char* what;
        std::function<void(ReleaseRecord&)> change;
        int line;
        std::string text;
    };
    // The line numbers count from 1. Index 0, or one beyond the table, falls back to the record's
    // own text ("Loners", "Puzzle"), while group 15 and type 13 still come from the tables. The
    // first line reaches 60 characters only because the seven colour codes count too, at two bytes
    // each: 14 bytes of codes and 46 of text.
    const Case cases[] = {
        {"points of 255 fill line 16 to 60 characters", [](ReleaseRecord& r) { r.quality = r.bonus = r.penalty = 255; },
         16,
         "  " + c1 + "[Quality: " + c4 + "255   " + c1 + "Bonus  : " + c4 + "255   " + c1 + "Penalty: " + c4 + "255" +
             c1 + "]"},
        {"installed size 0", [](ReleaseRecord& r) { r.installedSize.set(0); }, 6,
         c1 + "Installed Size    : " + c4 + "0 bytes"},
        {"negative score",
         [](ReleaseRecord& r) {
             r.playability = r.graphics = r.originality = r.sound = r.quality = r.bonus = 0;
             r.zipSize.set(0);
             r.penalty = 5;
         },
         15, c1 + "Game Score: " + c4 + "-5.0"},
        {"group 15", [](ReleaseRecord& r) { r.groupIndex = 15; }, 5,
         c1 + "Group/Dist./Date  : " + c4 + "Other/KEB/02/01/93"},
        {"group 0", [](ReleaseRecord& r) { r.groupIndex = 0; }, 5,
         c1 + "Group/Dist./Date  : " + c4 + "Loners/KEB/02/01/93"},
        {"game type 0", [](ReleaseRecord& r) { r.gameTypeIndex = 0; }, 3, c1 + "Game Type         : " + c4 + "Puzzle"},
        {"game type 13", [](ReleaseRecord& r) { r.gameTypeIndex = 13; }, 3,
         c1 + "Game Type         : " + c4 + "Updates & Add-Ons"},
        {"group beyond the table", [](ReleaseRecord& r) { r.groupIndex = 200; }, 5,
         c1 + "Group/Dist./Date  : " + c4 + "Loners/KEB/02/01/93"},
        {"game type beyond the table", [](ReleaseRecord& r) { r.gameTypeIndex = 14; }, 3,
         c1 + "Game Type         : " + c4 + "Puzzle"},
        {"a damaged length byte counts as the field's size",
         [](ReleaseRecord& r) {
             // The field is filled with eight characters first, so that the length byte of 255,
             // cut down to the field's size, gives exactly these eight.
             r.distributor.assign("ABCDEFGH");
             r.distributor.length = 255;
         },
         5, c1 + "Group/Dist./Date  : " + c4 + std::string(GroupTable[3].tag) + "/ABCDEFGH/02/01/93"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> page = Page(c.change);
        // Has to stop the test, since the next line would index past the end of a page that came
        // out too short.
        ASSERT_GE(page.size(), static_cast<size_t>(c.line)) << c.what;
        EXPECT_EQ(page[static_cast<size_t>(c.line - 1)], c.text) << c.what;
    }
    EXPECT_EQ(Page(cases[0].change)[15].size(), 60u);
}

TEST_F(IssueFiles, AReviewWithoutTextHasItsFooterAtLines19And20) {
    const std::vector<std::string> page = Page([](ReleaseRecord& r) { r.textLineCount = 0; });
    ASSERT_EQ(page.size(), 20u);
    // With no text lines, the blank line after the header and the one before the footer meet.
    EXPECT_EQ(page[16], "");
    EXPECT_EQ(page[17], "");
    EXPECT_EQ(page[18], c1 + "Review Time: " + c4 + "3 hours");
    EXPECT_EQ(page[19], c1 + "Reviewed By: " + c4 + "Quill");
}

TEST(PageLines, ALineHoldsAtMost60CharactersAndLinesBeyondTheTableAreIgnored) {
    ResetPageLines();
    // 62 characters go in and 60 stay: the 59 letters and the "b".
    SetPageLine(1, std::string(59, 'a') + "bcd");
    SetPageLine(125, "last");
    // Usable lines are 1 to 125. Entry 0 exists in the table but must stay empty, and 126 lies
    // beyond it.
    SetPageLine(0, "none");
    SetPageLine(126, "none");
    EXPECT_EQ(viewer.PageLines[1].view(), std::string(59, 'a') + "b");
    EXPECT_EQ(viewer.PageLines[125].view(), "last");
    EXPECT_TRUE(viewer.PageLines[0].empty());
    ResetPageLines();
    EXPECT_TRUE(viewer.PageLines[1].empty() && viewer.PageLines[125].empty());
}

// Only spaces and NULs at the end of the first 50 bytes are cut; whatever comes before the last
// other byte is kept as it stands, NULs included.
TEST(TrimReviewLine, TheTextIsTheFirst50BytesUpToTheLastVisibleOne) {
    struct Case {
        const char* what;
        std::string bytes;  // the record's first bytes, NUL after them
        std::string line;
    };
    // Strings with an inner NUL are given with their length, as the constructor would otherwise
    // stop at the first NUL. The counts must match the literals: "Text", two spaces, two NULs and
    // a space make 9.
    const Case cases[] = {
        {"all NUL", "", ""},
        {"all spaces", std::string(50, ' '), ""},
        {"NUL and spaces mixed", std::string("  \0 \0  ", 7), ""},
        {"text only in bytes 51..60", std::string(50, ' ') + "hidden", ""},
        {"text then spaces and NUL", std::string("Text  \0\0 ", 9), "Text"},
        {"leading CR LF kept", "\r\nAfter", "\r\nAfter"},
        {"inner NUL and spaces kept", std::string("a \0 b", 5), std::string("a \0 b", 5)},
        {"leading spaces kept", "   x", "   x"},
        {"all 50 bytes text, the rest ignored", std::string(50, 'w') + "0123456789", std::string(50, 'w')},
        {"colour codes are text",
         "\xFA"
         "2Red",
         "\xFA"
         "2Red"},
    };
    for (const Case& c : cases) {
        // Made anew and zeroed for each case, so that bytes of a longer earlier case cannot remain
        // behind a shorter one.
        ReviewLineRecord record{};
        std::memcpy(record.data(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(TrimReviewLine(record), c.line) << c.what;
    }
}

TEST(ReviewPages, EveryReleaseOfTheIssueBuildsItsPage) {
    TempDirectory dir;
    HeadlessReset();
    // Puts the issue's own data files into the temporary directory; BuildReviewPage reads them
    // from there.
    ASSERT_EQ(HeadlessRun(WriteDataFiles), std::nullopt);
    // The index is records only, so its unpacked size divided by the record size is the number of
    // releases.
    const int records = static_cast<int>(IssueIndexBlock.unpackedSize / kReleaseRecordBytes);
    ASSERT_EQ(records, 23);
    for (int n = 0; n < records; ++n) {
        ResetPageLines();
        ASSERT_EQ(HeadlessRun([n] { BuildReviewPage(static_cast<uint8_t>(n)); }), std::nullopt) << n;
        const ReleaseRecord& r = CurrentRelease;
        ASSERT_EQ(viewer.PageLineCount, 20 + r.textLineCount) << n;
        for (int k = 1; k <= viewer.PageLineCount; ++k)
            EXPECT_LE(viewer.PageLines[static_cast<size_t>(k)].view().size(), 60u) << n;
        // Nothing was cut: each line ends with the whole value it was built from.
        EXPECT_TRUE(viewer.PageLines[1].view().ends_with(r.gameName.view())) << n;
        // The slash in front makes the check cover the whole date field: without it, a date with
        // something stuck before it would pass too.
        std::string date(1, '/');
        date += r.releaseDate.view();
        EXPECT_TRUE(viewer.PageLines[5].view().ends_with(date)) << n;
        EXPECT_TRUE(viewer.PageLines[viewer.PageLineCount].view().ends_with(r.reviewer.view())) << n;
        EXPECT_FALSE(r.gameName.empty()) << n;
    }
}
