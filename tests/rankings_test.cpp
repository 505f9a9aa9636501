// The group rankings by score and by meggage, from GroupStats filled by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "content/rankings.h"
#include "resources/resources.h"
#include "shell/release_lists.h"
#include "text/text.h"

namespace {

const std::string c1 =
    "\xFA"
    "1";
const std::string c4 =
    "\xFA"
    "4";

// A row as the screen shows it: the name left-aligned in 32 columns, ": ", the figure
// right-aligned in its field.
std::string Row(int group, const std::string& figure, size_t width) {
    std::string name(GroupTable[static_cast<size_t>(group)].name);
    name.resize(std::max<size_t>(name.size(), 32), ' ');
    return c4 + name + ": " + c1 + std::string(width - std::min(width, figure.size()), ' ') + figure;
}

std::string Line(int n) { return std::string(viewer.PageLines[static_cast<size_t>(n)].view()); }

// The group of each row of the table whose rows start at `firstRow`, read back from the
// name in the row's first 32 columns.
std::vector<int> RowGroups(int firstRow) {
    std::vector<int> groups;
    for (int i = 0; i < kGroupCount; ++i) {
        std::string name = Line(firstRow + i).substr(c4.size(), 32);
        name.erase(name.find_last_not_of(' ') + 1);
        for (int g = 1; g <= kGroupCount; ++g)
            if (name == GroupTable[static_cast<size_t>(g)].name) groups.push_back(g);
    }
    return groups;
}

Real6 Score(double value) {
    // Whole tenths, built from integers as the magazine would.
    return Real6Divide(IntToReal6(static_cast<int32_t>(value * 10)), IntToReal6(10));
}

class Rankings : public ::testing::Test {
protected:
    void SetUp() override {
        GroupStats.fill(GroupStatsEntry{});
        ResetPageLines();
        ResetCurrentRelease();
        CurrentRelease.gameName.assign("A Review");
    }
};

}  // namespace

TEST(PadSpaces, FillsUpToTheWidthOrGivesNothing) {
    EXPECT_EQ(PadSpaces(32, 20), std::string(12, ' '));
    EXPECT_EQ(PadSpaces(5, 0), "     ");
    EXPECT_EQ(PadSpaces(5, 5), "");
    EXPECT_EQ(PadSpaces(5, 7), "");
}

TEST_F(Rankings, ScoreTablesRankByTheExactExchangeSort) {
    GroupStats[1].score = Score(12.5);
    GroupStats[3].score = Score(100.5);
    GroupStats[7].score = Score(12.5);
    GroupStats[9].score = Score(-5.0);
    BuildScoreRankings();

    EXPECT_EQ(viewer.PageLineCount, 44);
    EXPECT_TRUE(CurrentRelease.gameName.empty());
    EXPECT_EQ(Line(1), c1 + "Group Score for this Issue");
    EXPECT_EQ(Line(2), "");
    // The exchanges leave group 2 behind 4, 5 and 6, and the negative score last.
    const std::vector<int> order{3, 1, 7, 4, 5, 6, 2, 8, 10, 11, 12, 13, 14, 9};
    EXPECT_EQ(RowGroups(3), order);
    const auto figure = [](int g) { return g == 3 ? "100.5" : g == 1 || g == 7 ? "12.5" : g == 9 ? "-5.0" : "0.0"; };
    for (int i = 0; i < kGroupCount; ++i) EXPECT_EQ(Line(3 + i), Row(order[i], figure(order[i]), 5)) << i;
    EXPECT_EQ(Line(17), std::string(33, ' ') + c4 + "------");
    EXPECT_EQ(Line(18), std::string(34, ' ') + c1 + "120.5");
    for (int n = 19; n <= 26; ++n) EXPECT_EQ(Line(n), "") << n;

    // This issue's earlier scores are all 0: the cumulative table is the same table.
    EXPECT_EQ(Line(27), c1 + "Cumulative Group Score");
    EXPECT_EQ(Line(28), "");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Line(29 + i), Line(3 + i)) << i;
    EXPECT_EQ(Line(44), Line(18));
}

TEST_F(Rankings, EqualValuesKeepTableOrderAndEveryGroupIsShown) {
    for (auto build : {BuildScoreRankings, BuildMeggageRankings}) {
        ResetPageLines();
        build();
        std::vector<int> tableOrder;
        for (int g = 1; g <= kGroupCount; ++g) tableOrder.push_back(g);
        EXPECT_EQ(RowGroups(3), tableOrder);
        const bool score = build == BuildScoreRankings;
        EXPECT_EQ(Line(3), Row(1, score ? "0.0" : "0", score ? 5 : 11));
        EXPECT_EQ(Line(18), std::string(34, ' ') + c1 + (score ? "  0.0" : "          0"));
    }
}

TEST_F(Rankings, MeggageTablesAddTheEarlierIssues) {
    GroupStats[2].meggage = 999999999;
    GroupStats[5].meggage = 1250000;
    GroupStats[14].meggage = 40;
    BuildMeggageRankings();

    EXPECT_EQ(viewer.PageLineCount, 44);
    EXPECT_TRUE(CurrentRelease.gameName.empty());
    EXPECT_EQ(Line(1), c1 + "Total Meggage per Group this Issue");
    const std::vector<int> issueOrder = RowGroups(3);
    ASSERT_EQ(issueOrder.size(), 14u);
    EXPECT_EQ((std::vector<int>(issueOrder.begin(), issueOrder.begin() + 4)), (std::vector<int>{2, 5, 14, 4}));
    EXPECT_EQ(Line(3), Row(2, "999,999,999", 11));
    EXPECT_EQ(Line(4), Row(5, "1,250,000", 11));
    EXPECT_EQ(Line(5), Row(14, "40", 11));
    EXPECT_EQ(Line(17), std::string(33, ' ') + c4 + "------------");
    EXPECT_EQ(Line(18), std::string(34, ' ') + c1 + "1,001,250,039");  // wider than its field

    // Cumulated: each group's earlier meggage added, ranked again, with a grand total.
    EXPECT_EQ(Line(27), c1 + "Cumulative Meggage per Group");
    const std::vector<int> order = RowGroups(29);
    ASSERT_EQ(order.size(), 14u);
    int64_t total = 0, previous = INT64_MAX;
    for (int i = 0; i < kGroupCount; ++i) {
        const int g = order[static_cast<size_t>(i)];
        const int64_t value =
            int64_t{PriorMeggage[static_cast<size_t>(g)]} + GroupStats[static_cast<size_t>(g)].meggage;
        EXPECT_LE(value, previous) << i;
        previous = value;
        total += value;
        EXPECT_EQ(Line(29 + i), Row(g, FormatThousands(static_cast<int32_t>(value)), 11)) << i;
    }
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 1);
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 14);
    EXPECT_EQ(Line(43), Line(17));
    const std::string totalText = FormatThousands(static_cast<int32_t>(total));
    EXPECT_EQ(Line(44), std::string(34, ' ') + c1 + PadSpaces(11, static_cast<int>(totalText.size())) + totalText);
}

TEST_F(Rankings, CumulativeTiesFallAsThisIssuesRankingLeftThem) {
    // Every group's cumulative meggage the same: the second sort exchanges nothing, so
    // the cumulative rows keep the order of this issue's rows.
    const int32_t top = *std::max_element(PriorMeggage.begin() + 1, PriorMeggage.end()) + 1000000;
    for (int g = 1; g <= kGroupCount; ++g)
        GroupStats[static_cast<size_t>(g)].meggage = top - PriorMeggage[static_cast<size_t>(g)];
    BuildMeggageRankings();
    const std::vector<int> issueOrder = RowGroups(3);
    std::vector<int> tableOrder;
    for (int g = 1; g <= kGroupCount; ++g) tableOrder.push_back(g);
    ASSERT_NE(issueOrder, tableOrder);  // the issue's earlier meggage differs by group
    EXPECT_EQ(RowGroups(29), issueOrder);
    for (int i = 0; i < kGroupCount; ++i) EXPECT_EQ(Line(29 + i), Row(issueOrder[i], FormatThousands(top), 11)) << i;
}
