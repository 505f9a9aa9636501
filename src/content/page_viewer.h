// The page viewer: reviews, rankings and articles on the blue page backdrop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "content/review_file.h"
#include "text/short_string.h"

constexpr int kPageLineChars = 60;
constexpr int kMaxPageLines = 125;
constexpr int kPageTextBytes = 5000;
using PageLine = ShortString<kPageLineChars>;

// The viewer's page and its state; the defaults are the state at program start.
struct PageViewerState {
    // Lines 1..125 (entry 0 unused), the number of the page's last line, and the lines
    // shown per screen (26 reviews and rankings, 29 articles).
    std::array<PageLine, kMaxPageLines + 1> PageLines{};
    uint8_t PageLineCount = 0;
    uint8_t LinesPerPage = 0;
    // An article's raw text.
    std::array<char, kPageTextBytes> PageText{};
    uint16_t pageTextLength = 0;
    // One call of PageViewer: the first line shown and the leave flag.
    int topLine = 1;
    bool quit = false;
};
extern PageViewerState viewer;
void ResetPageLines();  // the defaults: every line empty, counts 0, no text

// Sets line n (1..125) to text cut to 60 characters; n outside the table is ignored.
void SetPageLine(int n, std::string_view text);

// The pages: 0..50 the review of that release record, 60 and 61 the rankings, 100 and
// up the articles. Pages up to 70 show 26 lines a screen, the articles 29.
constexpr uint8_t kLastReviewPage = 50;
constexpr uint8_t kRankingsBySizePage = 60;
constexpr uint8_t kRankingsByScorePage = 61;
constexpr uint8_t kLastShortPage = 70;
constexpr uint8_t kEditorsNotesPage = 100;     // article 1
constexpr uint8_t kWarezPage = 101;            // article 2
constexpr uint8_t kScoringSystemPage = 103;    // article 3
constexpr uint8_t kReviewPolicyPage = 113;     // article 4
constexpr uint8_t kProgrammersNotePage = 104;  // article 5

void LoadPage(uint8_t page);
// The article block shown as page `page`, or 0 for a page that is not an article.
uint8_t ArticleOfPage(uint8_t page);
void LoadArticle(uint8_t block);  // block 1..5
// Shows the page until the reader leaves it, from the screen that holds `firstLine`
// (the first screen when the page is shorter), telling it in words (pc::DescribeScreen).
void PageViewer(uint8_t page, int firstLine = 1);
// The page's lines without their codes, each ending in LF: what ExtractReview saves.
std::string PageAsText();
void DrawPageLines(bool firstDraw);
void DrawRatingBar(int16_t x, int16_t y, uint8_t rating);
void ExtractReview();
