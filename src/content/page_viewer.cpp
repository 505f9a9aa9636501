// The page viewer: every page of reading matter on the blue page backdrop, paged with
// buttons or keys, with the rating bars under a review and the review's extraction to a
// text file.
#include "content/page_viewer.h"

#include <algorithm>
#include <cstring>

#include "content/backdrop.h"
#include "content/issue_files.h"
#include "content/page_links.h"
#include "content/rankings.h"
#include "content/review_page.h"
#include "display/palette.h"
#include "display/widgets.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "text/text.h"

namespace {

// Shows one page of text a screen at a time: LoadPage fills the shared `viewer` lines,
// DrawPageLines paints the screen that starts at topLine, and the loop in PageViewer turns keys
// and clicked hotspots into page turns, extraction or leaving. Whether the page counts as a review
// rests on CurrentRelease's game name, so loading has to settle that name before drawing starts. A
// page turn moves topLine and redraws but leaves the lines as loaded, so extraction and the
// description in words cover the whole page from whichever screen is shown.
constexpr uint8_t kFirstRampEntry = 120;
constexpr int kRampEntries = 128;
constexpr int kPageButtonThreshold = 30;  // more lines than this: the page buttons
constexpr uint8_t kBarFrame = 21;
constexpr uint8_t kBarDarkest = 30;

// The rankings empty the game name and LoadPage resets the release for articles, so a review read
// earlier does not lend them its rating bars or Extract button.
bool IsReview() { return !CurrentRelease.gameName.empty(); }

bool IsLeaveKey(KeyCode code) { return code == kKeyEscape || code == 'Q' || code == kKeyAltQ; }
bool IsExtractKey(KeyCode code) { return code == 'E' || code == kKeyAltE; }
bool IsPreviousKey(KeyCode code) { return code == kKeyUp || code == kKeyPageUp; }
bool IsNextKey(KeyCode code) { return code == kKeyDown || code == kKeyPageDown; }

// The count goes up first, so the first hotspot lands in entry 1 and 0 stays free to mean that
// none was hit.
void AddHotspot(int16_t x1, int16_t x2, KeyCode key) {
    ++pointer.hotspotCount;
    pointer.HotspotTable[pointer.hotspotCount] = Hotspot{x1, 191, x2, 199, 0, 0, 0, key};
}

// Hotspots carry key codes, so the loop in PageViewer handles a button and its key in the same
// branch.
void DrawButtonsAndHotspots(bool review) {
    if (viewer.PageLineCount > kPageButtonThreshold) {
        AddHotspot(8, 54, kKeyUp);
        DrawButton(10, 190, "Page Up");
        AddHotspot(68, 126, kKeyDown);
        DrawButton(70, 190, "Page Down");
        AddHotspot(140, 168, kKeyEscape);
        DrawButton(142, 190, "Quit");
        if (review) {
            AddHotspot(183, 249, kKeyAltE);
            DrawButton(185, 190, "Extract");
        }
    } else {
        AddHotspot(8, 36, kKeyEscape);
        DrawButton(10, 190, "Quit");
        if (review) {
            AddHotspot(50, 116, kKeyAltE);
            DrawButton(48, 190, "Extract");
        }
    }
}

void DrawRatings() {
    DrawStyledText(10, 170, 1, "Playability", 1);
    DrawStyledText(10, 180, 1, "Graphics", 1);
    DrawStyledText(160, 170, 1, "Originality", 1);
    DrawStyledText(160, 180, 1, "Sound", 1);
    DrawRatingBar(80, 170, CurrentRelease.playability);
    DrawRatingBar(80, 180, CurrentRelease.graphics);
    DrawRatingBar(230, 170, CurrentRelease.originality);
    DrawRatingBar(230, 180, CurrentRelease.sound);
}

// Holds up the caller for the sum of its waits, 200 + 100 + 100 + 100 + 200 = 700.
void Jingle() {
    pc::Delay(200);
    pc::Tone(1000);
    pc::Delay(100);
    pc::Silence();
    pc::Delay(100);
    pc::Tone(500);
    pc::Delay(100);
    pc::Silence();
    pc::Delay(200);
}

}  // namespace

// The article block shown as page `page`, or 0 for a page that is not an article.
uint8_t ArticleOfPage(uint8_t page) {
    // Page numbers do not follow block order: page 113 is block 4 while page 104 is block 5, and
    // page 102 has no block.
    switch (page) {
        case kEditorsNotesPage:
            return 1;
        case kWarezPage:
            return 2;
        case kScoringSystemPage:
            return 3;
        case kReviewPolicyPage:
            return 4;
        case kProgrammersNotePage:
            return 5;
        default:
            return 0;
    }
}

void LoadArticle(uint8_t block) {
    // Walk the blocks back to back: each starts with its 16-bit length, which counts itself.
    size_t at = 0;
    for (uint8_t b = 1;; ++b) {
        if (at + 2 > ArticleBlocks.size()) pc::RunError(pc::kInvalidData);
        // The low byte comes first: bytes 0x10 0x01 give 16 + 256 = 272, which leaves 270 bytes of
        // text after the length itself.
        const size_t length = size_t{ArticleBlocks[at]} | size_t{ArticleBlocks[at + 1]} << 8;
        // A length of 0 would never advance the walk, and below 2 the subtraction would wrap to a
        // huge count. The other tests keep the copy inside both buffers; blocks that are merely
        // skipped must pass them too.
        if (length < 2 || at + length > ArticleBlocks.size() || length - 2 > viewer.PageText.size())
            pc::RunError(pc::kInvalidData);
        if (b == block) {
            std::memcpy(viewer.PageText.data(), &ArticleBlocks[at + 2], length - 2);
            viewer.pageTextLength = static_cast<uint16_t>(length - 2);
            return;
        }
        at += length;
    }
}

void LoadPage(uint8_t page) {
    // Article characters are appended one by one, so text left from the previous page would end up
    // in front of the new text.
    for (PageLine& line : viewer.PageLines) line.clear();
    viewer.pageTextLength = 0;
    viewer.PageLineCount = 0;
    if (page <= kLastReviewPage) {
        BuildReviewPage(page);
    } else if (page == kRankingsBySizePage) {
        BuildMeggageRankings();
    } else if (page == kRankingsByScorePage) {
        BuildScoreRankings();
    } else if (uint8_t block = ArticleOfPage(page)) {
        LoadArticle(block);
    }
    viewer.LinesPerPage = 26;
    if (page <= kLastShortPage) {
        // A page number no menu produces shows an empty page, never an old review.
        if (page > kLastReviewPage && page != kRankingsBySizePage && page != kRankingsByScorePage)
            ResetCurrentRelease();
        return;
    }
    viewer.LinesPerPage = 29;
    ResetCurrentRelease();
    if (viewer.pageTextLength == 0) return;
    viewer.PageLineCount = 1;
    for (uint16_t i = 0; i < viewer.pageTextLength; ++i) {
        const char b = viewer.PageText[i];
        if (b == '\r') {
            if (viewer.PageLineCount == kMaxPageLines) break;  // the buffer is full
            ++viewer.PageLineCount;
        } else if (b != '\n') {
            viewer.PageLines[viewer.PageLineCount].push_back(b);
        }
    }
}

void DrawPageLines(bool firstDraw) {
    int last = viewer.PageLineCount;
    if (viewer.PageLineCount - viewer.topLine + 1 > viewer.LinesPerPage)
        last = viewer.topLine + viewer.LinesPerPage - 1;
    DrawBackdrop(1, firstDraw ? 1 : IsReview() ? 2 : 0);
    // Rows are 6 pixels apart: the 26th starts at y 160, above the ratings at 170, and an
    // article's 29th at 178, above the buttons at 190.
    for (int i = viewer.topLine; i <= last; ++i)
        DrawText(10, static_cast<int16_t>(10 + 6 * (i - viewer.topLine)),
                 viewer.PageLines[static_cast<size_t>(i)].view());
}

void DrawRatingBar(int16_t x, int16_t y, uint8_t rating) {
    for (int c = x; c <= x + 70; ++c) {
        PutPixel(c, y, kBarFrame);
        PutPixel(c, y + 5, kBarFrame);
    }
    for (int r = y + 1; r <= y + 4; ++r) {
        PutPixel(x, r, kBarFrame);
        PutPixel(x + 70, r, kBarFrame);
    }
    // A rating outside 1..10 leaves the frame empty; a larger one would be drawn past its right
    // side.
    if (rating < 1 || rating > 10) return;
    // Rating 3 fills 20 columns and rating 10 fills 69, exactly the inside of the frame. The
    // colour drops by one at every seventh column, from 30 at the left to 21 from column 63 on.
    for (int c = 1; c <= 7 * rating - 1; ++c)
        for (int r = 1; r <= 4; ++r) PutPixel(x + c, y + r, static_cast<uint8_t>(kBarDarkest - c / 7));
}

void ExtractReview() {
    // "Dr. Quest" is saved as "Dr__Ques.rev": cut to eight characters first, then the dot and the
    // space replaced.
    const std::string name = ReviewFileName(CurrentRelease.gameName.view());
    pc::TextFile file = pc::CreateTextFile(name.c_str());
    for (int i = 1; i <= viewer.PageLineCount; ++i)
        pc::WriteTextLine(file, WithoutCodes(viewer.PageLines[static_cast<size_t>(i)].view()));
    pc::CloseTextFile(file);
    if (settings.soundOn) Jingle();
}

std::string PageAsText() {
    std::string text;
    for (int i = 1; i <= viewer.PageLineCount; ++i) {
        text += WithoutCodes(viewer.PageLines[static_cast<size_t>(i)].view());
        text += '\n';
    }
    return text;
}

void PageViewer(uint8_t page, int firstLine) {
    ClearHotspots();
    std::fill_n(pc::VideoMemory(), pc::kScreenBytes, uint8_t{0});
    // Entries 120..247 climb from 0 to 63 and fall back to 0; the peak is held twice, at i = 63
    // and i = 64.
    for (int i = 0; i < kRampEntries; ++i)
        SetDacEntry(static_cast<uint8_t>(kFirstRampEntry + i), 0, 0, static_cast<uint8_t>(i < 64 ? i : 127 - i));
    // Stays 1 when `firstLine` lies outside the page.
    viewer.topLine = 1;
    viewer.quit = false;
    LoadPage(page);
    // The screen that holds `firstLine`, as paging down to it would show it.
    if (firstLine > 1 && firstLine <= viewer.PageLineCount)
        viewer.topLine = 1 + (firstLine - 1) / viewer.LinesPerPage * viewer.LinesPerPage;
    // The whole page in words, once per call; its link and the screen shown follow the
    // page turns.
    const std::string text = PageAsText();
    auto describe = [&] {
        pc::ScreenPlace place;
        place.kind = pc::kPageScreen;
        const int perScreen = std::max<int>(1, viewer.LinesPerPage);
        // Rounds up, so 44 lines at 26 a screen make (44 + 25) / 26 = 2 screens. An empty page
        // still counts as one.
        place.of = std::max(1, (viewer.PageLineCount + perScreen - 1) / perScreen);
        place.at = std::min(place.of, (viewer.topLine - 1) / perScreen + 1);
        place.firstLine = viewer.topLine;
        pc::DescribeScreen(LinkOfPage(page, viewer.topLine), text, place);
    };
    describe();
    DrawPageLines(true);
    const bool review = IsReview();
    if (review) DrawRatings();
    DrawButtonsAndHotspots(review);
    PumpEvents(kPumpShow);

    while (!viewer.quit) {
        const uint16_t h = PumpEvents(kPumpUpdate);
        KeyCode code = h != 0 ? pointer.HotspotTable[h].keyCode : 0;
        // A waiting key takes precedence over a hotspot hit in the same round.
        if (pc::KeyWaiting()) code = ReadKeyCode();
        if (IsLeaveKey(code) || !pc::RequestedLink().empty()) {  // a link asked for leaves as Escape does
            viewer.quit = true;
        } else if (IsExtractKey(code)) {
            if (IsReview()) ExtractReview();
        } else if (IsPreviousKey(code)) {
            if (viewer.topLine > 1) {
                viewer.topLine = viewer.LinesPerPage < viewer.topLine ? viewer.topLine - viewer.LinesPerPage : 1;
                DrawPageLines(false);
                PumpEvents(kPumpShow);
                describe();
            }
        } else if (IsNextKey(code)) {
            // Moves on only while lines remain below the screen, so the last screen may be short
            // but is never empty.
            if (viewer.PageLineCount - viewer.topLine + 1 > viewer.LinesPerPage) {
                viewer.topLine += viewer.LinesPerPage;
                DrawPageLines(false);
                PumpEvents(kPumpShow);
                describe();
            }
        }
    }
    // Cleared before the colours change, so the page's pixels are not shown in the menu's palette.
    std::fill_n(pc::VideoMemory(), pc::kScreenBytes, uint8_t{0});
    LoadMenuColours();
}
