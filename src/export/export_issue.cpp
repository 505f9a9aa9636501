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

#include "corvanta_version.h"
#include "export_licence.h"

#include <zlib.h>

// The edition's icon (favicon.png), made at build time.
extern const unsigned char kExportIcon[];
extern const size_t kExportIconSize;

namespace {

constexpr const char* kMagazinePage = "corvanta.html";  // the browser build, beside index.html
// The browser build cannot start from the disk (a browser fetches no program for a page
// opened as a file), so a link to it says how to serve the folder.
constexpr const char* kServedSentence =
    "The magazine runs in the browser only when this folder is served over HTTP, not opened from the disk: "
    "run make serve for the browser build, or python3 -m http.server in this folder and open "
    "http://localhost:8000/corvanta.html.";
constexpr const char* kServedNote = "served over HTTP: python3 -m http.server in the edition's folder";
constexpr uint32_t kLongestSongMs = 15 * 60 * 1000;  // a song that jumps back never ends
constexpr size_t kNarrowColumns = 30;                // a line longer than this may not fit a phone's screen
constexpr const char* kUrlNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";  // RFC 4122: names that are URLs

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
.screen { background: #000030; border: 4px solid #000060; padding: 1rem 1.25rem; font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; line-height: 1.45; text-transform: uppercase; }
.screen p, .screen pre { margin: 0 0 1.45em; }
.screen .prose .ln { white-space: pre-wrap; }
.screen pre { font: inherit; white-space: pre; overflow-x: auto; }
.screen pre:focus-visible { outline: 3px solid #ffd75f; outline-offset: 2px; }
.c0, .c7, .c8, .c9 { color: var(--c4); }
.c1 { color: var(--c1); } .c2 { color: var(--c2); } .c3 { color: var(--c3); }
.c4 { color: var(--c4); } .c5 { color: var(--c5); } .c6 { color: var(--c5); }
.f2 { font-weight: bold; letter-spacing: 0.08em; color: #dcdcdc; }
.ratings { margin: 1rem 0; padding: 0.75rem 1.25rem; background: #000030; border: 4px solid #000060; }
.ratings h2 { margin: 0 0 0.5rem; font-size: 1rem; color: var(--c5); }
.ratings ul { list-style: none; margin: 0; padding: 0; display: grid; grid-template-columns: repeat(2, minmax(0, 1fr)); gap: 0.4rem 2rem; }
.ratings li { display: grid; grid-template-columns: 7.5em minmax(4rem, 1fr) 5em; align-items: center; gap: 0.75rem; font-family: "DejaVu Sans Mono", monospace; text-transform: uppercase; }
.ratings .name { color: var(--c5); }
.ratings .value { text-align: right; white-space: nowrap; }
.bar { position: relative; display: block; height: 12px; border: 3px solid var(--bar21); background: )" +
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
.lists { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(19rem, 100%), 1fr)); gap: 1rem; margin: 1rem 0; }
table.stats { margin-top: 0.75rem; border-collapse: collapse; width: 100%; font-size: 0.85rem; }
table.stats caption { text-align: left; color: var(--c4-dark); }
table.stats th { text-align: left; font-weight: normal; color: var(--c4-dark); padding-right: 1rem; }
table.stats td { text-align: right; color: var(--c3-dark); }
.front { display: flex; flex-wrap: wrap; gap: 1.5rem; align-items: flex-start; }
.front figure { margin: 0; }
img.pixels { image-rendering: pixelated; max-width: 100%; height: auto; aspect-ratio: 4 / 3; border: 2px solid #303030; }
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
.pager ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; justify-content: space-between; gap: 0.5rem 2rem; }
footer { margin-top: 2rem; border-top: 1px solid #404040; font-size: 0.85rem; color: #b8b8b8; }
/* A narrow screen: prose flows in the screen's width (the line breaks that start no
   paragraph give way), the ratings stand one under another with the bars on rows of
   their own, columns of figures scroll sideways. */
@media (max-width: 48rem) { .ratings ul { grid-template-columns: minmax(0, 1fr); } }
@media (max-width: 36rem) {
  body { padding: 0 0.5rem 2rem; }
  .screen, .ratings { padding: 0.5rem 0.6rem; }
  .screen .prose br:not(.par) { display: none; }
  .screen .prose .ln { white-space: normal; }
  .ratings li { grid-template-columns: minmax(0, 1fr) auto; gap: 0.2rem 0.75rem; }
  .ratings .bar { grid-column: 1 / -1; grid-row: 2; }
  table.rank th, table.rank td { padding: 0.3rem 0.5rem; }
}
)";
}

// The book's own style sheet: dark text on the reader's light page, the magazine's colours
// as accents in their darkest rows (readable on white), no capitals forced, prose that
// flows in any width and font size, columns of figures kept in a smaller type. E-readers
// that know no custom properties or grids still get every colour and a plain layout.
std::string BookStyleSheet() {
    std::string accents;
    for (int c = 1; c <= 6; ++c) {
        if (c == 4) continue;  // the magazine's text colour: the reader's own here
        accents += ".c" + Number(c) + " { color: " + Colour(static_cast<uint8_t>(5 * (c - 1) + 5)) + "; }\n";
    }
    std::string bars;
    const std::string red = Colour(25);
    for (int r = 0; r <= 10; ++r) {
        const std::string filled = Number(r * 10) + "%";
        bars += ".r" + Number(r) + " { background: linear-gradient(to right, " + red + " 0, " + red + " " + filled +
                ", transparent " + filled + "); }\n";
    }
    return R"(body { margin: 0 0.5em; line-height: 1.45; }
h1 { font-size: 1.4em; color: )" +
           Colour(5) + R"(; border-bottom: 2px solid )" + red + R"(; padding-bottom: 0.2em; }
h2 { font-size: 1.15em; color: )" +
           Colour(5) + R"(; }
h3, h4 { font-size: 1em; }
a { color: )" +
           Colour(15) +
           R"(; }
.screen p, .screen pre { margin: 0 0 1em; }
.screen .prose br { display: none; }
.screen .prose br.par { display: inline; }
pre { font-family: "DejaVu Sans Mono", monospace; font-size: 0.65em; line-height: 1.35; white-space: pre; overflow-x: auto; }
.f2 { font-weight: bold; }
)" + accents +
           R"(.ratings ul { list-style: none; padding: 0; margin: 0.5em 0; }
.ratings li { margin: 0.3em 0; }
.ratings .name { display: inline-block; min-width: 7em; }
.bar { display: inline-block; width: 6em; height: 0.7em; border: 1px solid )" +
           red + R"(; vertical-align: middle; }
)" + bars + R"(.score strong { font-size: 1.2em; }
.panel ul, .panel ol { padding-left: 1.2em; }
.panel .note { list-style: none; font-style: italic; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { padding: 0.15em 0.6em; border-bottom: 1px solid #c0c0c0; text-align: left; }
td { text-align: right; }
caption { text-align: left; font-weight: bold; }
figure { margin: 0 0 1em; }
img.pixels { width: 100%; height: auto; aspect-ratio: 4 / 3; image-rendering: pixelated; }
nav ol { list-style: none; padding-left: 1em; }
)";
}

// ----- the pages

// Where a run of lines (between empty lines) is laid out in columns, not written as
// prose: a line indented by more than a paragraph's indent (or all blanks), two spaces
// inside a line, dot leaders, a rule. A prose line indented by one to three spaces starts
// a paragraph.
constexpr size_t kParagraphIndent = 3;
bool FixedLayout(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const size_t lead = line.find_first_not_of(' ');  // npos for a line of blanks
        if (lead > kParagraphIndent) return true;
        const std::string_view rest = std::string_view(line).substr(lead);
        if (rest.find("  ") != std::string_view::npos || rest.find("....") != std::string_view::npos) return true;
        if (line.size() >= 3 && line.find_first_not_of("-=_*~ ") == std::string::npos) return true;
    }
    return false;
}

// Lines from..to of the page, each line its own line in the document as well as on the
// screen: a span that carries its line number, followed by a line break. A run of prose
// lines is a paragraph whose breaks a narrow screen may drop (all but those before an
// indented line, which starts a paragraph of its own); a run laid out in columns is a
// preformatted block that keeps them, focusable when it may need to scroll sideways.
std::string FixedBlock(int from, int to, char& colour, const char* kind = "fixed") {
    std::string out = std::string("<pre class=\"") + kind + "\"", lines;
    size_t longest = 0;
    for (int n = from; n <= to; ++n) {
        const std::string_view line = Line(n);
        longest = std::max(longest, PlainLine(line).size());
        if (n > from) lines += "\n";
        if (!PlainLine(line).empty())
            lines += "<span class=\"ln\" data-n=\"" + Number(n) + "\">" + LineMarkup(line, colour) + "</span>";
        else
            LineMarkup(line, colour);
    }
    if (longest > kNarrowColumns) out += " tabindex=\"0\"";
    return out + ">" + lines + "</pre>\n";
}

std::string LineBlocks(int from, int to, char& colour) {
    std::string out;
    for (int n = from; n <= to;) {
        if (PlainLine(Line(n)).empty()) {
            LineMarkup(Line(n), colour);  // a line of codes alone still sets the colour
            ++n;
            continue;
        }
        int last = n;
        std::vector<std::string> plain;
        while (last <= to && !PlainLine(Line(last)).empty()) plain.push_back(PlainLine(Line(last++)));
        --last;
        if (FixedLayout(plain)) {
            out += FixedBlock(n, last, colour);
        } else {
            out += "<p class=\"prose\">";
            for (int k = n; k <= last; ++k) {
                if (k > n) out += plain[static_cast<size_t>(k - n)][0] == ' ' ? "<br class=\"par\" />\n" : "<br />\n";
                out += "<span class=\"ln\" data-n=\"" + Number(k) + "\">" + LineMarkup(Line(k), colour) + "</span>";
            }
            out += "</p>\n";
        }
        n = last + 1;
    }
    return out;
}

std::string PageText(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += PlainLine(Line(n)) + "\n";
    return text;
}

// The prose of lines from..to (runs that are not laid out in columns) as one line of
// text, for a page's description.
std::string ProseText(int from, int to) {
    std::string out;
    for (int n = from; n <= to;) {
        std::vector<std::string> run;
        while (n <= to && !PlainLine(Line(n)).empty()) run.push_back(PlainLine(Line(n++)));
        ++n;
        if (run.empty() || FixedLayout(run)) continue;
        for (const std::string& line : run) out += (out.empty() ? "" : " ") + TrimLeft(line);
    }
    return out;
}

// A page's description: its first sentences up to about 160 characters, or its first
// words and " ..." where one sentence is longer.
std::string Description(std::string_view text) {
    constexpr size_t kLongest = 160;
    std::string flat;
    for (char c : text) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == ' ' && (flat.empty() || flat.back() == ' ')) continue;
        flat += c;
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    if (flat.size() <= kLongest) return flat;
    size_t end = 0;
    for (size_t at = 0; at < kLongest; ++at)
        if ((flat[at] == '.' || flat[at] == '!' || flat[at] == '?') && flat[at + 1] == ' ') end = at + 1;
    if (end >= kLongest / 2) return flat.substr(0, end);
    const size_t space = flat.rfind(' ', kLongest - 4);
    return flat.substr(0, space == std::string::npos ? kLongest - 4 : space) + " ...";
}

// A JSON string of plain text; "<" escaped, so that the data cannot close its element.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<') {
            out += "\\u003c";
        } else if (b < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The issue's publisher: the credit line without its article and "Release" ("A Brimwork
// Release" gives Brimwork), else the whole credit line.
std::string Publisher() {
    std::string credit = PlainLine(issueWords.credit);
    for (const char* article : {"A ", "An ", "The "})
        if (credit.rfind(article, 0) == 0) credit.erase(0, std::strlen(article));
    const std::string release = " Release";
    if (credit.size() > release.size() && credit.compare(credit.size() - release.size(), release.size(), release) == 0)
        credit.erase(credit.size() - release.size());
    return TrimLeft(TrimRight(credit));
}

// The four ratings as the review screen shows them, two by two: Playability and
// Originality on the first row, Graphics and Sound on the second.
struct RatingShown {
    const char* name;
    uint8_t rating;
};
std::array<RatingShown, 4> RatingsShown(const ReleaseRecord& rec) {
    return {{{"Playability", rec.playability},
             {"Originality", rec.originality},
             {"Graphics", rec.graphics},
             {"Sound", rec.sound}}};
}

std::string RatingItem(const RatingShown& r) {
    const int shown = r.rating <= 10 ? r.rating : 0;
    return "<li><span class=\"name\">" + std::string(r.name) + "</span> <span class=\"bar r" + Number(shown) +
           "\" aria-hidden=\"true\">&#160;</span> <span class=\"value\">" + Number(r.rating) + " of 10</span></li>\n";
}

// The ratings in the plain-text twin, laid out as on the screen.
std::string RatingsText(const ReleaseRecord& rec) {
    const auto ratings = RatingsShown(rec);
    const auto cell = [](const RatingShown& r) {
        std::string c = std::string(r.name) + ": ";
        c.resize(13, ' ');
        return c + Number(r.rating) + " of 10";
    };
    std::string text = "\nRatings\n";
    for (size_t row = 0; row < 2; ++row) {
        std::string left = cell(ratings[2 * row]);
        left.resize(26, ' ');
        text += left + cell(ratings[2 * row + 1]) + "\n";
    }
    return text + "Game score: " + RealToStr(GameScore(rec), 1) + "\n";
}

// The review of record r as the viewer shows it: the sixteen header lines, the text,
// the footer, the four bars and the score.
ExportPage ReviewPage(uint8_t r, const std::string& name, bool withMagazine) {
    LoadPage(r);
    const ReleaseRecord& rec = CurrentRelease;
    const int count = viewer.PageLineCount;
    ExportPage page;
    page.path = "reviews/" + name;
    page.title = std::string(rec.gameName.view());
    char colour = '4';
    std::string b = "<div class=\"screen review\">\n" + FixedBlock(1, std::min(16, count), colour, "fixed head") +
                    LineBlocks(17, count - 3, colour);
    if (count >= 17) b += FixedBlock(std::max(count - 1, 17), count, colour, "fixed foot");
    b += "</div>\n<section class=\"ratings\" aria-labelledby=\"ratings\">\n<h2 id=\"ratings\">Ratings</h2>\n<ul>\n";
    for (const RatingShown& rating : RatingsShown(rec)) b += RatingItem(rating);
    b +=
        "</ul>\n<p class=\"score\">Game score: <strong>" + RealToStr(GameScore(rec), 1) + "</strong></p>\n</section>\n";
    page.body = b;
    page.text = PageText(1, count) + RatingsText(rec);
    page.description = Description(ProseText(17, count - 3));
    // The review as schema.org data for search engines: read, never run.
    const std::string reviewer = std::string(rec.reviewer.view());
    const std::string type =
        std::string(rec.gameTypeIndex >= 1 && rec.gameTypeIndex <= kGameTypeCount ? GameTypeTable[rec.gameTypeIndex]
                                                                                  : rec.gameTypeText.view());
    std::string ratings;
    for (const RatingShown& rating : RatingsShown(rec))
        ratings += std::string(ratings.empty() ? "" : ",\n") +
                   "{\"@type\": \"Rating\", \"reviewAspect\": " + JsonString(rating.name) +
                   ", \"ratingValue\": " + Number(rating.rating) + ", \"worstRating\": 0, \"bestRating\": 10}";
    page.data =
        "<script type=\"application/ld+json\">\n{\"@context\": \"https://schema.org\", \"@type\": \"Review\",\n"
        "\"url\": " +
        JsonString(name + ".html") +
        ", \"inLanguage\": \"en\",\n"
        "\"itemReviewed\": {\"@type\": \"VideoGame\", \"name\": " +
        JsonString(page.title) + (type.empty() ? "" : ", \"genre\": " + JsonString(type)) +
        "},\n\"author\": {\"@type\": \"Person\", \"name\": " + JsonString(reviewer) +
        "},\n\"datePublished\": " + JsonString(issueWords.published) +
        ",\n\"publisher\": {\"@type\": \"Organization\", \"name\": " + JsonString(Publisher()) +
        "},\n\"isPartOf\": {\"@type\": \"PublicationIssue\", \"name\": " + JsonString(issueWords.title) +
        "},\n\"description\": " + JsonString(page.description) + ",\n\"reviewRating\": [\n" + ratings +
        "]}\n</script>\n";
    page.aside = "<aside class=\"links\" aria-label=\"This review elsewhere\">\n<ul>\n";
    if (withMagazine)
        page.aside += "<li><a href=\"../" + std::string(kMagazinePage) + "#review=" + name +
                      "\">Read it in the magazine</a> (" + kServedNote + ")</li>\n";
    page.aside += "<li><a href=\"" + name + ".rev\">The review as the magazine saves it</a> (" + name +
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
    page.description = Description(ProseText(1, viewer.PageLineCount));
    if (page.description.empty()) {
        // An article of columns alone (a table) has no prose: its caption and the words
        // of its lines, less rules and a heading that repeats the caption.
        const auto lower = [](std::string t) {
            for (char& c : t)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return t;
        };
        std::string words = page.title + ":";
        for (int n = 1; n <= viewer.PageLineCount; ++n) {
            const std::string line = TrimLeft(TrimRight(PlainLine(Line(n))));
            const bool hasWord = std::any_of(line.begin(), line.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            });
            if (hasWord && lower(line) != lower(page.title)) words += " " + line;
        }
        page.description = Description(words);
    }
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
    page.description = page.title + ": " + PlainLine(Line(1)) + " and " + PlainLine(Line(27)) + ".";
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
                ".png\" width=\"960\" height=\"720\" alt=\"" + Escaped(AdvertShows[n]) + "\" />\n<figcaption>" +
                Escaped(AdvertCaptions[n]) + "</figcaption>\n</figure>\n";
    page.text = std::string(AdvertCaptions[n]) + "\n\n" + std::string(AdvertShows[n]) + "\n";
    page.description = Description(AdvertShows[n]);
    return page;
}

// ----- the colophon

// What a music module says of itself: its name and its samples' names (where trackers'
// composers sign their work), its channels and the samples it has.
struct ModuleWords {
    std::vector<std::string> lines;
    int channels = 4;
    int samples = 0;
};

ModuleWords ReadModuleWords(std::string_view mod) {
    ModuleWords words;
    const auto text = [&](size_t at, size_t count) {
        std::string t;
        for (size_t i = at; i < at + count && i < mod.size() && mod[i] != '\0'; ++i) {
            const auto b = static_cast<uint8_t>(mod[i]);
            t += b < 0x20 || b == 0x7F ? ' ' : mod[i];
        }
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    // A module of 31 samples has a signature of four letters at 1080; an older one, 15.
    bool signed31 = mod.size() >= 1084;
    for (size_t i = 1080; signed31 && i < 1084; ++i) signed31 = mod[i] >= ' ' && mod[i] <= '~';
    const size_t slots = signed31 ? 31 : 15;
    if (mod.size() < 20 + 30 * slots) return words;
    if (const std::string name = text(0, 20); !name.empty()) words.lines.push_back(name);
    for (size_t k = 0; k < slots; ++k) {
        const size_t at = 20 + 30 * k;
        if (const std::string name = text(at, 22); !name.empty()) words.lines.push_back(name);
        if (static_cast<uint8_t>(mod[at + 22]) != 0 || static_cast<uint8_t>(mod[at + 23]) != 0) ++words.samples;
    }
    if (signed31) {
        const std::string_view tag = mod.substr(1080, 4);
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (tag == "FLT8") {
            words.channels = 8;
        } else if (digit(tag[0]) && tag.substr(1) == "CHN") {
            words.channels = tag[0] - '0';
        } else if (digit(tag[0]) && digit(tag[1]) && tag.substr(2) == "CH") {
            words.channels = (tag[0] - '0') * 10 + (tag[1] - '0');
        }
    }
    return words;
}

// The project's copyright statement (a machine-readable copyright file: stanzas of
// "Field: value" lines, continued on lines that start with a space) as paragraphs: the
// header's comment, then per group of files who holds the copyright, the licence and
// the comment; the licences' own texts are named, not copied.
std::vector<std::string> LicenceParagraphs() {
    using Stanza = std::vector<std::pair<std::string, std::string>>;
    std::vector<Stanza> stanzas(1);
    const std::string_view text = kCopyrightText;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(at, end - at));
        at = end + 1;
        if (TrimRight(line).empty()) {
            if (!stanzas.back().empty()) stanzas.emplace_back();
        } else if (line[0] == ' ' || line[0] == '\t') {
            const std::string more = TrimLeft(TrimRight(line));
            if (!stanzas.back().empty() && more != ".")
                stanzas.back().back().second += (stanzas.back().back().second.empty() ? "" : " ") + more;
        } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
            stanzas.back().emplace_back(line.substr(0, colon), TrimLeft(TrimRight(line.substr(colon + 1))));
        }
    }
    const auto field = [](const Stanza& stanza, std::string_view name) {
        for (const auto& [key, value] : stanza)
            if (key == name) return value;
        return std::string();
    };
    const auto sentence = [](std::string t) { return t.empty() || t.back() == '.' ? t : t + "."; };
    std::vector<std::string> paragraphs;
    std::vector<std::string> licences;
    for (const Stanza& stanza : stanzas) {
        if (stanza.empty()) continue;
        const std::string files = field(stanza, "Files"), licence = field(stanza, "License");
        const std::string name = licence.substr(0, licence.find(' '));
        if (!files.empty()) {
            std::string p = "Files " + files + ": copyright " + field(stanza, "Copyright") + ", licence " + name + ".";
            if (const std::string comment = field(stanza, "Comment"); !comment.empty()) p += " " + sentence(comment);
            paragraphs.push_back(p);
            if (std::find(licences.begin(), licences.end(), name) == licences.end()) licences.push_back(name);
        } else if (!field(stanza, "Comment").empty() && licence.empty()) {
            paragraphs.push_back(sentence(field(stanza, "Comment")));
        }
    }
    if (!licences.empty()) {
        std::string names;
        for (size_t n = 0; n < licences.size(); ++n)
            names += (n == 0 ? "" : n + 1 == licences.size() ? " and " : ", ") + licences[n];
        paragraphs.push_back("The licences' full texts (" + names +
                             ") are in the project's copyright file, installed with the programs.");
    }
    return paragraphs;
}

std::string Toolchain() {
#if defined(__clang__)
    const std::string compiler = std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = std::string("GCC ") + __VERSION__;
#else
    const std::string compiler = "an unnamed compiler";
#endif
    return std::string("corvanta-headless ") + kCorvantaVersion + ", built with " + compiler + ", zlib " + ZLIB_VERSION;
}

// Who made the issue, from its own words: the credit line, the reviewers of its records,
// the music module's own words; and how this edition was made, and under what terms.
std::vector<std::string> Distinct(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

// reviewerOf[i]: who wrote reviews[i].
ExportPage ColophonPage(const std::vector<ExportPage>& reviews, const std::vector<std::string>& reviewerOf,
                        const ModuleWords& module) {
    ExportPage page;
    page.path = "colophon";
    page.title = "Colophon";
    page.parent = "index";
    const std::string credit = PlainLine(issueWords.credit);
    const std::string issue = std::string(issueWords.title) + ", " + std::string(issueWords.date) + " (" +
                              std::string(issueWords.published) + "): " + credit + ".";
    std::string b = "<section aria-labelledby=\"issue-h\">\n<h2 id=\"issue-h\">The issue</h2>\n<p>" + Escaped(issue) +
                    "</p>\n</section>\n";
    std::string t = "The issue\n  " + issue + "\n\nThe reviews and who wrote them\n";
    b += "<section aria-labelledby=\"reviews-h\">\n<h2 id=\"reviews-h\">The reviews and who wrote them</h2>\n<ul>\n";
    for (const std::string& reviewer : Distinct(reviewerOf)) {
        std::string links, names;
        for (size_t i = 0; i < reviews.size(); ++i) {
            const ExportPage& review = reviews[i];
            if (reviewerOf[i] != reviewer) continue;
            links += std::string(links.empty() ? "" : ", ") + "<a href=\"" + review.path + ".html\">" +
                     Escaped(review.title) + "</a>";
            names += std::string(names.empty() ? "" : ", ") + review.title;
        }
        b += "<li>" + Escaped(reviewer) + ": " + links + "</li>\n";
        t += "  " + reviewer + ": " + names + "\n";
    }
    b += "</ul>\n</section>\n";
    if (!module.lines.empty()) {
        b += "<section aria-labelledby=\"music-h\">\n<h2 id=\"music-h\">The music module's own words</h2>\n"
             "<p>The name of the module keb.snd and of its samples, as its composer wrote them:</p>\n"
             "<div class=\"screen\">\n<pre class=\"fixed\">";
        t += "\nThe music module's own words\n";
        for (size_t i = 0; i < module.lines.size(); ++i) {
            b += (i ? "\n" : "") + Escaped(module.lines[i]);
            t += "  " + module.lines[i] + "\n";
        }
        b += "</pre>\n</div>\n</section>\n";
    }
    const std::string made =
        "Written out by " + Toolchain() +
        ", which runs the magazine's own page builders once for every page and writes what they compose: the pages "
        "as HTML with a plain-text twin each, the reviews as the magazine saves them, the pictures as PNG, the music "
        "as FLAC (libFLAC) beside its module, the whole as an EPUB 3 book; SHA256SUMS holds the SHA-256 of every "
        "file, and issue.zip all of them.";
    b += "<section aria-labelledby=\"edition-h\">\n<h2 id=\"edition-h\">This edition</h2>\n<p>" + Escaped(made) +
         "</p>\n</section>\n<section aria-labelledby=\"licence-h\">\n<h2 id=\"licence-h\">Licence</h2>\n";
    t += "\nThis edition\n  " + made + "\n\nLicence\n";
    for (const std::string& paragraph : LicenceParagraphs()) {
        b += "<p>" + Escaped(paragraph) + "</p>\n";
        t += "  " + paragraph + "\n";
    }
    b += "</section>\n";
    page.body = b;
    page.text = t;
    page.description = "Who made " + std::string(issueWords.title) + " and this edition of it: " + credit + ".";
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

// The export's command line: /WEB when the browser build goes beside the pages, /WAV
// when the music is wanted as a WAV file too.
bool CommandWord(std::string_view word) {
    const std::string_view line = pc::CommandLine();
    for (size_t at = 0; (at = line.find(word, at)) != std::string_view::npos; at += word.size()) {
        const size_t end = at + word.size();
        if ((at == 0 || line[at - 1] == ' ') && (end == line.size() || line[end] == ' ')) return true;
    }
    return false;
}

}  // namespace

void InitialiseExport() { InitialiseProgram(); }

void ExportIssue() {
    settings.soundOn = false;  // no jingle when a review is saved
    const bool withMagazine = CommandWord("/WEB");
    const bool withWav = CommandWord("/WAV");

    // The music first: its render is the audio output from the module's start to its end.
    const std::string module = ReadDataFile("keb.snd");
    pc::ExportFile("music/keb.snd", module);
    pc::BeginExportAudio("music/keb.flac");
    if (withWav) pc::BeginExportAudio("music/keb.wav");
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
    const std::string bookCss = BookStyleSheet();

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
    std::vector<std::string> reviewerOf;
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
            ExportPage page = ReviewPage(entry.argument, name, withMagazine);
            ExtractReview();
            pc::ExportFile(page.path + ".rev", ReadDataFile(file.c_str()));
            pc::DeleteFile(file.c_str());
            page.parent = "index#" + ListId(byGroup, k);
            page.listLabel = listName;
            if (!heading) contents.push_back({2, CaptionText(opener.caption.view()), ""});
            heading = true;
            contents.push_back({3, page.title, page.path});
            reviewPages.push_back(std::move(page));
            reviewerOf.emplace_back(CurrentRelease.reviewer.view());
        }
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
        "height=\"480\" alt=\"" +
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

    const ModuleWords moduleWords = ReadModuleWords(module);
    ExportPage colophon = ColophonPage(reviewPages, reviewerOf, moduleWords);
    contents.push_back({1, colophon.title, colophon.path});
    pages.push_back(std::move(colophon));
    text += "  " + pages.back().title + "\n";

    ExportPage& front = pages.front();
    front.path = "index";
    front.title = std::string(issueWords.title);
    front.body = index;
    front.text = text;
    front.description =
        Description(std::string(issueWords.title) + ", " + std::string(issueWords.date) +
                    ", the disk magazine as plain pages: " + Number(static_cast<int>(reviewPages.size())) +
                    " reviews, with the articles, the group rankings, the adverts and the music.");
    front.aside =
        "<aside class=\"links\" aria-labelledby=\"more-h\">\n<h2 id=\"more-h\">Music and downloads</h2>\n"
        "<audio controls=\"controls\" preload=\"none\" src=\"music/keb.flac\">The issue's music: "
        "<a href=\"music/keb.flac\">keb.flac</a></audio>\n<ul>\n"
        "<li><a href=\"music/keb.flac\">The music as a FLAC file</a> (played from start to end by the magazine's "
        "own player: lossless, 16-bit mono, 22,050 Hz)</li>\n" +
        std::string(withWav ? "<li><a href=\"music/keb.wav\">The same as a WAV file</a></li>\n" : "") +
        "<li><a href=\"music/keb.snd\">The music module, keb.snd</a> (" + Number(moduleWords.channels) + " channels, " +
        Number(moduleWords.samples) +
        " samples)</li>\n"
        "<li><a href=\"issue.epub\">The whole issue as an EPUB book</a></li>\n"
        "<li><a href=\"issue.zip\">The whole edition as one ZIP file</a>, and the SHA-256 of every file in "
        "<a href=\"SHA256SUMS\">SHA256SUMS</a> (sha256sum -c SHA256SUMS in this folder checks them)</li>\n"
        "<li><a href=\"colophon.html\">Who made the issue and this edition</a></li>\n";
    if (withMagazine)
        front.aside += "<li><a href=\"" + std::string(kMagazinePage) + "\">The magazine itself, in the browser</a>. " +
                       Escaped(kServedSentence) + "</li>\n";
    front.aside += "</ul>\n</aside>\n";
    contents.insert(contents.begin(), {1, "Main menu", "index"});

    for (const ExportPage& page : pages) {
        ExportText(page.path + ".html", PageDocument(page, pages, false));
        ExportText(page.path + ".txt", page.text);
    }
    for (const ExportPicture& picture : pictures) pc::ExportFile(picture.path, picture.png);
    pc::ExportFile("style.css", css);
    pc::ExportFile("favicon.png", std::string_view(reinterpret_cast<const char*>(kExportIcon), kExportIconSize));
    BookInfo book;
    book.title = issueWords.title;
    // The same issue gives the same identifier, whoever exports it.
    book.identifier = NameBasedUuid(
        kUrlNamespace, "corvanta:" + std::string(issueWords.title) + ":" + std::string(issueWords.published));
    book.published = issueWords.published;
    book.creators = Distinct(reviewerOf);
    book.publisher = Publisher();
    book.description = pages.front().description;
    const std::vector<std::string> licence = LicenceParagraphs();
    for (const std::string& paragraph : licence) {
        const bool ended = paragraph.back() == '.' || paragraph.back() == ':';
        book.rights += (book.rights.empty() ? "" : " ") + paragraph + (ended ? "" : ".");
    }
    pc::ExportFile("issue.epub", BuildBook(pages, contents, pictures, bookCss, book));
    DeleteDataFiles();
    pc::ExitProgram(0);
}
