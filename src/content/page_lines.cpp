// The viewer's page: the lines the review, ranking and article builders fill, and the
// raw text of an article.
#include "content/page_viewer.h"

std::array<PageLine, kMaxPageLines + 1> PageLines{};
uint8_t PageLineCount = 0;
uint8_t LinesPerPage = 0;
std::array<char, kPageTextBytes> PageText{};
uint16_t PageTextLength = 0;

void ResetPageLines() {
    PageLines.fill(PageLine{});
    PageLineCount = 0;
    LinesPerPage = 0;
    PageText.fill(0);
    PageTextLength = 0;
}

void SetPageLine(int n, std::string_view text) {
    if (n < 1 || n > kMaxPageLines) return;
    PageLines[static_cast<size_t>(n)].assign(text);
}
