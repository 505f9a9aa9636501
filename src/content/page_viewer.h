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

// Lines 1..125 (entry 0 unused), the number of the page's last line, and the lines
// shown per screen (26 reviews and rankings, 29 articles).
extern std::array<PageLine, kMaxPageLines + 1> PageLines;
extern uint8_t PageLineCount;
extern uint8_t LinesPerPage;
// An article's raw text.
extern std::array<char, kPageTextBytes> PageText;
extern uint16_t PageTextLength;
void ResetPageLines();  // every line empty, counts 0, no text

// Sets line n (1..125) to text cut to 60 characters; n outside the table is ignored.
void SetPageLine(int n, std::string_view text);

// The viewer's state for one call: the first line shown and the leave flag.
struct ViewerState {
    int topLine = 1;
    bool quit = false;
};
extern ViewerState viewerState;

void LoadPage(uint8_t page);
void LoadArticle(uint8_t block);  // block 1..5
void PageViewer(uint8_t page);
void DrawPageLines(bool firstDraw);
void DrawRatingBar(int16_t x, int16_t y, uint8_t rating);
void ExtractReview();
