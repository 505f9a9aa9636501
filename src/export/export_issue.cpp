// The export program: the magazine's own builders run once for every page, and what they
// put in PageLines, the menus and GroupStats becomes the site, the text twins and the
// book. The music plays first, as its render is the audio output from its start.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "display/palette.h"
#include "export/export.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "resources/resources.h"
#include "shell/menu.h"
#include "shell/picture_screens.h"
#include "shell/release_lists.h"
#include "shell/shell.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "text/text.h"

namespace {

constexpr const char* kMagazinePage = "corvanta.html";  // the browser build, beside index.html
constexpr uint32_t kLongestSongMs = 15 * 60 * 1000;     // a song that jumps back never ends

std::string Number(int n) { return std::to_string(n); }

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == ':')) s.pop_back();
    return s;
}
std::string TrimLeft(std::string s) { return s.erase(0, std::min(s.find_first_not_of(' '), s.size())); }

std::string_view Line(int n) { return viewer.PageLines[static_cast<size_t>(n)].view(); }

// A caption without its leading font code.
std::string CaptionText(std::string_view caption) { return PlainLine(caption); }

// The bytes of a data file in the current directory.
std::string ReadDataFile(const char* name) {
    pc::RecordFile file = pc::OpenRecordFile(name, 1);
    const int32_t size = pc::FileSizeInRecords(file);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int32_t at = 0; at < size;) {
        const auto count = static_cast<uint16_t>(std::min<int32_t>(size - at, 32768));
        pc::ReadRecords(file, bytes.data() + at, count);
        at += count;
    }
    pc::CloseFile(file);
    return bytes;
}

void ExportText(const std::string& name, const std::string& cp437) { pc::ExportFile(name, pc::Utf8Text(cp437)); }

// ----- colours

// DAC entry as a CSS colour, as the VGA shows its 6-bit levels.
std::string Colour(uint8_t entry) {
    pc::PortOut(kDacReadIndexPort, entry);
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int k = 0; k < 3; ++k) {
        const uint8_t v = pc::PortIn(kDacDataPort);
        const auto level = static_cast<uint8_t>((v << 2) | (v >> 4));
        out += digits[level >> 4];
        out += digits[level & 15];
    }
    return out;
}

// The style sheet, with the magazine's menu colours as SetUpUiPalette leaves them: text
// colour c in its brightest row on the dark page and its darkest on the grey panels, the
// panel's face and bevel greys, and the ten reds of the rating bars.
std::string StyleSheet() {
    std::string vars = ":root {\n";
    for (int c = 1; c <= 6; ++c) {
        vars += "  --c" + Number(c) + ": " + Colour(static_cast<uint8_t>(5 * (c - 1) + 1)) + ";\n";
        vars += "  --c" + Number(c) + "-dark: " + Colour(static_cast<uint8_t>(5 * (c - 1) + 5)) + ";\n";
    }
    for (int e = 21; e <= 30; ++e) vars += "  --bar" + Number(e) + ": " + Colour(static_cast<uint8_t>(e)) + ";\n";
    vars += "  --face: " + Colour(33) + ";\n  --light: " + Colour(32) + ";\n  --shade: " + Colour(34) + ";\n}\n";
    // The bar's columns 1..69 step from colour 30 to 21 every seven columns, the first
    // step six wide; a rating r fills columns 1..7r - 1.
    std::string gradient = "linear-gradient(to right";
    for (int k = 0; k < 10; ++k) {
        const double from = k == 0 ? 0.0 : (7.0 * k - 1) / 69.0 * 100.0;
        const double to = (7.0 * (k + 1) - 1) / 69.0 * 100.0;
        gradient += ", var(--bar" + Number(30 - k) + ") " + std::to_string(from).substr(0, 6) + "% " +
                    std::to_string(std::min(to, 100.0)).substr(0, 6) + "%";
    }
    gradient += ")";
    std::string bars;
    for (int r = 0; r <= 10; ++r) {
        const double filled = r == 0 ? 0.0 : (7.0 * r - 1) / 69.0 * 100.0;
        bars += ".r" + Number(r) + "::after { width: " + std::to_string(100.0 - filled).substr(0, 6) + "%; }\n";
    }
    return vars + R"(html { background: #08080c; color: #e4e4e4; }
body { margin: 0 auto; max-width: 62rem; padding: 0 1rem 2rem; font-family: "DejaVu Sans", Verdana, sans-serif; line-height: 1.5; }
a { color: #9fd8ff; }
a:focus-visible { outline: 3px solid #ffd75f; outline-offset: 2px; }
.masthead { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: baseline; border-bottom: 2px solid var(--bar21); margin-bottom: 0.5rem; }
.masthead p { margin: 0.6rem 0; }
.masthead .issue a { font-weight: bold; font-size: 1.2rem; text-decoration: none; color: #ffffff; text-transform: uppercase; letter-spacing: 0.1em; }
.trail ol { list-style: none; padding: 0; margin: 0.5rem 0; font-size: 0.9rem; }
.trail li { display: inline; }
.trail li + li::before { content: " / "; color: #a0a0a0; }
h1 { font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; letter-spacing: 0.05em; color: var(--c1); }
h2, h3 { font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; }
.screen { background: #000030; border: 4px solid #000060; padding: 1rem 1.25rem; overflow-x: auto; font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; line-height: 1.45; text-transform: uppercase; }
.screen p { margin: 0 0 1.45em; }
.screen .ln { display: block; white-space: pre-wrap; }
.screen dl { margin: 0 0 1.45em; }
.screen dt { float: left; clear: left; white-space: pre-wrap; }
.screen dd { margin: 0; white-space: pre-wrap; min-height: 1.45em; }
.screen dd:first-of-type { margin-bottom: 1.45em; }
.screen dd + dd { clear: left; }
.c0, .c7, .c8, .c9 { color: var(--c4); }
.c1 { color: var(--c1); } .c2 { color: var(--c2); } .c3 { color: var(--c3); }
.c4 { color: var(--c4); } .c5 { color: var(--c5); } .c6 { color: var(--c5); }
.f2 { font-weight: bold; letter-spacing: 0.08em; color: #dcdcdc; }
.ratings { margin: 1rem 0; padding: 0.75rem 1.25rem; background: #000030; border: 4px solid #000060; }
.ratings h2 { margin: 0 0 0.5rem; font-size: 1rem; color: var(--c5); }
.ratings ul { list-style: none; margin: 0; padding: 0; display: grid; grid-template-columns: repeat(auto-fit, minmax(20rem, 1fr)); gap: 0.4rem 2rem; }
.ratings li { display: flex; align-items: center; gap: 0.75rem; font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; }
.ratings .name { width: 8.5rem; color: var(--c5); }
.bar { position: relative; display: inline-block; width: 213px; height: 12px; border: 3px solid var(--bar21); background: )" +
           gradient + R"(; }
.bar::after { content: ""; position: absolute; top: 0; right: 0; bottom: 0; background: #000000; }
)" + bars + R"(.score { font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; margin: 0.75rem 0 0; }
.score strong { color: var(--c1); font-size: 1.3rem; }
.panel { background: var(--face); color: #000000; border: 3px solid; border-color: var(--light) var(--shade) var(--shade) var(--light); padding: 0.5rem 1rem; font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; }
.panel a { color: #000000; text-decoration: none; }
.panel a:hover, .panel a:focus-visible { text-decoration: underline; color: #004400; }
.panel ul, .panel ol { margin: 0; padding-left: 1.5rem; }
.panel .note { color: var(--c4-dark); list-style: none; margin-left: -1.5rem; }
.panel h3, .panel h4 { margin: 0.2rem 0 0.5rem; font-size: 1rem; letter-spacing: 0.08em; }
main > section.panel { margin: 1rem 0; }
.lists { display: grid; grid-template-columns: repeat(auto-fill, minmax(19rem, 1fr)); gap: 1rem; margin: 1rem 0; }
table.stats { margin-top: 0.75rem; border-collapse: collapse; width: 100%; font-size: 0.85rem; }
table.stats caption { text-align: left; color: var(--c4-dark); }
table.stats th { text-align: left; font-weight: normal; color: var(--c4-dark); padding-right: 1rem; }
table.stats td { text-align: right; color: var(--c3-dark); }
.front { display: flex; flex-wrap: wrap; gap: 1.5rem; align-items: flex-start; }
.front figure { margin: 0; }
img.pixels { image-rendering: pixelated; max-width: 100%; height: auto; border: 2px solid #303030; }
.mainmenu { min-width: 16rem; }
.mainmenu li { margin: 0.25rem 0; }
table.rank { border-collapse: collapse; margin: 1rem 0 2rem; font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; background: #000030; }
table.rank caption { text-align: left; color: var(--c1); font-size: 1.1rem; padding: 0.5rem 0; }
table.rank th, table.rank td { padding: 0.3rem 1rem; border-bottom: 1px solid #00006a; }
table.rank thead th { color: #ffffff; text-align: left; }
table.rank tbody th { color: var(--c4); text-align: left; font-weight: normal; }
table.rank td { color: var(--c1); text-align: right; }
table.rank tfoot th, table.rank tfoot td { border-top: 2px solid var(--c4); font-weight: bold; }
table.rank tfoot th { color: var(--c4); text-align: left; }
.links ul { padding-left: 1.25rem; }
audio { width: 100%; max-width: 30rem; }
footer { margin-top: 2rem; border-top: 1px solid #404040; font-size: 0.85rem; color: #b8b8b8; }
)";
}

// ----- the pages

// Lines from..to as paragraphs (runs of lines that are not empty), each line a span
// that carries its line number.
std::string LineBlocks(int from, int to, char& colour) {
    std::string out;
    bool open = false;
    for (int n = from; n <= to; ++n) {
        const std::string_view line = Line(n);
        const std::string markup = LineMarkup(line, colour);
        if (PlainLine(line).empty()) {
            if (open) out += "</p>\n";
            open = false;
            continue;
        }
        if (!open) out += "<p>";
        open = true;
        out += "<span class=\"ln\" data-n=\"" + Number(n) + "\">" + markup + "</span>";
    }
    if (open) out += "</p>\n";
    return out;
}

std::string PageText(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += PlainLine(Line(n)) + "\n";
    return text;
}

std::string RatingItem(std::string_view name, uint8_t rating) {
    const int shown = rating <= 10 ? rating : 0;
    return "<li><span class=\"name\">" + std::string(name) + "</span><span class=\"bar r" + Number(shown) +
           "\" aria-hidden=\"true\">&#160;</span><span>" + Number(rating) + " of 10</span></li>\n";
}

// The review of record r as the viewer shows it: the sixteen header lines, the text,
// the footer, the four bars and the score.
ExportPage ReviewPage(uint8_t r, const std::string& name) {
    LoadPage(r);
    const ReleaseRecord& rec = CurrentRelease;
    const int count = viewer.PageLineCount;
    ExportPage page;
    page.path = "reviews/" + name;
    page.title = std::string(rec.gameName.view());
    char colour = '4';
    std::string b = "<div class=\"screen review\">\n<dl>\n";
    for (int n = 1; n <= 16 && n <= count; ++n) {
        const std::string_view line = Line(n);
        if (line.empty()) continue;
        // The line's caption and value, both halves carrying its number; a line without
        // a caption (the second line of the notes) is a second value of the one above.
        const size_t split = line.find(
            "\xFA"
            "4");
        const std::string number = Number(n);
        if (split != std::string_view::npos)
            b += "<dt data-n=\"" + number + "\">" + LineMarkup(line.substr(0, split), colour) + "</dt>";
        b += "<dd data-n=\"" + number + "\">" +
             LineMarkup(line.substr(split == std::string_view::npos ? 0 : split), colour) + "</dd>\n";
    }
    b += "</dl>\n" + LineBlocks(17, count - 3, colour);
    b += "<p class=\"foot\">";
    for (int n = std::max(count - 1, 17); n <= count; ++n)
        b += "<span class=\"ln\" data-n=\"" + Number(n) + "\">" + LineMarkup(Line(n), colour) + "</span>";
    b += "</p>\n</div>\n";
    b += "<section class=\"ratings\" aria-labelledby=\"ratings\">\n<h2 id=\"ratings\">Ratings</h2>\n<ul>\n" +
         RatingItem("Playability", rec.playability) + RatingItem("Graphics", rec.graphics) +
         RatingItem("Originality", rec.originality) + RatingItem("Sound", rec.sound) + "</ul>\n" +
         "<p class=\"score\">Game score: <strong>" + RealToStr(GameScore(rec), 1) + "</strong></p>\n</section>\n";
    page.body = b;
    page.text = PageText(1, count);
    page.aside = "<aside class=\"links\" aria-label=\"This review elsewhere\">\n<ul>\n<li><a href=\"../" +
                 std::string(kMagazinePage) + "#review=" + name +
                 "\">Read it in the magazine</a></li>\n<li><a href=\"" + name +
                 ".rev\">The review as the magazine saves it</a> (" + name +
                 ".rev: code page 437, CR LF line ends)</li>\n<li><a href=\"" + name +
                 ".txt\">The review as plain text</a></li>\n</ul>\n</aside>\n";
    return page;
}

ExportPage ArticlePage(uint8_t number, std::string_view caption, const std::string& path) {
    LoadPage(number);
    ExportPage page;
    page.path = path;
    page.title = std::string(caption);
    char colour = '4';  // an article shows in the colour the menu's button label left
    page.body = "<div class=\"screen article\">\n" + LineBlocks(1, viewer.PageLineCount, colour) + "</div>\n";
    for (int n = 1; n <= viewer.PageLineCount; ++n)
        page.text += PlainLine(Line(n)) + (n < viewer.PageLineCount ? "\n" : "");
    return page;
}

// One table of a ranking page from its title line: a row per group, the rule and the
// total as the builder wrote them.
std::string RankingTable(int first, std::string_view figureName) {
    std::string t = "<table class=\"rank\">\n<caption>" + Escaped(PlainLine(Line(first))) +
                    "</caption>\n<thead><tr><th scope=\"col\">Group</th><th scope=\"col\">" + std::string(figureName) +
                    "</th></tr></thead>\n<tbody>\n";
    for (int n = first + 2; n <= first + 1 + IssueGroupCount; ++n) {
        const std::string_view line = Line(n);
        const size_t split = line.find(
            ": \xFA"
            "1");
        const std::string group = TrimRight(PlainLine(line.substr(0, split)));
        const std::string figure = split == std::string_view::npos ? "" : TrimLeft(PlainLine(line.substr(split + 4)));
        t += "<tr><th scope=\"row\">" + Escaped(group) + "</th><td>" + Escaped(figure) + "</td></tr>\n";
    }
    t += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th><td>" + Escaped(TrimLeft(PlainLine(Line(first + 17)))) +
         "</td></tr></tfoot>\n</table>\n";
    return t;
}

ExportPage RankingPage(uint8_t number, std::string_view caption, const std::string& path, std::string_view figure) {
    LoadPage(number);
    ExportPage page;
    page.path = path;
    page.title = std::string(caption);
    page.body = RankingTable(1, figure) + RankingTable(27, figure);
    page.text = PageText(1, viewer.PageLineCount);
    return page;
}

std::string BoardName(std::string_view caption) {
    const size_t bracket = caption.find(" [");
    return std::string(caption.substr(0, bracket));
}

ExportPage AdvertPage(uint8_t n) {
    ExportPage page;
    page.path = "adverts/advert-" + Number(n);
    page.title = BoardName(AdvertCaptions[n]);
    page.body = "<figure>\n<img class=\"pixels\" src=\"../pictures/advert-" + Number(n) +
                ".png\" width=\"960\" height=\"600\" alt=\"" + Escaped(AdvertShows[n]) + "\" />\n<figcaption>" +
                Escaped(AdvertCaptions[n]) + "</figcaption>\n</figure>\n";
    page.text = std::string(AdvertCaptions[n]) + "\n\n" + std::string(AdvertShows[n]) + "\n";
    return page;
}

// ----- the index: the menu tree

struct ReleaseLists {
    MenuState menus;  // the list menu and the release lists 9..23 of one sort order
    uint8_t sortType;
};

std::string Slug(std::string_view caption) {
    std::string slug;
    for (char c : PlainLine(caption)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += c;
        } else if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

std::string ListId(const ReleaseLists& lists, int entry) {
    return (lists.sortType == 1 ? "group-" : "type-") + Number(entry);
}

// The release list of entry k of the list menu: its header, its releases as links, its
// notice lines, and for a group its statistics panel as a table.
std::string ReleaseListMarkup(const ReleaseLists& lists, int k, const std::vector<std::string>& reviewNames,
                              std::string& text) {
    const uint8_t listMenu = ListMenuOf(lists.sortType);
    const MenuEntry& opener = lists.menus.MenuTable[listMenu].entries[static_cast<size_t>(k)];
    const Menu& list = lists.menus.MenuTable[opener.argument];
    std::string heading = CaptionText(opener.caption.view());
    size_t first = 1;
    if (list.count >= 1 && list.entries[1].kind == kMenuText && !list.entries[1].caption.empty()) {
        heading = CaptionText(list.entries[1].caption.view());
        first = 3;  // the header and its empty line
    }
    std::string m =
        "<section class=\"panel\" id=\"" + ListId(lists, k) + "\">\n<h4>" + Escaped(heading) + "</h4>\n<ul>\n";
    text += "      " + heading + "\n";
    for (size_t e = first; e <= list.count; ++e) {
        const MenuEntry& entry = list.entries[e];
        const std::string caption = CaptionText(entry.caption.view());
        if (entry.kind == kMenuPage) {
            m += "<li><a href=\"reviews/" + reviewNames[entry.argument] + ".html\">" + Escaped(caption) + "</a></li>\n";
        } else if (!caption.empty()) {
            m += "<li class=\"note\">" + Escaped(caption) + "</li>\n";
        }
        if (!caption.empty()) text += "        " + caption + "\n";
    }
    m += "</ul>\n";
    // A list with nothing in it (an "Other" no release falls under) shows its heading alone.
    const std::string emptyList = "<ul>\n</ul>\n";
    if (m.size() >= emptyList.size() && m.compare(m.size() - emptyList.size(), emptyList.size(), emptyList) == 0)
        m.resize(m.size() - emptyList.size());
    if (lists.sortType == 1 && opener.argument >= kFirstReleaseList && opener.argument < kOtherGroupList) {
        const auto g = static_cast<uint8_t>(opener.argument - (kFirstReleaseList - 1));
        m += "<table class=\"stats\">\n<caption>Statistics</caption>\n";
        for (const std::string& line : StatisticsLines(g)) {
            const size_t split = line.find(
                "\xFA"
                "3");
            const std::string label = TrimRight(PlainLine(line.substr(0, split)));
            const std::string value = PlainLine(line.substr(split));
            m += "<tr><th scope=\"row\">" + Escaped(label) + "</th><td>" + Escaped(value) + "</td></tr>\n";
            text += "          " + label + ": " + value + "\n";
        }
        m += "</table>\n";
    }
    return m + "</section>\n";
}

}  // namespace

void InitialiseExport() { InitialiseProgram(); }

void ExportIssue() {
    settings.soundOn = false;  // no jingle when a review is saved

    // The music first: its render is the audio output from the module's start to its end.
    pc::ExportFile("music/keb.snd", ReadDataFile("keb.snd"));
    pc::BeginExportAudio("music/keb.wav");
    soundDriver.soundPort = DetectSoundBlaster();
    if (soundDriver.soundPort != 0) {
        soundDriver.masterVolume = 255;
        if (StartModule("keb.snd", soundDriver.soundPort, 4700) != 0) pc::RunError(pc::kFileNotFound);
        const uint16_t length = player.songLength.load();
        for (uint32_t ms = 0; player.orderPosition.load() <= length && ms < kLongestSongMs; ms += 10) pc::Delay(10);
        StopModule();
    }
    pc::EndExportAudio();

    // The pictures, drawn by the magazine's own picture screens.
    SetVideoMode(0x13);
    std::vector<ExportPicture> pictures;
    DrawTitlePicture();
    pictures.push_back({"pictures/title.png", pc::ScreenPicture()});
    for (uint8_t n = 1; n <= kAdvertCount; ++n) {
        BlackOutAllColours();
        std::memset(pc::VideoMemory(), 0, pc::kScreenBytes);
        DrawAdvertPicture(n);
        pictures.push_back({"pictures/advert-" + Number(n) + ".png", pc::ScreenPicture()});
    }
    SetUpUiPalette();
    const std::string css = StyleSheet();

    // Both sort orders of the release lists; the group order last, as at start-up.
    BuildReleaseLists(2);
    const ReleaseLists byType{menus, 2};
    BuildReleaseLists(1);
    const ReleaseLists byGroup{menus, 1};

    // The reviews in the order of the group lists, each saved as ExtractReview saves it;
    // the table of contents lists them under their groups.
    std::vector<ContentsEntry> contents{{1, "Reviews", ""}};
    std::vector<ExportPage> reviewPages;
    std::vector<std::string> reviewNames(kMaxReleaseRecords + 1);
    const Menu& groups = byGroup.menus.MenuTable[kGroupsMenu];
    for (int k = 1; k <= groups.count; ++k) {
        const MenuEntry& opener = groups.entries[static_cast<size_t>(k)];
        const Menu& list = byGroup.menus.MenuTable[opener.argument];
        const bool header = list.entries[1].kind == kMenuText && !list.entries[1].caption.empty();
        const std::string listName = CaptionText(header ? list.entries[1].caption.view() : opener.caption.view());
        bool heading = false;  // a group without releases has nothing to read
        for (int e = 1; e <= list.count; ++e) {
            const MenuEntry& entry = list.entries[static_cast<size_t>(e)];
            if (entry.kind != kMenuPage) continue;
            ReadReleaseRecord(entry.argument);
            const std::string file = ReviewFileName(CurrentRelease.gameName.view());
            const std::string name = file.substr(0, file.size() - 4);
            reviewNames[entry.argument] = name;
            ExportPage page = ReviewPage(entry.argument, name);
            ExtractReview();
            pc::ExportFile(page.path + ".rev", ReadDataFile(file.c_str()));
            pc::DeleteFile(file.c_str());
            page.parent = "index#" + ListId(byGroup, k);
            page.listLabel = listName;
            if (!heading) contents.push_back({2, CaptionText(opener.caption.view()), ""});
            heading = true;
            contents.push_back({3, page.title, page.path});
            reviewPages.push_back(std::move(page));
        }
    }

    // Each review leads on to the ones beside it in the lists.
    for (size_t i = 0; i < reviewPages.size(); ++i) {
        std::string around;
        if (i > 0)
            around += "<li>Previous review: <a href=\"" + Href(reviewPages[i].path, reviewPages[i - 1].path, ".html") +
                      "\">" + Escaped(reviewPages[i - 1].title) + "</a></li>\n";
        if (i + 1 < reviewPages.size())
            around += "<li>Next review: <a href=\"" + Href(reviewPages[i].path, reviewPages[i + 1].path, ".html") +
                      "\">" + Escaped(reviewPages[i + 1].title) + "</a></li>\n";
        reviewPages[i].aside.insert(reviewPages[i].aside.find("<ul>\n") + 5, around);
    }

    // Every page in menu order, the index first (made last).
    std::vector<ExportPage> pages(1);
    pages.insert(pages.end(), reviewPages.begin(), reviewPages.end());
    const auto addPage = [&](ExportPage page, int level, const std::string& list, const std::string& label) {
        page.parent = "index#" + list;
        page.listLabel = label;
        contents.push_back({level, page.title, page.path});
        pages.push_back(std::move(page));
    };
    std::string menuText;
    const Menu& main = byGroup.menus.MenuTable[kMainMenu];
    const Menu& adverts = byGroup.menus.MenuTable[kAdvertsMenu];
    const Menu& notes = byGroup.menus.MenuTable[kAuthorsNotesMenu];
    const Menu& scoring = byGroup.menus.MenuTable[kGroupScoringMenu];
    auto menuItems = [&](const Menu& menu, const std::string& heading, const std::string& list) {
        contents.push_back({1, heading, ""});
        std::string items;
        for (int e = 1; e <= menu.count; ++e) {
            const MenuEntry& entry = menu.entries[static_cast<size_t>(e)];
            const std::string caption = CaptionText(entry.caption.view());
            ExportPage page;
            if (entry.kind == kMenuPicture) {
                page = AdvertPage(entry.argument);
            } else if (entry.kind == kMenuPage) {
                page = ArticlePage(entry.argument, caption, "articles/" + Slug(caption));
            } else if (entry.kind == kMenuBySize) {
                page = RankingPage(kRankingsBySizePage, caption, "rankings/by-size", "Meggage (bytes)");
            } else if (entry.kind == kMenuByScore) {
                page = RankingPage(kRankingsByScorePage, caption, "rankings/by-score", "Score");
            } else {
                continue;
            }
            items += "<li><a href=\"" + page.path + ".html\">" + Escaped(caption) + "</a></li>\n";
            menuText += "    " + caption + "\n";
            addPage(std::move(page), 2, list, heading);
        }
        return items;
    };

    // The index: the main menu's entries, each with the menus below it.
    std::string index =
        "<div class=\"front\">\n<figure>\n<img class=\"pixels\" src=\"pictures/title.png\" width=\"640\" "
        "height=\"400\" alt=\"" +
        Escaped(issueWords.titlePictureShows) +
        "\" />\n</figure>\n"
        "<nav class=\"panel mainmenu\" aria-labelledby=\"main-menu\">\n<h2 id=\"main-menu\">Main menu</h2>\n<ul>\n";
    const char* const ids[] = {"", "reviews", "adverts", "notes", "scoring", "options"};
    for (int e = 1; e <= main.count && e <= 5; ++e)
        index += "<li><a href=\"#" + std::string(ids[e]) + "\">" +
                 Escaped(CaptionText(main.entries[static_cast<size_t>(e)].caption.view())) + "</a></li>\n";
    index += "</ul>\n</nav>\n</div>\n";
    std::string text = std::string(issueWords.title) + "\n" + std::string(issueWords.date) + "\n\nMain menu\n";

    // Reviews: by group with each group's statistics, and by game type.
    index += "<section id=\"reviews\" aria-labelledby=\"reviews-h\">\n<h2 id=\"reviews-h\">" +
             Escaped(CaptionText(main.entries[1].caption.view())) + "</h2>\n";
    text += "  " + CaptionText(main.entries[1].caption.view()) + "\n";
    for (const ReleaseLists* lists : {&byGroup, &byType}) {
        const Menu& listMenu = lists->menus.MenuTable[ListMenuOf(lists->sortType)];
        const std::string heading = lists->sortType == 1 ? "By group" : "By game type";
        index += "<section aria-labelledby=\"" + std::string(lists->sortType == 1 ? "by-group" : "by-type") +
                 "\">\n<h3 id=\"" + (lists->sortType == 1 ? "by-group" : "by-type") + "\">" + heading +
                 "</h3>\n<div class=\"lists\">\n";
        text += "    " + heading + "\n";
        for (int k = 1; k <= listMenu.count; ++k) index += ReleaseListMarkup(*lists, k, reviewNames, text);
        index += "</div>\n</section>\n";
    }
    index += "</section>\n";

    const struct {
        const Menu& menu;
        const char* id;
        int entry;
    } submenus[] = {{adverts, "adverts", 2}, {notes, "notes", 3}, {scoring, "scoring", 4}};
    for (const auto& s : submenus) {
        const std::string caption = CaptionText(main.entries[static_cast<size_t>(s.entry)].caption.view());
        text += "  " + caption + "\n";
        menuText.clear();
        const std::string items = menuItems(s.menu, caption, s.id);
        text += menuText;
        index += "<section id=\"" + std::string(s.id) + "\" class=\"panel\" aria-labelledby=\"" + s.id +
                 "-h\">\n<h2 id=\"" + s.id + "-h\">" + Escaped(caption) + "</h2>\n<ul>\n" + items +
                 "</ul>\n</section>\n";
    }
    const std::string options = CaptionText(main.entries[5].caption.view());
    const std::string sentence =
        "In the magazine the options screen switches the sound on and off (S), lists the releases by group or by game "
        "type (T), switches the bouncing balls on and off (K) and sets the music volume (+ and -); the settings "
        "last for the run, and this edition lists the releases both ways.";
    index += "<section id=\"options\" aria-labelledby=\"options-h\">\n<h2 id=\"options-h\">" + Escaped(options) +
             "</h2>\n<p>" + Escaped(sentence) + "</p>\n</section>\n";
    text += "  " + options + "\n    " + sentence + "\n";

    ExportPage& front = pages.front();
    front.path = "index";
    front.title = std::string(issueWords.title);
    front.body = index;
    front.text = text;
    front.aside =
        "<aside class=\"links\" aria-labelledby=\"more-h\">\n<h2 id=\"more-h\">Music and downloads</h2>\n"
        "<audio controls=\"controls\" preload=\"none\" src=\"music/keb.wav\">The issue's music: "
        "<a href=\"music/keb.wav\">keb.wav</a></audio>\n<ul>\n"
        "<li><a href=\"music/keb.wav\">The music as a WAV file</a> (rendered by the magazine's own player)</li>\n"
        "<li><a href=\"music/keb.snd\">The music module, keb.snd</a> (four channels, 31 samples)</li>\n"
        "<li><a href=\"issue.epub\">The whole issue as an EPUB book</a></li>\n"
        "<li><a href=\"" +
        std::string(kMagazinePage) +
        "\">The magazine itself, in the browser</a></li>\n"
        "</ul>\n</aside>\n";
    contents.insert(contents.begin(), {1, "Main menu", "index"});

    for (const ExportPage& page : pages) {
        ExportText(page.path + ".html", PageDocument(page, pages, false));
        ExportText(page.path + ".txt", page.text);
    }
    for (const ExportPicture& picture : pictures) pc::ExportFile(picture.path, picture.png);
    pc::ExportFile("style.css", css);
    pc::ExportFile("issue.epub", BuildBook(pages, contents, pictures, css, std::string(issueWords.title)));
    DeleteDataFiles();
    pc::ExitProgram(0);
}
