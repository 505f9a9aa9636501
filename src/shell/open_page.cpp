// Opening the issue where its command line says: the prompt's answer and one page link.
// A link is found in the menus the reader can reach from the main menu, so a page opens
// through the same entry, and Escape goes back the same way, as when it is chosen there.
#include "shell/open_page.h"

#include <algorithm>
#include <array>
#include <vector>

#include "content/page_links.h"
#include "content/page_viewer.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "shell/menu.h"
#include "shell/release_lists.h"

namespace {

struct NamedMenu {
    std::string_view name;
    uint8_t menu;
};
// The menus a link names. The game types' list (menu 8) is none of them: it opens only
// once the options have sorted the releases by type.
constexpr std::array<NamedMenu, 5> kNamedMenus{{
    {"main", kMainMenu},
    {"groups", kGroupsMenu},
    {"notes", kAuthorsNotesMenu},
    {"adverts", kAdvertsMenu},
    {"scoring", kGroupScoringMenu},
}};
constexpr std::string_view kMenuWord = "menu=";

const NamedMenu* FindNamedMenu(std::string_view name) {
    for (const NamedMenu& m : kNamedMenus)
        if (m.name == name) return &m;
    return nullptr;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// What a link asks for: a menu itself, or the entry that opens a page.
struct Wanted {
    uint8_t menu = 0;  // the menu itself (0: an entry)
    PageLinkTarget page;
    bool Matches(const MenuEntry& e) const {
        if (!page.review.empty())
            return e.kind == kMenuPage && e.argument <= kLastReviewPage &&
                   ReviewNameMatches(e.caption.view(), page.review);
        if (page.page == kRankingsBySizePage) return e.kind == kMenuBySize;
        if (page.page == kRankingsByScorePage) return e.kind == kMenuByScore;
        return e.kind == kMenuPage && e.argument == page.page;
    }
};

// Searches `menu` and the menus below it (depth levels under the main menu) as the
// reader goes down them; on a find, the menus stand where the reader would be.
bool Search(uint8_t menu, uint8_t depth, std::array<uint8_t, 6>& stack, const Wanted& wanted, uint8_t& entry) {
    const Menu& m = menus.MenuTable[menu];
    auto arrive = [&](uint8_t e) {
        menus.currentMenu = menu;
        menus.depth = depth;
        menus.backStack = stack;
        entry = e;
        return true;
    };
    if (wanted.menu != 0 && wanted.menu == menu) return arrive(0);
    if (wanted.menu == 0)
        for (uint8_t e = 1; e <= m.count; ++e)
            if (wanted.Matches(m.entries[e])) return arrive(e);
    if (depth + 1 >= static_cast<int>(stack.size())) return false;
    for (uint8_t e = 1; e <= m.count; ++e) {
        const MenuEntry& next = m.entries[e];
        if (next.kind != kMenuOpen || next.argument < 1 || next.argument > kMenuCount) continue;
        stack[depth + 1] = menu;
        if (Search(next.argument, static_cast<uint8_t>(depth + 1), stack, wanted, entry)) return true;
    }
    return false;
}

// Reads one link into what it asks for; false, with `why`, for a word of no link's form.
bool ReadLink(std::string_view link, Wanted& wanted, std::string& why) {
    if (link.starts_with(kMenuWord)) {
        const NamedMenu* m = FindNamedMenu(link.substr(kMenuWord.size()));
        if (!m) {
            why = "the menus are main, groups, notes, adverts and scoring";
            return false;
        }
        wanted.menu = m->menu;
        return true;
    }
    switch (ReadPageLink(link, wanted.page, why)) {
        case kPageLink:
            return true;
        case kMalformedPageLink:
            return false;
        case kNoPageLink:
            break;
    }
    why = "a page is review=NAME, article=N, rankings, rankings-cumulative or menu=NAME";
    return false;
}

}  // namespace

bool PageLinkWellFormed(std::string_view link, std::string& why) {
    Wanted wanted;
    return ReadLink(link, wanted, why);
}

bool PlaceMenusAt(std::string_view link, OpenRequest& request, std::string& why) {
    Wanted wanted;
    if (!ReadLink(link, wanted, why)) return false;
    std::array<uint8_t, 6> stack{};
    uint8_t entry = 0;
    if (!Search(kMainMenu, 0, stack, wanted, entry)) {
        why = wanted.page.review.empty() ? "no menu of the issue opens it" : "the issue has no review of that name";
        return false;
    }
    request.openEntry = entry;
    request.firstLine = wanted.page.line;
    return true;
}

namespace {

// A setting's word ("sound=off"): applied, or `why` it cannot be. False for a word of
// no setting's name.
bool ReadSetting(std::string_view word, OpenRequest& request, bool& sorted, std::string& why) {
    const size_t equals = word.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = word.substr(0, equals), value = word.substr(equals + 1);
    const auto onOff = [&](bool& setting) {
        if (value == "on" || value == "off")
            setting = value == "on";
        else
            why = std::string(name) + " is on or off";
    };
    if (name == "sound") {
        onOff(settings.soundOn);
    } else if (name == "balls") {
        onOff(settings.ballsOn);
    } else if (name == "sort") {
        if (value == "group" || value == "type") {
            const uint8_t sortType = value == "group" ? 1 : 2;
            sorted = sorted || sortType != settings.sortType;
            settings.sortType = sortType;
        } else {
            why = "sort is group or type";
        }
    } else if (name == "volume") {
        int volume = 0;
        bool digits = !value.empty() && value.size() <= 3;
        for (char c : value) {
            digits = digits && c >= '0' && c <= '9';
            volume = volume * 10 + (c - '0');
        }
        if (digits && volume <= 255)
            request.volume = static_cast<uint16_t>(volume);
        else
            why = "volume is 0 to 255";
    } else {
        return false;
    }
    return true;
}

}  // namespace

OpenRequest ReadCommandLine() {
    OpenRequest request;
    std::string link;
    int links = 0;
    bool sorted = false;
    for (std::string_view word : Words(pc::CommandLine())) {
        std::string why;
        if (word == "/M" || word == "/m" || word == "/N" || word == "/n") {
            request.answer = word[1] == 'M' || word[1] == 'm' ? 'M' : 'N';
        } else if (ReadSetting(word, request, sorted, why)) {
            if (!why.empty()) pc::WriteErrorLine("cannot read \"" + std::string(word) + "\": " + why);
        } else {
            if (links++ > 0) link += ' ';
            link += word;
        }
    }
    if (sorted) BuildReleaseLists(settings.sortType);
    if (links == 0) return request;
    request.given = true;
    std::string why;
    if (links > 1) {
        why = "a link opens one page";
    } else if (PlaceMenusAt(link, request, why)) {
        return request;
    }
    menus.currentMenu = kMainMenu;
    menus.depth = 0;
    request.openEntry = 0;
    pc::WriteErrorLine("cannot open \"" + link + "\": " + why + "; the main menu is open instead");
    return request;
}

std::string MenuLink(uint8_t menu) {
    for (const NamedMenu& m : kNamedMenus)
        if (m.menu == menu) return std::string(kMenuWord) + std::string(m.name);
    return {};
}
