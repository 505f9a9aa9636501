// The review page of one release: sixteen header lines from its record, an empty line,
// the review text, an empty line and the two footer lines.
//
// "\xFA" followed by a digit is a colour code (captions 1, values 4), "\xFB" "2" switches
// to font 2 for the game name.
#include "content/review_page.h"

#include <string>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "text/text.h"

namespace {

// Composes a release's review page into the viewer's line table: BuildReviewPage reads the record
// into CurrentRelease, has BuildHeader write the captioned fields, then appends the trimmed review
// text and the footer. PageLineCount doubles as the write position, so the parts after the header
// must be added in page order. The record has to be read first, because the score, the header, the
// text and the footer are all taken from it.
constexpr int kHeaderLines = 17;  // sixteen header lines and an empty one

// SetPageLine cuts at 60 characters and the colour codes count towards them: the "File Name/Size"
// caption takes 24, leaving 36 for its value.
void SetLine(int n, std::string_view caption, std::string_view value) {
    std::string line(caption);
    line += value;
    SetPageLine(n, line);
}

void BuildHeader(const ReleaseRecord& r, const Real6& score) {
    // The literals are split after "\xFA" because a hex escape takes in every hex digit that
    // follows; written together, "\xFA1" would be read as one escape.
    SetLine(1,
            "\xFA"
            "1Game Name:\xFA"
            "4\xFB"
            "2",
            r.gameName.view());
    SetLine(3,
            "\xFA"
            "1Game Type         : \xFA"
            "4",
            ReleaseGameType(r));
    SetLine(4,
            "\xFA"
            "1File Name/Size    : \xFA"
            "4",
            r.fileInfo.view());
    std::string group(ReleaseGroupTag(r));
    group += '/';
    group += r.distributor.view();
    group += '/';
    group += r.releaseDate.view();
    SetLine(5,
            "\xFA"
            "1Group/Dist./Date  : \xFA"
            "4",
            group);
    SetLine(6,
            "\xFA"
            "1Installed Size    : \xFA"
            "4",
            FormatThousands(r.installedSize.value()) + " bytes");
    SetLine(7,
            "\xFA"
            "1Zip Size          : \xFA"
            "4",
            FormatThousands(r.zipSize.value()) + " bytes");
    SetLine(8,
            "\xFA"
            "1Number of Disks   : \xFA"
            "4",
            IntToStr(r.diskCount));
    SetLine(9,
            "\xFA"
            "1Installation Notes: \xFA"
            "4",
            r.installNotes1.view());
    // Twenty spaces, the width of "Installation Notes: " without its codes, put the second line of
    // notes under the first.
    SetLine(10, "                    ", r.installNotes2.view());
    SetLine(11,
            "\xFA"
            "1Sound     : \xFA"
            "4",
            r.soundInfo.view());
    SetLine(12,
            "\xFA"
            "1Video     : \xFA"
            "4",
            r.videoInfo.view());
    SetLine(13,
            "\xFA"
            "1Docs      : \xFA"
            "4",
            r.docsInfo.view());
    SetLine(14,
            "\xFA"
            "1Cheats    : \xFA"
            "4",
            r.cheatsInfo.view());
    SetLine(15,
            "\xFA"
            "1Game Score: \xFA"
            "4",
            RealToStr(score, 1));
    // Captions, codes and brackets take 51 of the line's 60 characters, leaving nine for the three
    // numbers together.
    const std::string points = IntToStr(r.quality) +
                               "   \xFA"
                               "1Bonus  : \xFA"
                               "4" +
                               IntToStr(r.bonus) +
                               "   \xFA"
                               "1Penalty: \xFA"
                               "4" +
                               IntToStr(r.penalty) +
                               "\xFA"
                               "1]";
    SetLine(16,
            "  \xFA"
            "1[Quality: \xFA"
            "4",
            points);
}

}  // namespace

void BuildReviewPage(uint8_t n) {
    ReadReleaseRecord(n);
    const Real6 score = GameScore(CurrentRelease);
    BuildHeader(CurrentRelease, score);
    SetPageLine(2, "");
    SetPageLine(kHeaderLines, "");
    viewer.PageLineCount = kHeaderLines;

    ReviewText text{};
    ReadReviewText(CurrentRelease, text);
    for (int k = 0; k < CurrentRelease.textLineCount; ++k) {
        ++viewer.PageLineCount;
        SetPageLine(viewer.PageLineCount, TrimReviewLine(text[static_cast<size_t>(k)]));
    }

    // PageLineCount is the number of the last line written, hence the increment before each use.
    SetPageLine(++viewer.PageLineCount, "");
    ++viewer.PageLineCount;
    SetLine(viewer.PageLineCount,
            "\xFA"
            "1Review Time: \xFA"
            "4",
            CurrentRelease.reviewTime.view());
    ++viewer.PageLineCount;
    SetLine(viewer.PageLineCount,
            "\xFA"
            "1Reviewed By: \xFA"
            "4",
            CurrentRelease.reviewer.view());
}

std::string_view TrimReviewLine(const ReviewLineRecord& record) {
    // `end` is a length, so the byte tested is the one before it, and a blank record ends at 0
    // with an empty result. NULs and spaces inside the text stay. The view points into `record`
    // and is valid only as long as that is.
    size_t end = kReviewLineTextBytes;
    while (end > 0 && (record[end - 1] == '\0' || record[end - 1] == ' ')) --end;
    return {record.data(), end};
}
