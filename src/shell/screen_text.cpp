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
    if (menus.depth == 0) return "Main menu";
    const Menu& parent = menus.MenuTable[menus.backStack[menus.depth]];
    for (uint8_t e = 1; e <= parent.count; ++e)
        if (parent.entries[e].kind == kMenuOpen && parent.entries[e].argument == menus.currentMenu)
            return WithoutCodes(parent.entries[e].caption.view());
    return "Menu";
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
    pc::DescribeScreen(MenuLink(menus.currentMenu), text, place);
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
    pc::DescribeScreen("", text);
}

void DescribeLines(std::string_view lines) { pc::DescribeScreen("", lines); }
