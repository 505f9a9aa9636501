// The menu and options screens told in words.
#include "shell/screen_text.h"

#include <array>

#include "input/mouse.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "shell/menu.h"
#include "shell/open_page.h"
#include "shell/options.h"
#include "sound/sound_driver.h"
#include "text/text.h"

namespace {

void AddLine(std::string& text, std::string_view line) {
    text += WithoutCodes(line);
    text += '\n';
}

// The menu's title: the caption of the entry that opened it.
std::string MenuTitle() {
    // The back stack counts from 1, so its top, the menu above this one, is at depth itself. A
    // menu that no entry there opens is called "Menu".
    if (menus.depth == 0) return "Main menu";
    const Menu& parent = menus.MenuTable[menus.backStack[menus.depth]];
    for (uint8_t e = 1; e <= parent.count; ++e)
        if (parent.entries[e].kind == kMenuOpen && parent.entries[e].argument == menus.currentMenu)
            return WithoutCodes(parent.entries[e].caption.view());
    return "Menu";
}

// The place (1..) of entry `e` among the entries of `menu` that can be chosen (DrawMenu
// gives every entry but a text line a hotspot).
uint8_t ChoosablePlace(const Menu& menu, uint8_t e) {
    uint8_t n = 0;
    for (uint8_t i = 1; i <= e && i <= menu.count; ++i)
        if (menu.entries[i].kind != kMenuText) ++n;
    return n;
}

// For a screen no link opens: the nearest menu on the way to it that has a link, and the
// entries chosen from there down (ScreenPlace::from, path). `chosen`: the entry of the
// current menu the screen was opened through, or 0 for the current menu itself.
void PlaceOnTheWay(pc::ScreenPlace& place, uint8_t chosen) {
    std::array<uint8_t, 6> up{};  // the entries chosen, from the screen upwards
    size_t n = 0;
    if (chosen != 0) up[n++] = ChoosablePlace(menus.MenuTable[menus.currentMenu], chosen);
    uint8_t menu = menus.currentMenu;
    int depth = menus.depth;
    while (MenuLink(menu).empty()) {
        if (depth == 0 || n == up.size()) return;
        const uint8_t parent = menus.backStack[static_cast<size_t>(depth)];
        const Menu& p = menus.MenuTable[parent];
        uint8_t e = 1;
        while (e <= p.count && !(p.entries[e].kind == kMenuOpen && p.entries[e].argument == menu)) ++e;
        if (e > p.count) return;
        up[n++] = ChoosablePlace(p, e);
        menu = parent;
        --depth;
    }
    place.from = MenuLink(menu);
    place.steps = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) place.path[i] = up[n - 1 - i];
}

}  // namespace

void DescribeMenu() {
    const Menu& menu = menus.MenuTable[menus.currentMenu];
    const uint8_t selected =
        menus.selectedHotspot != 0 ? pointer.HotspotTable[menus.selectedHotspot].entry : uint8_t{0};
    std::string text;
    AddLine(text, MenuTitle());
    // The entries that can be chosen are those a hotspot selects, in the menu's order.
    pc::ScreenPlace place;
    place.kind = pc::kMenuScreen;
    for (int h = 1; h <= pointer.hotspotCount; ++h) {
        const uint8_t e = pointer.HotspotTable[static_cast<size_t>(h)].entry;
        if (e == 0 || e > menu.count || e >= 32) continue;
        place.choosable |= uint32_t{1} << e;  // line e of the text: the title is line 0
    }
    for (uint8_t e = 1; e <= menu.count; ++e) {
        std::string line = WithoutCodes(menu.entries[e].caption.view());
        if (e == selected) line += " (selected)";
        AddLine(text, line);
        if (e < 32 && (place.choosable >> e & 1) != 0) {
            ++place.of;
            if (e == selected) place.at = place.of;
        }
    }
    if (StatisticsShown()) {
        const int g = menus.currentMenu - (kFirstReleaseList - 1);  // the group of list 9..22
        for (const std::string& line : StatisticsLines(static_cast<uint8_t>(g))) AddLine(text, line);
    }
    AddLine(text, menus.depth == 0 ? "[Quit]" : "[Back]");
    const std::string link = MenuLink(menus.currentMenu);
    if (link.empty()) PlaceOnTheWay(place, 0);
    pc::DescribeScreen(link, text, place);
}

void TellSettings() {
    std::string words = mouseEnabled ? "/M" : "/N";
    words += settings.soundOn ? " sound=on" : " sound=off";
    if (settings.soundOn && soundDriver.soundPort != 0) words += " volume=" + IntToStr(soundDriver.masterVolume.load());
    words += settings.ballsOn ? " balls=on" : " balls=off";
    words += settings.sortType == 2 ? " sort=type" : " sort=group";
    pc::DescribeSettings(words);
}

void DescribeOptions() {
    TellSettings();
    std::string text;
    AddLine(text, "Options");
    for (const std::string& line : OptionsStatusLines()) AddLine(text, line);
    AddLine(text, "Music volume : " + IntToStr(soundDriver.masterVolume.load() * 100 / 255) + "%");
    for (std::string_view label : OptionsButtonLabels()) {
        std::string button = "[";
        button += label;
        button += ']';
        AddLine(text, button);
    }
    pc::ScreenPlace place;
    PlaceOnTheWay(place, menus.openedEntry);
    pc::DescribeScreen("", text, place);
}

void DescribeLines(std::string_view lines) { pc::DescribeScreen("", lines); }

void DescribeOpenedScreen(std::string_view lines) {
    pc::ScreenPlace place;
    PlaceOnTheWay(place, menus.openedEntry);
    pc::DescribeScreen("", lines, place);
}
