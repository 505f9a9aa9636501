// A reader's tour of the issue files as they stand in the current folder, on the
// headless back end: the release lists built in both orders (by game type, then by
// group), both rankings paged through, and every review page shown, saved with E, paged
// through to its end and left. Shared by the issue-file fuzz target and the monkey's
// reference reviews (tests/tools/review_pages.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "content/backdrop.h"
#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "display/palette.h"
#include "input/mouse.h"
#include "input/settings.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/menu.h"
#include "shell/release_lists.h"
#include "text/text.h"
#include "text/text_codes.h"

inline std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page in the viewer now as a saved review holds it: each line without its colour
// and font codes (each code with the digit after it), ended by CR LF.
inline std::string SavedPageText() {
    std::string text;
    for (int i = 1; i <= viewer.PageLineCount; ++i) {
        const std::string_view line = viewer.PageLines[static_cast<size_t>(i)].view();
        for (size_t k = 0; k < line.size(); ++k) {
            const auto b = static_cast<uint8_t>(line[k]);
            if (b == kColourCode || b == kFontCode) {
                ++k;
                continue;
            }
            text += line[k];
        }
        text += "\r\n";
    }
    return text;
}

// One page in the viewer: E first (a review is saved), Page Down as often as a page can
// take, then Escape. False when a review was saved unlike its page.
inline bool TourPage(uint8_t page) {
    HeadlessKey("E");
    for (int i = 0; i < kMaxPageLines / 26 + 1; ++i) HeadlessKey("PageDown");
    HeadlessKey("Escape");
    PageViewer(page);
    if (CurrentRelease.gameName.empty()) return true;
    return ReadWholeFile(ReviewFileName(CurrentRelease.gameName.view())) == SavedPageText();
}

// The tour, after the program's initialisation but for the data files (written already,
// or damaged ones put in their place). False when a saved review differs from its page.
inline bool TourTheIssue() {
    settings.soundOn = false;
    mouseEnabled = false;
    BuildReleaseLists(2);
    BuildReleaseLists(1);
    SetVideoMode(0x13);
    CopyMenuBackdrop();
    SetUpUiPalette();
    bool same = TourPage(kRankingsBySizePage) && TourPage(kRankingsByScorePage);
    pc::RecordFile index = pc::OpenRecordFile(kIssueIndexName, kReleaseRecordBytes);
    const int32_t records = std::min<int32_t>(pc::FileSizeInRecords(index), kMaxReleaseRecords);
    pc::CloseFile(index);
    for (int32_t r = 0; r < records; ++r) same = TourPage(static_cast<uint8_t>(r)) && same;
    return same;
}
