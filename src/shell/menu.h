// The menu system: the table of all menus and the menu loop, the one main loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/keyboard.h"
#include "resources/issue_limits.h"
#include "text/short_string.h"

constexpr int kMenuCount = 23;

// The menus by number: the fixed ones, then the release lists 9..23 that the lists of
// groups (7) and of game types (8) open; "Other" in the groups' list opens 23.
constexpr uint8_t kMainMenu = 1;
constexpr uint8_t kAuthorsNotesMenu = 2;
constexpr uint8_t kAdvertsMenu = 3;
constexpr uint8_t kGroupScoringMenu = 6;
constexpr uint8_t kGroupsMenu = 7;
constexpr uint8_t kGameTypesMenu = 8;
constexpr uint8_t kFirstReleaseList = 9;
constexpr uint8_t kLastReleaseList = 23;
constexpr uint8_t kOtherGroupList = 23;
// The list menu of a sort order (1 by group, 2 by game type).
constexpr uint8_t ListMenuOf(uint8_t sortType) { return sortType == 1 ? kGroupsMenu : kGameTypesMenu; }
constexpr int kCaptionChars = static_cast<int>(kMaxCaptionChars);  // kMenuEntries: issue_limits.h

// Entry kinds.
enum MenuKind : uint8_t {
    kMenuText = 0,      // a line of text; cannot be chosen
    kMenuOpen = 1,      // opens menu `argument`
    kMenuPicture = 3,   // ShowAdvertPicture(argument)
    kMenuPage = 4,      // PageViewer(argument)
    kMenuOptions = 6,   // OptionsScreen
    kMenuBySize = 9,    // PageViewer(60)
    kMenuByScore = 10,  // PageViewer(61)
};

struct MenuEntry {
    ShortString<kCaptionChars> caption;
    uint8_t kind = 0;
    uint8_t argument = 0;
};
struct Menu {
    std::array<MenuEntry, kMenuEntries + 1> entries{};  // 1..16
    uint8_t count = 0;
};
// The menu system's state; the defaults are the state at program start.
struct MenuState {
    std::array<Menu, kMenuCount + 1> MenuTable{};  // menus 1..23 (entry 0 unused)
    uint8_t currentMenu = 1;
    std::array<uint8_t, 6> backStack{};  // 1..5
    uint8_t depth = 0;
    uint8_t selectedHotspot = 0;
    uint8_t openedEntry = 0;  // the entry of the current menu chosen last (DispatchEntry)
};
extern MenuState menus;

// 5 x 5, 0 transparent: the small lit ball beside the selected entry.
extern const std::array<uint8_t, 25> EntryMarker;

void ResetMenus();  // the defaults: every entry cleared, every count 0
void InitMenus();   // ResetMenus, then the fixed menus 1, 2, 3, 6, 7, 8
// Appends an entry to menu `menu` (its count + 1); a full menu is a fatal error.
void AppendMenuEntry(uint8_t menu, std::string_view caption, uint8_t kind, uint8_t argument);

// The five lines of the statistics panel under group g's release list (g 1..14), with
// their colour codes.
std::array<std::string, 5> StatisticsLines(uint8_t g);

// Returns when the reader quits the main menu. With `openEntry` the loop first chooses
// that entry of the current menu, as the reader would (a page opened by a link), its page
// at the screen that holds `firstLine`.
void MenuLoop(uint8_t openEntry = 0, int firstLine = 1);
void DrawMenu();
// Keyboard selection over the menu's hotspots; returns the entry chosen (Enter) or 0.
// `mode`: kSelectByKey moves the selection by `key`; kSelectFirst selects the first
// selectable entry; any other value selects that hotspot.
constexpr uint8_t kSelectByKey = 0;
constexpr uint8_t kSelectFirst = 1;
uint8_t MenuSelect(KeyCode key, uint8_t mode);
void MoveHighlight(uint8_t oldHotspot, uint8_t newHotspot, uint8_t mode);
void DispatchEntry(uint8_t entry, int firstLine = 1);
// Whether the current menu is a group's release list that shows the statistics panel.
bool StatisticsShown();
