// The menu system over the real issue: the main menu, moving the selection, choosing with
// keys and clicks, going back, the release lists in both orders, the statistics panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "magazine_support.h"
#include "shell/menu.h"
#include "shell/release_lists.h"
#include "shell/shell.h"

namespace {

constexpr uint8_t kFace = 33;

// A menu entry's hotspot shows the green gradient and the marker ball.
bool EntryLit(uint8_t hotspot) {
    const Hotspot& h = pointer.HotspotTable[hotspot];
    bool gradient = false;
    for (int y = h.y1; y <= h.y2; ++y)
        for (int x = h.x1; x <= h.x2; ++x) gradient |= Pixel(x, y) == h.y2 - y && Pixel(x, y) >= 1 && Pixel(x, y) <= 5;
    return gradient && Pixel(h.markerX + 2, h.markerY) == EntryMarker[2];
}

// No colour of the gradient in the entry, and the marker square is panel face.
bool EntryDark(uint8_t hotspot) {
    const Hotspot& h = pointer.HotspotTable[hotspot];
    for (int y = h.y1; y <= h.y2; ++y)
        for (int x = h.x1; x <= h.x2; ++x)
            if (Pixel(x, y) >= 1 && Pixel(x, y) <= 5) return false;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (Pixel(h.markerX + x, h.markerY + y) != kFace) return false;
    return true;
}

// The screen centre of a hotspot of the main menu, as the menu lays it out.
std::pair<int, int> MainMenuCentre(uint8_t hotspot) {
    PrepareScreens();
    ClearHotspots();
    pointer.hotspotCount = 1;
    DrawMenu();
    const Hotspot& h = pointer.HotspotTable[hotspot];
    return {(h.x1 + h.x2) / 2, (h.y1 + h.y2) / 2};
}

std::vector<ReleaseRecord> IssueRecords() {
    std::vector<ReleaseRecord> records;
    pc::RecordFile index = OpenIssueIndex();
    while (MoreReleases(index)) {
        ReadNextRelease(index);
        records.push_back(CurrentRelease);
    }
    CloseIssueIndex(index);
    return records;
}

}  // namespace

TEST(Menus, TheMainMenuStartsOnReviewsAndWrapsBothWays) {
    TempDirectory dir;
    Session s;
    s.ToMainMenu(false);
    s.Check([] {
        EXPECT_EQ(menus.currentMenu, kMainMenu);
        EXPECT_EQ(menus.MenuTable[kMainMenu].count, 5);
        ASSERT_EQ(pointer.hotspotCount, 6);  // the button and five entries
        EXPECT_EQ(pointer.HotspotTable[1].keyCode, kKeyEscape);
        const char* captions[] = {"Reviews", "BBS Adverts", "Author's Notes", "Group Scoring", "Options"};
        for (uint8_t i = 1; i <= 5; ++i)
            EXPECT_EQ(menus.MenuTable[kMainMenu].entries[i].caption.view(), captions[i - 1]);
        EXPECT_EQ(menus.selectedHotspot, 2);
        EXPECT_TRUE(EntryLit(2));
        for (uint8_t h = 3; h <= 6; ++h) EXPECT_TRUE(EntryDark(h)) << h;
        EXPECT_TRUE(ShowsButton(10, 190, "Quit"));
    });
    s.Key("Up");
    s.Check([] {
        EXPECT_EQ(menus.selectedHotspot, 6);  // "Options"
        EXPECT_TRUE(EntryLit(6));
        EXPECT_TRUE(EntryDark(2));
    });
    s.Key("Down");
    s.Check([] {
        EXPECT_EQ(menus.selectedHotspot, 2);
        EXPECT_TRUE(EntryLit(2));
        EXPECT_TRUE(EntryDark(6));
    });
    s.Key("Tab");
    s.Key("ShiftTab");
    s.Check([] { EXPECT_EQ(menus.selectedHotspot, 2); });
    const double escapeAt = s.t;
    s.Key("Escape", 30);
    EXPECT_EQ(RunMagazine(s, KeyboardOnly()), 0);
    EXPECT_LT(HeadlessSeconds() - escapeAt, 10);  // no question asked, only the fade
}

TEST(Menus, BackFromAListShowsTheGroupMenuFromItsFirstEntry) {
    TempDirectory dir;
    Session s;
    s.ToMainMenu(false);
    s.Key("Enter");  // Reviews: the group menu
    s.Check([] {
        EXPECT_EQ(menus.currentMenu, kGroupsMenu);
        EXPECT_TRUE(ShowsButton(10, 190, "Back"));
    });
    s.Key("Down");
    s.Key("Down");
    s.Key("Enter");  // the third group's list
    s.Check([] { EXPECT_EQ(menus.currentMenu, kFirstReleaseList + 2); });
    s.Key("Escape");
    s.Check([] {
        EXPECT_EQ(menus.currentMenu, kGroupsMenu);
        EXPECT_EQ(menus.selectedHotspot, 2);
        EXPECT_TRUE(EntryLit(2));
        EXPECT_TRUE(EntryDark(4));
    });
    s.Key("Escape");
    s.Check([] { EXPECT_EQ(menus.currentMenu, kMainMenu); });
    s.Key("Escape", 30);
    EXPECT_EQ(RunMagazine(s, KeyboardOnly()), 0);
}

// Every release of the issue, chosen from its list with the keys, opens its own review;
// then the same in game-type order after "T" in the options.
TEST(Menus, EveryReleaseOpensItsReviewInBothSortOrders) {
    TempDirectory dir;
    for (uint8_t sortType : {1, 2}) {
        SCOPED_TRACE(sortType);
        // The lists as the magazine builds them, to plan the keys.
        PrepareScreens();
        BuildReleaseLists(sortType);
        const uint8_t listMenu = ListMenuOf(sortType);
        const auto table = menus.MenuTable;
        const std::vector<ReleaseRecord> records = IssueRecords();

        Session s;
        s.ToMainMenu(false);
        if (sortType == 2) {
            s.Key("Up");
            s.Key("Enter");  // Options
            s.Key("T");
            s.Key("Escape");
        }
        s.Key("Enter");  // Reviews
        s.Check([=] { EXPECT_EQ(menus.currentMenu, listMenu); });
        int opened = 0;
        const Menu& lists = table[listMenu];
        for (int k = 1; k <= lists.count; ++k) {
            const Menu& list = table[lists.entries[static_cast<size_t>(k)].argument];
            int selectable = 0;
            for (int e = 1; e <= list.count; ++e) {
                const MenuEntry& entry = list.entries[static_cast<size_t>(e)];
                if (entry.kind != kMenuPage) continue;
                for (int d = 0; d < k - 1; ++d) s.Key("Down", 0.1);
                s.Key("Enter");  // the list
                for (int d = 0; d < selectable; ++d) s.Key("Down", 0.1);
                s.Key("Enter", 0.5);  // the release
                const ReleaseRecord& expected = records.at(entry.argument);
                s.Check([expected, name = std::string(entry.caption.view())] {
                    EXPECT_EQ(CurrentRelease.gameName.view(), name);
                    EXPECT_EQ(std::memcmp(&CurrentRelease, &expected, sizeof expected), 0) << name;
                    EXPECT_EQ(viewer.PageLineCount, 20 + expected.textLineCount) << name;
                });
                s.Key("Escape");  // back to the list
                s.Key("Escape");  // back to the list menu
                ++selectable;
                ++opened;
            }
        }
        EXPECT_EQ(opened, static_cast<int>(records.size()));
        s.Key("Escape");
        s.Key("Escape", 30);
        EXPECT_EQ(RunMagazine(s, KeyboardOnly()), 0);
    }
}

TEST(Menus, TheStatisticsPanelShowsItsFiveLinesInGroupOrderOnly) {
    TempDirectory dir;
    PrepareScreens();
    // The first group that has releases, and its figures summed from the records.
    const std::vector<ReleaseRecord> records = IssueRecords();
    int group = 0, count = 0;
    int32_t meggage = 0;
    double score = 0;
    for (const ReleaseRecord& r : records)
        if (r.groupIndex >= 1 && r.groupIndex <= 14 && group == 0) group = r.groupIndex;
    ASSERT_NE(group, 0);
    for (const ReleaseRecord& r : records)
        if (r.groupIndex == group) {
            ++count;
            meggage += r.zipSize.value();
            score += (r.playability + r.graphics + r.originality + r.sound) / 2.0 + r.bonus - r.penalty + r.quality +
                     r.zipSize.value() / 500000.0;
        }
    const auto oneDecimal = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    BuildReleaseLists(1);
    menus.currentMenu = static_cast<uint8_t>(kFirstReleaseList - 1 + group);
    CopyMenuBackdrop();
    ClearHotspots();
    pointer.hotspotCount = 1;
    DrawMenu();
    const int n = menus.MenuTable[menus.currentMenu].count;
    const int top = (150 - (7 * n + 10)) / 2;
    const std::string lines[5] = {
        "\xFA"
        "4# of Releases               : \xFA"
        "3" +
            FormatThousands(count),
        "\xFA"
        "4Total Meggage for this Issue: \xFA"
        "3" +
            FormatThousands(meggage),
        "\xFA"
        "4Cumulative Meggage          : \xFA"
        "3" +
            FormatThousands(PriorMeggage[group] + meggage),
        "\xFA"
        "4Group Score for this Issue  : \xFA"
        "3" +
            oneDecimal(score),
        "\xFA"
        "4Cumulative Group Score      : \xFA"
        "3" +
            oneDecimal(score + Real6ToDouble(Real6{PriorScore[group]})),
    };
    int width = 0;
    for (const auto& line : lines) width = std::max(width, 6 * static_cast<int>(line.size()) + 10);
    const int left = (320 - width) / 2, top2 = top + 7 * n + 30;
    // The panel 20 rows below the menu, centred, 45 rows high.
    EXPECT_TRUE(RegionShows(left, top2, left + width, top2 + 45, [&] {
        DrawPanel(static_cast<int16_t>(width), 45, static_cast<int16_t>(left), static_cast<int16_t>(top2));
        for (int k = 0; k < 5; ++k)
            DrawText(static_cast<int16_t>(left + 15), static_cast<int16_t>(top2 + 7 * k + 5), lines[k]);
    }));
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(ShowsText(left + 15, top2 + 7 * k + 5, lines[k], kFace)) << k;

    // In game-type order the same list menu has no panel: the rows below the menu are backdrop.
    settings.sortType = 2;
    BuildReleaseLists(2);
    CopyMenuBackdrop();
    std::vector<uint8_t> backdrop(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
    ClearHotspots();
    pointer.hotspotCount = 1;
    DrawMenu();
    const int n2 = menus.MenuTable[menus.currentMenu].count;
    const int below = (150 - (7 * n2 + 10)) / 2 + 7 * n2 + 11;
    EXPECT_TRUE(std::equal(pc::VideoMemory() + below * pc::kScreenWidth, pc::VideoMemory() + pc::kScreenBytes,
                           backdrop.begin() + below * pc::kScreenWidth));
}

// Mouse: a click lights the clicked entry before its screen opens, and a key typed in the
// same pass wins over the click.
TEST(Menus, AClickLightsTheEntryThenChoosesIt) {
    TempDirectory dir;
    const auto target = MainMenuCentre(3);  // "BBS Adverts"
    Session c;
    c.ToMainMenu(true);
    struct Seen {
        uint8_t menu;
        bool lit;
    };
    std::vector<Seen> seen;
    c.Line("mouse " + std::to_string(target.first) + " " + std::to_string(target.second), 0.2);
    c.Line("press", 0);
    for (int i = 0; i < 150; ++i) {
        c.Check([&] { seen.push_back({menus.currentMenu, menus.currentMenu == kMainMenu && EntryLit(3)}); });
        c.Wait(0.002);
    }
    c.Line("release", 0.5);
    c.Check([] { EXPECT_EQ(menus.currentMenu, kAdvertsMenu); });
    c.Key("Escape");
    c.Key("Escape", 30);
    EXPECT_EQ(RunMagazine(c), 0);
    const auto firstLit = std::find_if(seen.begin(), seen.end(), [](const Seen& v) { return v.lit; });
    const auto firstOpen = std::find_if(seen.begin(), seen.end(), [](const Seen& v) { return v.menu == kAdvertsMenu; });
    EXPECT_NE(firstLit, seen.end());
    EXPECT_NE(firstOpen, seen.end());
    EXPECT_LT(firstLit - seen.begin(), firstOpen - seen.begin());
}

TEST(Menus, EnterWinsOverAClickOfTheSamePass) {
    TempDirectory dir;
    // The press on "BBS Adverts" and Enter arrive together: Enter chooses the highlighted
    // "Reviews".
    const auto target = MainMenuCentre(3);
    Session c;
    c.ToMainMenu(true);
    c.Line("mouse " + std::to_string(target.first) + " " + std::to_string(target.second), 0);
    c.Line("press", 0);
    c.Key("Enter", 0.05);
    c.Line("release", 0.5);
    c.Check([] { EXPECT_EQ(menus.currentMenu, kGroupsMenu); });
    c.Key("Escape");
    c.Key("Escape", 30);
    EXPECT_EQ(RunMagazine(c), 0);
}

TEST(Menus, AListThatCannotHoldItsReleasesIsRejected) {
    struct Case {
        uint8_t group;
        int releases;
        bool fits;
    };
    // 14 releases fill a group's list under its two header lines; "Other" holds 16.
    for (const Case c : {Case{1, 14, true}, Case{1, 15, false}, Case{15, 16, true}, Case{0, 17, false}}) {
        SCOPED_TRACE(testing::Message() << "group " << int(c.group) << ", " << c.releases << " releases");
        TempDirectory dir;
        PrepareScreens();
        {
            pc::RecordFile index = pc::CreateRecordFile(kIssueIndexName, kReleaseRecordBytes);
            for (int i = 0; i < c.releases; ++i) {
                ReleaseRecord r{};
                r.gameName.assign("Game " + std::to_string(i));
                r.groupIndex = c.group;
                r.gameTypeIndex = 1;
                pc::WriteRecords(index, &r, 1);
            }
            pc::CloseFile(index);
        }
        auto status = HeadlessRun([] {
            pc::SetExitHandler(ShowFatalError);
            BuildReleaseLists(1);
        });
        if (c.fits) {
            EXPECT_EQ(status, std::nullopt);
        } else {
            EXPECT_EQ(status, 201);
            EXPECT_EQ(pc::CurrentVideoMode(), 3);
            EXPECT_EQ(HeadlessTextScreen()[0],
                      "Our apologies, an error has occured.  Please contact a KEB member with the");
        }
    }
}

TEST(Menus, AReviewWhoseTextFileIsGoneEndsInTheApology) {
    TempDirectory dir;
    Session s;
    s.ToMainMenu(false);
    s.Line("remove kebissue.txt", 0.2);
    s.Key("Enter");  // Reviews
    s.Key("Enter");  // the first group's list
    s.Key("Enter");  // its first release
    EXPECT_EQ(RunMagazine(s, KeyboardOnly()), 2);
    EXPECT_EQ(pc::CurrentVideoMode(), 3);
    const auto screen = HeadlessTextScreen();
    EXPECT_EQ(screen[0], "Our apologies, an error has occured.  Please contact a KEB member with the");
    EXPECT_EQ(screen[3].rfind("  Runtime Error 2 at ", 0), 0u) << screen[3];
}
