// The group rankings: two tables a page, this issue's and the one cumulated over all
// issues, each row a group's long name in 32 columns, ": " and its figure right-aligned
// in the figure's field, then a rule and the column's total.
//
// "\xFA" followed by a digit is a colour code: titles and figures 1, names and rules 4.
#include "content/rankings.h"

#include <array>
#include <string_view>
#include <utility>

#include "content/group_stats.h"
#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "resources/resources.h"
#include "text/text.h"

namespace {

constexpr int kNameColumns = 32;
constexpr int kCumulativeFirstLine = kCumulativeRankingsLine;
constexpr uint8_t kRankingLines = 44;

// The order in which the rows of a table are written: group indices 1..IssueGroupCount (entry 0
// unused). The cumulative table's sort starts from the order this issue's table left.
std::array<uint8_t, kGroupCount + 1> RankOrder{};

template <typename Value>
using GroupValues = std::array<Value, kGroupCount + 1>;

struct TableTexts {
    std::string_view title;
    std::string_view rule;
    int fieldWidth;
};

void StartRankings() {
    CurrentRelease.gameName.clear();
    for (int i = 1; i <= IssueGroupCount; ++i) RankOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int n = 1; n <= kMaxPageLines; ++n) SetPageLine(n, "");
}

// Greatest first, by exchanges in exactly this order, so that equal values end in the
// order these exchanges leave them.
template <typename Value, typename Greater>
void SortRankOrder(const GroupValues<Value>& values, Greater greater) {
    const auto groups = static_cast<size_t>(IssueGroupCount);
    for (size_t j = 1; j + 1 <= groups; ++j) {
        for (size_t i = j; i <= groups; ++i) {
            if (greater(values[RankOrder[i]], values[RankOrder[j]])) std::swap(RankOrder[i], RankOrder[j]);
        }
    }
}

std::string FigureInField(int width, const std::string& figure) {
    return PadSpaces(width, static_cast<int>(figure.size())) + figure;
}

// One table from `firstLine`: title, empty line, a row per group in RankOrder, the rule
// and the total. `accumulate` (group, total) gives the running total after that group.
template <typename Value, typename Greater, typename Accumulate, typename Text>
void WriteTable(int firstLine, const TableTexts& texts, const GroupValues<Value>& values, Greater greater,
                Accumulate accumulate, Text text) {
    SortRankOrder(values, greater);
    SetPageLine(firstLine, texts.title);
    Value total{};
    for (int i = 1; i <= IssueGroupCount; ++i) {
        const uint8_t g = RankOrder[static_cast<size_t>(i)];
        total = accumulate(g, total);
        const std::string_view name = GroupTable[g].name;
        std::string row =
            "\xFA"
            "4";
        row += name;
        row += PadSpaces(kNameColumns, static_cast<int>(name.size()));
        row +=
            ": \xFA"
            "1";
        row += FigureInField(texts.fieldWidth, text(values[g]));
        SetPageLine(firstLine + 1 + i, row);
    }
    SetPageLine(firstLine + 16, std::string(33, ' ') + std::string(texts.rule));
    SetPageLine(firstLine + 17, std::string(34, ' ') +
                                    "\xFA"
                                    "1" +
                                    FigureInField(texts.fieldWidth, text(total)));
}

bool ScoreGreater(const Real6& a, const Real6& b) { return Real6Compare(a, b) > 0; }
std::string ScoreText(const Real6& r) { return RealToStr(r, 1); }
Real6 PriorScoreOf(uint8_t g) { return Real6{PriorScore[g]}; }

bool MeggageGreater(int32_t a, int32_t b) { return a > b; }

}  // namespace

std::string PadSpaces(int width, int length) {
    return length >= width ? std::string() : std::string(static_cast<size_t>(width - length), ' ');
}

void BuildScoreRankings() {
    StartRankings();
    GroupValues<Real6> issue{}, cumulative{};
    for (uint8_t g = 1; g <= kGroupCount; ++g) {
        issue[g] = GroupStats[g].score;
        cumulative[g] = Real6Add(GroupStats[g].score, PriorScoreOf(g));
    }
    WriteTable(
        1,
        {"\xFA"
         "1Group Score for this Issue",
         "\xFA"
         "4------",
         5},
        issue, ScoreGreater, [&](uint8_t g, const Real6& total) { return Real6Add(issue[g], total); }, ScoreText);
    WriteTable(
        kCumulativeFirstLine,
        {"\xFA"
         "1Cumulative Group Score",
         "\xFA"
         "4------",
         5},
        cumulative, ScoreGreater,
        [](uint8_t g, const Real6& total) { return Real6Add(Real6Add(GroupStats[g].score, total), PriorScoreOf(g)); },
        ScoreText);
    viewer.PageLineCount = kRankingLines;
}

void BuildMeggageRankings() {
    StartRankings();
    GroupValues<int32_t> issue{}, cumulative{};
    for (uint8_t g = 1; g <= kGroupCount; ++g) {
        issue[g] = GroupStats[g].meggage;
        cumulative[g] = AddMeggage(PriorMeggage[g], GroupStats[g].meggage);
    }
    WriteTable(
        1,
        {"\xFA"
         "1Total Meggage per Group this Issue",
         "\xFA"
         "4------------",
         11},
        issue, MeggageGreater, [&](uint8_t g, int32_t total) { return AddMeggage(issue[g], total); }, FormatThousands);
    WriteTable(
        kCumulativeFirstLine,
        {"\xFA"
         "1Cumulative Meggage per Group",
         "\xFA"
         "4------------",
         11},
        cumulative, MeggageGreater, [&](uint8_t g, int32_t total) { return AddMeggage(total, cumulative[g]); },
        FormatThousands);
    viewer.PageLineCount = kRankingLines;
}
