// The page viewer over the real issue: paging articles, the buttons of both layouts, the
// rating bars, the leave keys and saving a review.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "magazine_support.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as they are on disk, which the line-end checks depend on. A file
// that can't be opened comes back as an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The speaker's tones logged since entry `from`, without the passing states of a
// reprogramming (those that last under a millisecond).
std::vector<std::pair<double, uint16_t>> Tones(size_t from) {
    const auto& log = HeadlessToneLog();
    std::vector<std::pair<double, uint16_t>> tones;
    for (size_t i = from; i < log.size(); ++i) {
        // An entry counts only if the next one comes at least a millisecond later. The newest
        // entry has no successor and is kept.
        if (i + 1 < log.size() && log[i + 1].first - log[i].first < 0.001) continue;
        // Repeats of the same frequency merge into one, keeping the time of the first, so the gaps
        // between entries are how long each tone sounded.
        if (tones.empty() || tones.back().second != log[i].second) tones.push_back(log[i]);
    }
    return tones;
}

// The first review shown, "E" pressed, and left again after `seconds`.
std::optional<int> ExtractFirstReview(double seconds) {
    // The steps are queued here and played while RunScreen has the viewer open. `seconds` has to
    // outlast the 0.7 s jingle, or Escape would come due while it is still playing.
    Session s;
    s.Wait(0.2);
    s.Key("E", seconds);
    s.Key("Escape");
    return RunScreen(s, [] { PageViewer(0); });
}

}  // namespace

TEST(Viewer, ALongArticlePagesByTwentyNineLinesAndStopsAtBothEnds) {
    TempDirectory dir;
    PrepareScreens();
    Session s;
    s.Wait(0.2);
    // Checks run inside RunScreen, between the keys queued around them. An ASSERT in one leaves
    // just that lambda, and the keys queued after it still play.
    s.Check([] {
        EXPECT_EQ(viewer.PageLineCount, 90);
        EXPECT_EQ(viewer.LinesPerPage, 29);
        EXPECT_EQ(viewer.topLine, 1);
        ASSERT_EQ(pointer.hotspotCount, 3);  // Page Up, Page Down, Quit: no Extract on an article
        EXPECT_TRUE(ShowsButton(10, 190, "Page Up"));
        EXPECT_TRUE(ShowsButton(70, 190, "Page Down"));
        EXPECT_TRUE(ShowsButton(142, 190, "Quit"));
        // Paging back on the first page redraws nothing: a mark in the text area stays.
        pc::VideoMemory()[100 * pc::kScreenWidth + 300] = 7;
    });
    s.Key("PageUp");
    s.Check([] {
        EXPECT_EQ(viewer.topLine, 1);
        EXPECT_EQ(Pixel(300, 100), 7);
    });
    std::vector<int> tops;
    // The keys go Down, PageDown, Down, so both are shown to move a whole page: 1 + 29 = 30, then
    // 59, then 88.
    for (int i = 0; i < 3; ++i) {
        s.Key(i % 2 ? "PageDown" : "Down");
        s.Check([&] { tops.push_back(viewer.topLine); });
    }
    s.Check([] {
        // The last page shows lines 88..90 on the backdrop, the buttons below untouched.
        EXPECT_TRUE(RegionShows(0, 0, 319, 199, [] {
            DrawBackdrop(1, 0);
            for (int i = 88; i <= 90; ++i)
                DrawText(10, static_cast<int16_t>(10 + 6 * (i - 88)), viewer.PageLines[i].view());
        }));
        pc::VideoMemory()[100 * pc::kScreenWidth + 300] = 7;
    });
    s.Key("PageDown");
    s.Check([&] {
        tops.push_back(viewer.topLine);
        EXPECT_EQ(Pixel(300, 100), 7);
    });
    s.Key("Up");
    s.Check([&] { tops.push_back(viewer.topLine); });
    // Two pages back from 59 pass 30 and end at 1; the top is recorded once, after both.
    s.Key("Up");
    s.Key("Up");
    s.Check([&] { tops.push_back(viewer.topLine); });
    s.Key("Escape");
    EXPECT_EQ(RunScreen(s, [] { PageViewer(kScoringSystemPage); }), std::nullopt);
    EXPECT_EQ(tops, (std::vector<int>{30, 59, 88, 88, 59, 1}));
}

TEST(Viewer, AThirtyLineArticleHasNoPageButtonsButDownStillShowsItsLastLine) {
    TempDirectory dir;
    PrepareScreens();
    Session s;
    s.Wait(0.2);
    s.Check([] {
        EXPECT_EQ(viewer.PageLineCount, 30);
        // With 29 lines to a page one line is left over, yet the paging buttons are absent and
        // Quit is the sole hotspot. The keys still page: Down goes to 1 + 29 = 30 and Up returns
        // to 1.
        ASSERT_EQ(pointer.hotspotCount, 1);
        EXPECT_TRUE(ShowsButton(10, 190, "Quit"));
    });
    s.Key("Down");
    s.Check([] {
        EXPECT_EQ(viewer.topLine, 30);
        // Line 30 (the empty line after the last CR LF) alone: the text area is backdrop.
        EXPECT_TRUE(RegionShows(0, 0, 319, 187, [] { DrawBackdrop(1, 0); }));
    });
    s.Key("Up");
    s.Check([] { EXPECT_EQ(viewer.topLine, 1); });
    s.Key("q");
    EXPECT_EQ(RunScreen(s, [] { PageViewer(kProgrammersNotePage); }), std::nullopt);
}

TEST(Viewer, AReviewShowsItsBarsAndButtons) {
    TempDirectory dir;
    PrepareScreens();
    Session s;
    s.Wait(0.2);
    s.Check([] {
        ASSERT_FALSE(CurrentRelease.gameName.empty());
        EXPECT_EQ(viewer.LinesPerPage, 26);
        // More than 30 lines brings in Page Up and Page Down and moves Extract to the right.
        // Extract adds one hotspot to an article's count: 3 + 1 in the long layout, 1 + 1 in the
        // short one.
        const bool longLayout = viewer.PageLineCount > 30;
        EXPECT_EQ(pointer.hotspotCount, longLayout ? 4 : 2);
        EXPECT_TRUE(longLayout ? ShowsButton(185, 190, "Extract") : ShowsButton(48, 190, "Extract"));
        EXPECT_TRUE(RegionShows(80, 170, 150, 175, [] { DrawRatingBar(80, 170, CurrentRelease.playability); }));
        EXPECT_TRUE(RegionShows(230, 180, 300, 185, [] { DrawRatingBar(230, 180, CurrentRelease.sound); }));
        // The page palette: a blue ramp up and down over entries 120..247.
        uint8_t r, g, b;
        // The ramp climbs one step per entry to 63 at offset 63, then falls: offset 100 gives 127
        // - 100 = 27.
        HeadlessDac(120 + 63, r, g, b);
        EXPECT_EQ(b, 63);
        HeadlessDac(120 + 100, r, g, b);
        EXPECT_EQ(b, 27);
        EXPECT_EQ(r + g, 0);
    });
    s.Key("Escape");
    EXPECT_EQ(RunScreen(s, [] { PageViewer(0); }), std::nullopt);
}

TEST(Viewer, RatingBarsStepFromDarkToBrightRed) {
    TempDirectory dir;
    PrepareScreens();
    // Colour 200 is in neither the frame nor the fill, so a pixel still holding it was not drawn
    // on.
    std::memset(pc::VideoMemory(), 200, pc::kScreenBytes);
    DrawRatingBar(10, 20, 10);
    for (int c = 0; c <= 70; ++c) {
        EXPECT_EQ(Pixel(10 + c, 20), 21);
        EXPECT_EQ(Pixel(10 + c, 25), 21);
    }
    // Inside the frame the colour drops by one every 7 columns: column 6 is 30, column 7 is 29 and
    // column 69 is 30 - 9 = 21.
    for (int c = 1; c <= 69; ++c)
        for (int r = 1; r <= 4; ++r) ASSERT_EQ(Pixel(10 + c, 20 + r), c < 7 ? 30 : 30 - c / 7) << c;
    EXPECT_EQ(Pixel(10 + 6, 21), 30);
    EXPECT_EQ(Pixel(10 + 7, 21), 29);
    EXPECT_EQ(Pixel(10 + 69, 21), 21);
    // Ratings outside 1 to 10 leave the inside empty but still draw the frame, whose right edge is
    // at x = 10 + 70.
    for (uint8_t rating : {0, 11, 255}) {
        std::memset(pc::VideoMemory(), 200, pc::kScreenBytes);
        DrawRatingBar(10, 20, rating);
        for (int c = 1; c <= 69; ++c) EXPECT_EQ(Pixel(10 + c, 22), 200) << int(rating);
        EXPECT_EQ(Pixel(80, 22), 21);
    }
    std::memset(pc::VideoMemory(), 200, pc::kScreenBytes);
    // Rating 3 fills up to column 3 * 7 - 1 = 20, coloured 30 - 20 / 7 = 28; column 21 keeps the
    // background.
    DrawRatingBar(10, 20, 3);
    EXPECT_EQ(Pixel(10 + 20, 22), 28);
    EXPECT_EQ(Pixel(10 + 21, 22), 200);
}

TEST(Viewer, EveryLeaveKeyLeaves) {
    for (const char* key : {"q", "Q", "Escape", "AltQ"}) {
        SCOPED_TRACE(key);
        TempDirectory dir;
        PrepareScreens();
        Session s;
        s.Wait(0.2);
        s.Key(key);
        // This step is reached only if the key failed to close the viewer, since leaving ends the
        // run with the step still queued.
        s.Check([] { ADD_FAILURE() << "still in the viewer"; });
        EXPECT_EQ(RunScreen(s, [] { PageViewer(kEditorsNotesPage); }), std::nullopt);
    }
}

TEST(Viewer, ExtractWritesTheReviewWithoutCodesAndPlaysTheJingle) {
    TempDirectory dir;
    PrepareScreens();
    // The tone log keeps growing across runs, so its length now marks where this run's entries
    // begin.
    const size_t tonesBefore = HeadlessToneLog().size();
    EXPECT_EQ(ExtractFirstReview(1.5), std::nullopt);
    const std::string name = ReviewFileName(CurrentRelease.gameName.view());
    ASSERT_TRUE(fs::exists(name)) << name;
    // The review's lines are its source's (issue/: the first record's review file), the
    // colour codes taken out, after the page's 17 lines of record data; every line ends
    // with CR LF and no code byte is left.
    const nlohmann::json releases =
        nlohmann::json::parse(std::ifstream(fs::path(CORVANTA_SOURCE_DIR) / "issue" / "releases.json"));
    std::ifstream source(fs::path(CORVANTA_SOURCE_DIR) / "issue" /
                         releases["releases"][0]["review"].get<std::string>());
    std::vector<std::string> sourceLines;
    for (std::string line; std::getline(source, line);) {
        // The dot is two bytes in UTF-8, and with its digit that makes the 3 bytes erased.
        for (size_t k; (k = line.find("\xC2\xB7")) != std::string::npos;) line.erase(k, 3);  // "·" and its digit
        while (!line.empty() && line.back() == ' ') line.pop_back();
        sourceLines.push_back(line);
    }
    const std::string text = ReadFile(name);
    std::vector<std::string> saved;
    // Splits on the full CR LF pair. Text after the last pair would not be collected, which is why
    // the file's ending is checked separately below.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        saved.push_back(text.substr(at, end - at));
    // Must hold before the loop, which indexes `saved` from 17 on. The count may be higher, so
    // lines after the review text are allowed.
    ASSERT_GE(saved.size(), 17 + sourceLines.size());
    for (size_t i = 0; i < sourceLines.size(); ++i) {
        // Trailing spaces are cut on both sides, so they are not compared; the copy leaves `saved`
        // as read.
        std::string line = saved[17 + i];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_EQ(line, sourceLines[i]) << "review line " << i + 1;
    }
    EXPECT_EQ(text.size() >= 2 ? text.substr(text.size() - 2) : "", "\r\n");
    EXPECT_EQ(text.substr(0, 10 + CurrentRelease.gameName.length),
              "Game Name:" + std::string(CurrentRelease.gameName.view()));
    EXPECT_EQ(text.find('\xFA'), std::string::npos);
    // The jingle: 200 ms, 1000 Hz for 100 ms, 100 ms silence, 500 Hz for 100 ms, 200 ms.
    const auto tones = Tones(tonesBefore);
    // The opening silence adds no entry, and the closing 200 ms belongs to the final 0.
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_EQ(tones[0].second, 1000);
    EXPECT_EQ(tones[1].second, 0);
    EXPECT_EQ(tones[2].second, 500);
    EXPECT_EQ(tones[3].second, 0);
    EXPECT_NEAR(tones[1].first - tones[0].first, 0.1, 0.002);
    EXPECT_NEAR(tones[2].first - tones[1].first, 0.1, 0.002);
    EXPECT_NEAR(tones[3].first - tones[2].first, 0.1, 0.002);
}

TEST(Viewer, ExtractDoesNothingOnAnArticleOrARankingAndIsSilentWithSoundOff) {
    TempDirectory dir;
    PrepareScreens();
    for (uint8_t page : {kEditorsNotesPage, kRankingsBySizePage, kRankingsByScorePage}) {
        Session s;
        s.Wait(0.2);
        s.Key("E", 1);
        s.Key("AltE", 1);
        s.Key("Escape");
        const size_t tonesBefore = HeadlessToneLog().size();
        EXPECT_EQ(RunScreen(s, [page] { PageViewer(page); }), std::nullopt);
        EXPECT_TRUE(Tones(tonesBefore).empty()) << int(page);
    }
    settings.soundOn = false;
    const size_t tonesBefore = HeadlessToneLog().size();
    EXPECT_EQ(ExtractFirstReview(1), std::nullopt);
    EXPECT_TRUE(Tones(tonesBefore).empty());
    size_t files = 0;
    // Each match adds 1. The count covers the three pages above as well, since they ran in the
    // same folder.
    for (const auto& entry : fs::directory_iterator(".")) files += entry.path().extension() == ".rev";
    EXPECT_EQ(files, 1u);  // the review, saved silently; nothing for the other pages
}

TEST(Viewer, TheSavedFileIsNamedAfterTheGameInTheCurrentDirectory) {
    // Names are cut to eight characters, with spaces, dots, slashes and other punctuation turned
    // into underscores: "Super Game 2" becomes "Super Ga", then "Super_Ga". No separator is left
    // to lead out of the current folder.
    const std::pair<const char*, const char*> cases[] = {
        {"Super Game 2", "Super_Ga.rev"}, {"A.B: Z", "A_B__Z.rev"},     {"Q&A,\"x\";", "Q_A__x__.rev"},
        {"AC/DC Rock", "AC_DC_Ro.rev"},   {"..\\..\\x", "______x.rev"}, {"*?<>|+=[", "________.rev"},
        {"Tab\there", "Tab_here.rev"},    {"Zed", "Zed.rev"},
    };
    for (const auto& [game, file] : cases) EXPECT_EQ(ReviewFileName(game), file) << game;
}

TEST(Viewer, SavingOverALinkReplacesTheLinkAndLeavesItsTarget) {
    TempDirectory dir;
    PrepareScreens();
    fs::create_directory("elsewhere");
    { std::ofstream("elsewhere/precious.txt") << "keep me"; }
    // Loads the first record ahead of the viewer, because the link has to be in place under the
    // review's file name before the save.
    ReadReleaseRecord(0);
    const std::string name = ReviewFileName(CurrentRelease.gameName.view());
    fs::create_symlink("elsewhere/precious.txt", name);
    EXPECT_EQ(ExtractFirstReview(1.5), std::nullopt);
    EXPECT_EQ(ReadFile("elsewhere/precious.txt"), "keep me");
    // symlink_status looks at the entry itself. Following the link would report a regular file
    // even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(ReadFile(name).rfind("Game Name:", 0), 0u);
}
