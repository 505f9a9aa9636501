// The release lists: menus 9..23, filled from "kebissue.idx" in one pass that also sums
// each group's releases, meggage and score.
#include "shell/release_lists.h"

#include <string>

#include "content/issue_files.h"
#include "resources/resources.h"
#include "shell/menu.h"

namespace {

// The release list that entry `key` of the list menu opens.
uint8_t Target(uint8_t listMenu, uint8_t key) { return menus.MenuTable[listMenu].entries[key].argument; }

}  // namespace

void BuildReleaseLists(uint8_t sortType) {
    const uint8_t L = ListMenuOf(sortType);
    menus.MenuTable[kMainMenu].entries[1].argument = L;
    for (uint8_t m = kFirstReleaseList; m <= kLastReleaseList; ++m) menus.MenuTable[m] = Menu{};
    ResetGroupStats();

    // The list menu's entries: the issue's groups or game types, then "Other".
    const auto keys = static_cast<uint8_t>(sortType == 1 ? IssueGroupCount : IssueGameTypeCount);
    const auto otherKey = static_cast<uint8_t>(keys + 1);
    for (uint8_t q = 1; q <= keys; ++q) {
        const uint8_t T = Target(L, q);
        const std::string_view name = sortType == 1 ? GroupTable[q].name : GameTypeTable[q];
        AppendMenuEntry(T,
                        std::string("\xFB"
                                    "2")
                            .append(name),
                        kMenuText, 0);
        AppendMenuEntry(T, "", kMenuText, 0);
    }

    const Real6 two = IntToReal6(2);
    const Real6 perPoint = IntToReal6(500000);
    pc::RecordFile index = OpenIssueIndex();
    uint8_t r = 0;
    while (MoreReleases(index)) {
        ReadNextRelease(index);
        const ReleaseRecord& rec = CurrentRelease;
        const uint8_t g = rec.groupIndex;
        if (g >= 1 && g <= IssueGroupCount) {
            GroupStatsEntry& s = GroupStats[g];
            ++s.releaseCount;
            s.meggage = AddMeggage(s.meggage, rec.zipSize.value());
            const int32_t ratings = rec.playability + rec.graphics + rec.originality + rec.sound;
            Real6 score = Real6Add(s.score, Real6Divide(IntToReal6(ratings), two));
            score = Real6Add(score, IntToReal6(rec.bonus));
            score = Real6Subtract(score, IntToReal6(rec.penalty));
            score = Real6Add(score, IntToReal6(rec.quality));
            s.score = Real6Add(score, Real6Divide(IntToReal6(rec.zipSize.value()), perPoint));
        }
        // Records of no group or type of the issue (0, 15 or out of range) are listed
        // under "Other".
        const uint8_t k = sortType == 1 ? g : rec.gameTypeIndex;
        const uint8_t key = k >= 1 && k <= keys ? k : otherKey;
        AppendMenuEntry(Target(L, key), rec.gameName.view(), kMenuPage, r);
        ++r;
    }
    CloseIssueIndex(index);

    for (uint8_t q = 1; q <= keys; ++q) {
        const uint8_t T = Target(L, q);
        if (menus.MenuTable[T].count == 2)
            AppendMenuEntry(T, sortType == 1 ? "This group has not released any warez." : "No releases of this type.",
                            kMenuText, 0);
    }
    // "Other" without a release leaves the groups' list.
    if (sortType == 1 && menus.MenuTable[kGroupsMenu].count == otherKey &&
        menus.MenuTable[Target(kGroupsMenu, otherKey)].count == 0)
        menus.MenuTable[kGroupsMenu].count = keys;
}
