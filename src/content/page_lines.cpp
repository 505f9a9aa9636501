// The viewer's page: the lines the review, ranking and article builders fill, and the
// raw text of an article.
#include "content/page_viewer.h"

PageViewerState viewer;

void ResetPageLines() { viewer = PageViewerState{}; }

void SetPageLine(int n, std::string_view text) {
    if (n < 1 || n > kMaxPageLines) return;
    viewer.PageLines[static_cast<size_t>(n)].assign(text);
}
