// The menu system: the table of every menu, the menu screen and the menu loop.
//
// A menu is a centred grey panel in the upper 150 rows with its entries as black
// silhouette text, one 7-row line each; the selected entry turns into a green gradient
// with a small lit ball beside it. Hotspot 1 is always the Quit/Back button at the
// bottom left; one hotspot follows per selectable entry.
#include "shell/menu.h"

#include <algorithm>
#include <cstddef>

#include "content/backdrop.h"
#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "display/balls.h"
#include "display/sprites.h"
#include "display/widgets.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/open_page.h"
#include "shell/options.h"
#include "shell/picture_screens.h"
#include "shell/release_lists.h"
#include "shell/screen_text.h"
#include "text/text.h"

// Builds the menus, draws the current one and turns keys and clicks into opened menus, pages and
// pictures. InitMenus fills the table; MenuLoop has RegisterButton clear the hotspots and DrawMenu
// add one per selectable entry, in that order, and MenuSelect and MoveHighlight then move the
// selection among those hotspots. DispatchEntry acts on the chosen entry by its kind, after which
// MenuLoop draws the whole screen again. The way back lives in this state: DispatchEntry pushes
// the menu being left on backStack and GoBack pops it.
MenuState menus;

// The lit ball, five rows of five pixels, shaded from 5 at the upper left to 1 at the lower right.
// MoveHighlight draws it, and wipes it again, as a 5 x 5 square.
const std::array<uint8_t, 25> EntryMarker{
    0, 5, 5, 5, 0,  //
    5, 4, 4, 4, 3,  //
    5, 4, 3, 3, 2,  //
    5, 4, 3, 2, 1,  //
    0, 3, 2, 1, 0,
};

namespace {

constexpr int kLineHeight = 7;  // font 1 height + 2
constexpr int kCharWidth = 6;   // font 1 width + 1, for every caption byte
// MoveHighlight paints this over the marker to remove it, so it must stay the colour of the panel
// behind the entries.
constexpr uint8_t kPanelFace = 33;
// The button's clickable area is set apart from this, as fixed coordinates in RegisterButton; move
// both together.
constexpr int16_t kButtonX = 10, kButtonY = 190;

// Marks the balls as not drawn anywhere, since the screen they were drawn on is about to be
// replaced.
void BallsOffScreen() {
    ballLayer.drawnBallX.fill(-1);
    ballLayer.drawnBallY.fill(-1);
}

const Menu& Current() { return menus.MenuTable[menus.currentMenu]; }

// Starts the hotspot list anew, so it must come before DrawMenu adds to it. The button's entry
// number of 0 makes MenuSelect pass over it, and its Escape key code makes a click on it go back
// in MenuLoop.
void RegisterButton() {
    ClearHotspots();
    pointer.HotspotTable[1] = Hotspot{8, 191, 36, 199, 0, 0, 0, kKeyEscape};
    pointer.hotspotCount = 1;
}

void DrawStatisticsPanel(int top, int n) {
    // Lists are numbered from 9, so list 9 gives group 1 and list 22 gives group 14.
    const int g = menus.currentMenu - (kFirstReleaseList - 1);  // the group of list 9..22
    const std::array<std::string, 5> lines = StatisticsLines(static_cast<uint8_t>(g));
    int width = 0;
    // The size counts the four bytes of a line's two colour codes as well, which adds 24 pixels to
    // the width beyond the visible text.
    for (const std::string& line : lines) width = std::max(width, kCharWidth * static_cast<int>(line.size()) + 10);
    const int left = (320 - width) / 2;
    // The menu panel ends at top + 7n + 10, which leaves 20 rows between the panels: with 10
    // entries and top 35 the menu ends at 115 and this one starts at 135.
    const int top2 = top + kLineHeight * n + 30;
    DrawPanel(static_cast<int16_t>(width), 45, static_cast<int16_t>(left), static_cast<int16_t>(top2));
    for (int k = 0; k < 5; ++k)
        DrawText(static_cast<int16_t>(left + 15), static_cast<int16_t>(top2 + kLineHeight * k + 5),
                 lines[static_cast<std::size_t>(k)]);
}

// Back one menu; false when the main menu was left (the loop ends).
bool GoBack() {
    BallsOffScreen();
    // Depth 0 is the main menu, which has nothing to go back to.
    if (menus.depth == 0) return false;
    // DispatchEntry raises the depth before it stores, so the first menu opened fills slot 1 and
    // slot 0 stays unused. Reading before lowering the depth matches that.
    menus.currentMenu = menus.backStack[menus.depth];
    --menus.depth;
    return true;
}

}  // namespace

// The cumulative figures are worked out here on each call, from the group's totals in this issue
// and the prior totals the issue carries; they are not stored.
std::array<std::string, 5> StatisticsLines(uint8_t g) {
    const GroupStatsEntry& s = GroupStats[g];
    // The literals are split after \xFA because a hex escape takes in every hex digit that
    // follows: "\xFA4" would be read as one oversized character.
    return {
        "\xFA"
        "4# of Releases               : \xFA"
        "3" +
            FormatThousands(s.releaseCount),
        "\xFA"
        "4Total Meggage for this Issue: \xFA"
        "3" +
            FormatThousands(s.meggage),
        "\xFA"
        "4Cumulative Meggage          : \xFA"
        "3" +
            FormatThousands(AddMeggage(PriorMeggage[g], s.meggage)),
        "\xFA"
        "4Group Score for this Issue  : \xFA"
        "3" +
            RealToStr(s.score, 1),
        "\xFA"
        "4Cumulative Group Score      : \xFA"
        "3" +
            RealToStr(Real6Add(s.score, Real6{PriorScore[g]}), 1),
    };
}

// The same list numbers hold game types under another sort order, so the sort type is tested as
// well as the range. The "Other" list belongs to no single group and has no statistics.
bool StatisticsShown() {
    return settings.sortType == 1 && menus.currentMenu >= kFirstReleaseList && menus.currentMenu < kOtherGroupList;
}

void ResetMenus() { menus = MenuState{}; }

// Entries are numbered from 1 in the order they are appended, so a menu holding 4 gets its new one
// in slot 5. A menu number outside 1..kMenuCount, or a menu that already has 16 entries, stops the
// run with a range error.
void AppendMenuEntry(uint8_t menu, std::string_view caption, uint8_t kind, uint8_t argument) {
    if (menu < 1 || menu > kMenuCount || menus.MenuTable[menu].count >= kMenuEntries) pc::RunError(pc::kRangeError);
    const uint8_t entry = static_cast<uint8_t>(menus.MenuTable[menu].count + 1);
    MenuEntry& e = menus.MenuTable[menu].entries[entry];
    e.caption.assign(caption);
    e.kind = kind;
    e.argument = argument;
    menus.MenuTable[menu].count = entry;
}

void InitMenus() {
    // Empties every menu, so calling this again does not double the entries, but anything appended
    // earlier is lost.
    ResetMenus();
    // The sort type decides here whether "Reviews" opens the groups or the game types.
    AppendMenuEntry(kMainMenu, "Reviews", kMenuOpen, ListMenuOf(settings.sortType));
    AppendMenuEntry(kMainMenu, "BBS Adverts", kMenuOpen, kAdvertsMenu);
    AppendMenuEntry(kMainMenu, "Author's Notes", kMenuOpen, kAuthorsNotesMenu);
    AppendMenuEntry(kMainMenu, "Group Scoring", kMenuOpen, kGroupScoringMenu);
    AppendMenuEntry(kMainMenu, "Options", kMenuOptions, 1);
    // The articles' entries carry their titles from the issue.
    const auto& title = issueWords.articleTitles;
    AppendMenuEntry(kAuthorsNotesMenu, title[ArticleOfPage(kEditorsNotesPage)], kMenuPage, kEditorsNotesPage);
    AppendMenuEntry(kAuthorsNotesMenu, title[ArticleOfPage(kProgrammersNotePage)], kMenuPage, kProgrammersNotePage);
    AppendMenuEntry(kAuthorsNotesMenu, title[ArticleOfPage(kWarezPage)], kMenuPage, kWarezPage);
    AppendMenuEntry(kAuthorsNotesMenu, title[ArticleOfPage(kReviewPolicyPage)], kMenuPage, kReviewPolicyPage);
    for (uint8_t i = 1; i <= kAdvertCount; ++i) AppendMenuEntry(kAdvertsMenu, AdvertCaptions[i], kMenuPicture, i);
    AppendMenuEntry(kGroupScoringMenu, title[ArticleOfPage(kScoringSystemPage)], kMenuPage, kScoringSystemPage);
    AppendMenuEntry(kGroupScoringMenu, "Group Rankings by Size", kMenuBySize, 0);
    AppendMenuEntry(kGroupScoringMenu, "Group Rankings by Score", kMenuByScore, 0);
    // Entry i of either list menu opens release list 8 + i; "Other" opens the last list.
    for (int i = 1; i <= IssueGroupCount; ++i)
        AppendMenuEntry(kGroupsMenu, GroupCaptions[static_cast<size_t>(i)], kMenuOpen,
                        static_cast<uint8_t>(kFirstReleaseList - 1 + i));
    // This list number is fixed, however many groups the issue has.
    AppendMenuEntry(kGroupsMenu, "Other", kMenuOpen, kOtherGroupList);
    for (int i = 1; i <= IssueGameTypeCount; ++i)
        AppendMenuEntry(kGameTypesMenu, GameTypeCaptions[static_cast<size_t>(i)], kMenuOpen,
                        static_cast<uint8_t>(kFirstReleaseList - 1 + i));
    // Here "Other" follows directly after the last type: 13 types open lists 9 to 21 and "Other"
    // opens 22, while 10 types put it at 19.
    AppendMenuEntry(kGameTypesMenu, "Other", kMenuOpen, static_cast<uint8_t>(kFirstReleaseList + IssueGameTypeCount));
}

void DrawMenu() {
    // Saved and put back at the end, so the menu's own text mode does not leak into later drawing.
    const uint8_t savedMode = textState.styledTextMode;
    textState.styledTextMode = 1;
    const Menu& menu = Current();
    const int n = menu.count;
    const int height = kLineHeight * n + 10;
    int width = 0;
    // The longest caption sets the width. The main menu has 5 entries, the longest "Author's
    // Notes" with 14 characters: width 14 * 6 + 20 = 104 and height 45, hence left 108 and top 52.
    for (int i = 1; i <= n; ++i)
        width =
            std::max(width, kCharWidth * static_cast<int>(menu.entries[static_cast<size_t>(i)].caption.length) + 20);
    const int left = (320 - width) / 2;
    const int top = (150 - height) / 2;
    DrawPanel(static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(left),
              static_cast<int16_t>(top));
    for (int i = 1; i <= n; ++i) {
        const MenuEntry& e = menu.entries[static_cast<size_t>(i)];
        const int y = top + kLineHeight * (i - 1);
        // Plain text lines get no hotspot, so hotspot and entry numbers can drift apart; the entry
        // number is therefore kept in the hotspot. If the table is full, an entry is still drawn
        // but cannot be selected.
        if (e.kind != kMenuText && pointer.hotspotCount < kMaxHotspots) {
            ++pointer.hotspotCount;
            pointer.HotspotTable[pointer.hotspotCount] = Hotspot{static_cast<int16_t>(left + 15),
                                                                 static_cast<int16_t>(y + 5),
                                                                 static_cast<int16_t>(left + width),
                                                                 static_cast<int16_t>(y + 11),
                                                                 static_cast<int16_t>(left + 5),
                                                                 static_cast<int16_t>(y + 6),
                                                                 static_cast<uint8_t>(i),
                                                                 0};
        }
        DrawStyledText(static_cast<int16_t>(left + 15), static_cast<int16_t>(y + 5), 1, e.caption.view(), 2);
    }
    // The fresh panel has no highlight on it; MenuSelect has to choose one next.
    menus.selectedHotspot = 0;
    if (StatisticsShown()) DrawStatisticsPanel(top, n);
    textState.styledTextMode = savedMode;
}

// Returns the entry to open, or 0 when nothing was chosen. By key, Enter opens the selection and
// the arrow and Tab keys move it; kSelectFirst takes the first selectable entry, and another mode
// value is itself the hotspot to select. In a menu without selectable entries the selection stays
// 0.
uint8_t MenuSelect(KeyCode key, uint8_t mode) {
    uint8_t result = 0;
    uint8_t previous = 0;
    uint8_t& selected = menus.selectedHotspot;
    if (mode != kSelectByKey) {
        // One past the last hotspot falls into the wrap-round below, which finds the first
        // selectable entry.
        selected = mode == kSelectFirst ? static_cast<uint8_t>(pointer.hotspotCount + 1) : mode;
    } else {
        previous = selected;
        switch (key) {
            case kKeyEnter:
                result = selected == 0 ? 0 : pointer.HotspotTable[selected].entry;
                break;
            case kKeyUp:
            case kKeyShiftTab:
                // Steps up past hotspots without an entry. In the main menu, with the button as 1
                // and entries at 2 to 6, Up from 2 passes 1 and reaches 0, which wraps to 6 below.
                do {
                    if (selected > 0) --selected;
                } while (selected != 0 && pointer.HotspotTable[selected].entry == 0);
                break;
            case kKeyDown:
            case kKeyTab:
                // Down from the last hotspot leaves the range on purpose: from 6 of 6 it gives 7,
                // and the test below wraps that to 2.
                do {
                    if (selected > 0) ++selected;
                } while (selected != 0 && selected < pointer.hotspotCount && pointer.HotspotTable[selected].entry == 0);
                break;
            default:
                break;
        }
    }
    // An unmoved selection needs no redrawing. This is the usual way out, as MenuLoop calls this
    // on each pass even without a key, and Enter's result leaves here too.
    if (selected != 0 && selected == previous) return result;
    if (selected == 0) {
        for (int i = pointer.hotspotCount; i >= 1; --i)
            if (pointer.HotspotTable[static_cast<size_t>(i)].entry != 0) {
                selected = static_cast<uint8_t>(i);
                break;
            }
    }
    if (selected > pointer.hotspotCount) {
        selected = 0;
        for (int i = 1; i <= pointer.hotspotCount; ++i)
            if (pointer.HotspotTable[static_cast<size_t>(i)].entry != 0) {
                selected = static_cast<uint8_t>(i);
                break;
            }
    }
    MoveHighlight(previous, selected, mode);
    return result;
}

// Moves the highlight by recolouring pixels in place, without redrawing the text. A hotspot of 0
// stands for none, so either side can be left out.
void MoveHighlight(uint8_t oldHotspot, uint8_t newHotspot, uint8_t mode) {
    if (oldHotspot == 0 && newHotspot == 0) return;
    // The pointer must be off the screen while pixels are read back, or its own pixels could be
    // taken for text.
    if (mode == 0) PumpEvents(kPumpHide);
    if (settings.ballsOn) DrawBalls(balls.ballX, balls.ballY, true);
    if (oldHotspot != 0) {
        const Hotspot& h = pointer.HotspotTable[oldHotspot];
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) PutPixel(h.markerX + x, h.markerY + y, kPanelFace);
        // Undoes the gradient: a pixel holding exactly its row's shade goes back to black. This
        // works only while the shades are the same ones the loop below paints.
        for (int y = h.y1; y <= h.y2; ++y)
            for (int x = h.x1; x <= h.x2; ++x)
                if (GetPixel(x, y) == h.y2 - y) PutPixel(x, y, 0);
    }
    if (newHotspot != 0 && pointer.HotspotTable[newHotspot].entry != 0) {
        const Hotspot& h = pointer.HotspotTable[newHotspot];
        DrawSprite(EntryMarker.data(), h.markerX, h.markerY, 5, 5);
        // Each black pixel takes the distance to the bottom row as its colour. For rows 57 to 63
        // that is 6 at the top down to 0, so the bottom row stays black.
        for (int y = h.y1; y <= h.y2; ++y)
            for (int x = h.x1; x <= h.x2; ++x)
                if (GetPixel(x, y) == 0) PutPixel(x, y, static_cast<uint8_t>(h.y2 - y));
    }
    if (mode == 0) PumpEvents(kPumpShow);
    if (settings.ballsOn) AnimateBalls();
}

// Returns once the page, picture or options screen is closed; opening a menu only changes the
// current menu, and the caller draws it. `firstLine` matters to pages alone.
void DispatchEntry(uint8_t entry, int firstLine) {
    BallsOffScreen();
    menus.openedEntry = entry;
    const MenuEntry& e = Current().entries[entry];
    switch (e.kind) {
        case kMenuOpen:
            // Slot depth + 1 is written next, so it must exist: a stack of 4 slots allows depths
            // up to 3.
            if (menus.depth + 1 >= static_cast<int>(menus.backStack.size())) pc::RunError(pc::kRangeError);
            ++menus.depth;
            menus.backStack[menus.depth] = menus.currentMenu;
            menus.currentMenu = e.argument;
            break;
        case kMenuPicture:
            ShowAdvertPicture(e.argument);
            break;
        case kMenuPage:
            PageViewer(e.argument, firstLine);
            break;
        case kMenuOptions:
            OptionsScreen();
            break;
        case kMenuBySize:
            PageViewer(kRankingsBySizePage, firstLine);
            break;
        case kMenuByScore:
            PageViewer(kRankingsByScorePage, firstLine);
            break;
        default:
            break;
    }
}

namespace {

// Opens the page link the host asked for (pc::RequestedLink) as the command line's is
// opened: the menus placed as the reader would have left them on the way from the main
// menu, then the page's entry chosen. True when a page was shown (the menu it belongs
// to is then drawn next, or the next link asked for opened); false when there was none
// to open or it named a menu, which is then the current one.
bool OpenRequestedLink() {
    if (pc::RequestedLink().empty()) return false;
    const std::string link = pc::TakeRequestedLink();
    OpenRequest request;
    std::string why;
    // PlaceMenusAt can fail after it has already changed the menus, so the reader's place is kept
    // to be put back.
    const uint8_t menu = menus.currentMenu, depth = menus.depth;
    const auto stack = menus.backStack;
    if (!PlaceMenusAt(link, request, why)) {
        menus.currentMenu = menu;
        menus.depth = depth;
        menus.backStack = stack;
        pc::WriteErrorLine("cannot open \"" + link + "\": " + why);
        return false;
    }
    if (request.openEntry == 0) return false;
    textState.textColour = kButtonLabelColour;  // as the menu screen leaves it (see MenuLoop)
    DispatchEntry(request.openEntry, request.firstLine);
    return true;
}

}  // namespace

// Returns only when the reader leaves the main menu. The outer loop rebuilds the screen, and the
// inner one handles input until something opens or closes.
void MenuLoop(uint8_t openEntry, int firstLine) {
    StartBalls();
    bool first = true;
    if (openEntry != 0) {
        // As the menu screen leaves it: its button, drawn last, leaves the text colour
        // that an article's lines, which carry no colour code, are drawn in.
        textState.textColour = kButtonLabelColour;
        DispatchEntry(openEntry, firstLine);
        first = false;
    }
    for (;;) {
        while (OpenRequestedLink()) first = false;
        // Rebuild the whole menu screen.
        RegisterButton();
        // The caller has already put the backdrop up for the first pass; after that a page or an
        // older menu may still cover it.
        if (!first) DrawBackdrop(0, 1);
        DrawMenu();
        MenuSelect(0, kSelectFirst);
        DrawButton(kButtonX, kButtonY, menus.depth == 0 ? "Quit" : "Back");
        PumpEvents(kPumpShow);
        first = false;
        DescribeMenu();

        for (;;) {
            // The number of the hotspot clicked, or 0.
            const uint16_t h = PumpEvents(kPumpUpdate);
            if (settings.ballsOn) AnimateBalls();
            if (!pc::RequestedLink().empty()) break;  // opened as the menu screen is rebuilt
            KeyCode key = 0;
            if (pc::KeyWaiting()) key = ReadKeyCode();
            const uint8_t e = MenuSelect(key, kSelectByKey);
            if (key != 0) DescribeMenu();  // the selection may have moved
            // Enter goes before a click that arrives in the same pass; the click is then dropped.
            if (e != 0) {
                DispatchEntry(e);
                break;
            }
            if (h != 0) {
                const Hotspot& spot = pointer.HotspotTable[h];
                if (spot.keyCode == kKeyEscape) {
                    if (!GoBack()) return;
                    break;
                }
                if (spot.entry != 0) {
                    // The highlight moves to the clicked entry first, so the screen shows what is
                    // being opened.
                    if (menus.selectedHotspot != h) MoveHighlight(menus.selectedHotspot, static_cast<uint8_t>(h), 0);
                    menus.selectedHotspot = static_cast<uint8_t>(h);
                    DescribeMenu();  // the entry clicked is the selected one as it opens
                    DispatchEntry(spot.entry);
                    break;
                }
            } else if (key == kKeyEscape) {
                if (!GoBack()) return;
                break;
            }
        }
    }
}
