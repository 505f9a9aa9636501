// The export program: the magazine's own builders run once for every page, and what they
// put in PageLines, the menus and GroupStats becomes the site, the text twins and the
// book, each document filled from its template (templates/). The music plays first, as
// its render is the audio output from its start.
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
#include "export_templates.h"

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

// Strips spaces and colons in one pass, however they are mixed, so a padded label such as "Name  :
// " comes out as "Name". Leading spaces stay.
std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == ':')) s.pop_back();
    return s;
}
// For an empty or all-space string find_first_not_of gives npos, which min turns into the whole
// length, so the result is an empty string.
std::string TrimLeft(std::string s) { return s.erase(0, std::min(s.find_first_not_of(' '), s.size())); }

// The view looks into viewer.PageLines and holds no text of its own, so use it before the next
// LoadPage refills the lines. Callers count lines from 1, and n is used as the index without a
// range check.
std::string_view Line(int n) { return viewer.PageLines[static_cast<size_t>(n)].view(); }

// A caption without its leading font code.
std::string CaptionText(std::string_view caption) { return PlainLine(caption); }

// The bytes of a data file in the current directory.
std::string ReadDataFile(const char* name) {
    // With a record size of 1 the file's size in records is its size in bytes, which the buffer
    // and the loop below count on.
    pc::RecordFile file = pc::OpenRecordFile(name, 1);
    const int32_t size = pc::FileSizeInRecords(file);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int32_t at = 0; at < size;) {
        // A read's count is a 16-bit number, so a large file goes in pieces: 70000 bytes are read
        // as 32768, 32768 and 4464. An empty file skips the loop.
        const auto count = static_cast<uint16_t>(std::min<int32_t>(size - at, 32768));
        pc::ReadRecords(file, bytes.data() + at, count);
        at += count;
    }
    pc::CloseFile(file);
    return bytes;
}

// Page strings stay in code page 437 until this point and become UTF-8 just before they are
// written. Binary data must go straight to pc::ExportFile instead, as the conversion would change
// bytes above 127.
void ExportText(const std::string& name, const std::string& cp437) { pc::ExportFile(name, pc::Utf8Text(cp437)); }

// ----- colours

// DAC entry as a CSS colour, as the VGA shows its 6-bit levels.
std::string Colour(uint8_t entry) {
    // The index is set once. The DAC then hands out red, green and blue on three successive reads
    // of the data port, so those reads must stay together and in this order.
    pc::PortOut(kDacReadIndexPort, entry);
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int k = 0; k < 3; ++k) {
        const uint8_t v = pc::PortIn(kDacDataPort);
        // Widens 6 bits to 8 by repeating the top two bits at the bottom, so the ends of the range
        // are kept: 0 stays 0, 42 becomes 170 and 63 becomes 255. A plain shift would stop at 252.
        const auto level = static_cast<uint8_t>((v << 2) | (v >> 4));
        out += digits[level >> 4];
        out += digits[level & 15];
    }
    return out;
}

// The magazine's menu colours as SetUpUiPalette leaves them, by the names the style sheets
// give them: text colour c in its brightest row (cN, on the dark page) and its darkest
// (cN-dark, on the grey panels and the book's white page), the ten reds of the rating
// bars (bar21 to bar30), the panel's face and bevel greys.
std::vector<TemplateValue> Palette() {
    std::vector<TemplateValue> colours;
    for (int c = 1; c <= 6; ++c) {
        colours.push_back({"c" + Number(c), Colour(static_cast<uint8_t>(5 * (c - 1) + 1))});
        colours.push_back({"c" + Number(c) + "-dark", Colour(static_cast<uint8_t>(5 * (c - 1) + 5))});
    }
    for (int e = 21; e <= 30; ++e) colours.push_back({"bar" + Number(e), Colour(static_cast<uint8_t>(e))});
    colours.push_back({"face", Colour(33)});
    colours.push_back({"light", Colour(32)});
    colours.push_back({"shade", Colour(34)});
    return colours;
}

// The site's style sheet (style.css): the palette as custom properties ("--c1"), and the
// rating bars' steps.
std::string StyleSheet() {
    std::string palette;
    for (const TemplateValue& colour : Palette()) palette += "  --" + colour.name + ": " + colour.text + ";\n";
    std::vector<TemplateValue> values{{"palette", palette}};
    // The bar's columns 1..69 step from colour 30 to 21 every seven columns, the first
    // step six wide; a rating r fills columns 1..7r - 1.
    std::string gradient = "linear-gradient(to right";
    for (int k = 0; k < 10; ++k) {
        const double from = k == 0 ? 0.0 : (7.0 * k - 1) / 69.0 * 100.0;
        const double to = (7.0 * (k + 1) - 1) / 69.0 * 100.0;
        gradient += ", var(--bar" + Number(30 - k) + ") " + std::to_string(from).substr(0, 6) + "% " +
                    std::to_string(std::min(to, 100.0)).substr(0, 6) + "%";
    }
    values.push_back({"bar-gradient", gradient + ")"});
    for (int r = 0; r <= 10; ++r) {
        const double filled = r == 0 ? 0.0 : (7.0 * r - 1) / 69.0 * 100.0;
        values.push_back({"r" + Number(r) + "-width", std::to_string(100.0 - filled).substr(0, 6) + "%"});
    }
    return Filled(kStyleCss, values);
}

// The book's own style sheet (book.css): dark text on the reader's light page, the
// magazine's colours as accents in their darkest rows (readable on white; colour 4, the
// magazine's text colour, is the reader's own here), one red for the rating bars, no
// capitals forced, prose that flows in any width and font size, columns of figures kept
// in a smaller type. E-readers that know no custom properties or grids still get every
// colour and a plain layout.
std::string BookStyleSheet() {
    std::vector<TemplateValue> values;
    for (int c = 1; c <= 6; ++c)
        if (c != 4) values.push_back({"c" + Number(c) + "-dark", Colour(static_cast<uint8_t>(5 * (c - 1) + 5))});
    values.push_back({"bar25", Colour(25)});
    return Filled(kBookCss, values);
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
        // Appended in two steps, not as " " + TrimLeft(line): GCC 12 warns of an overlapping
        // copy (-Wrestrict) inside the inlined operator+ there, where none can happen.
        for (const std::string& line : run) {
            if (!out.empty()) out += ' ';
            out += TrimLeft(line);
        }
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

// The review as schema.org data for search engines: read, never run.
std::string ReviewData(const ReleaseRecord& rec, const std::string& name, const ExportPage& page) {
    const std::string type =
        std::string(rec.gameTypeIndex >= 1 && rec.gameTypeIndex <= kGameTypeCount ? GameTypeTable[rec.gameTypeIndex]
                                                                                  : rec.gameTypeText.view());
    std::string ratings;
    for (const RatingShown& rating : RatingsShown(rec))
        ratings += std::string(ratings.empty() ? "" : ",\n") +
                   "{\"@type\": \"Rating\", \"reviewAspect\": " + JsonString(rating.name) +
                   ", \"ratingValue\": " + Number(rating.rating) + ", \"worstRating\": 0, \"bestRating\": 10}";
    return Filled(kReviewDataHtml, {{"url", JsonString(name + ".html")},
                                    {"game", JsonString(page.title)},
                                    {"genre", type.empty() ? std::string() : ", \"genre\": " + JsonString(type)},
                                    {"reviewer", JsonString(rec.reviewer.view())},
                                    {"published", JsonString(issueWords.published)},
                                    {"publisher", JsonString(Publisher())},
                                    {"issue", JsonString(issueWords.title)},
                                    {"description", JsonString(page.description)},
                                    {"ratings", ratings}});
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
    std::string screen = FixedBlock(1, std::min(16, count), colour, "fixed head") + LineBlocks(17, count - 3, colour);
    if (count >= 17) screen += FixedBlock(std::max(count - 1, 17), count, colour, "fixed foot");
    std::string ratings;
    for (const RatingShown& rating : RatingsShown(rec)) ratings += RatingItem(rating);
    page.body =
        Filled(kReviewBodyHtml, {{"screen", screen}, {"ratings", ratings}, {"score", RealToStr(GameScore(rec), 1)}});
    page.text = PageText(1, count) + RatingsText(rec);
    page.description = Description(ProseText(17, count - 3));
    page.data = ReviewData(rec, name, page);
    const std::string magazine = "<li><a href=\"../" + std::string(kMagazinePage) + "#review=" + name +
                                 "\">Read it in the magazine</a> (" + kServedNote + ")</li>\n";
    page.aside = Filled(kReviewLinksHtml, {{"magazine", withMagazine ? magazine : std::string()}, {"name", name}});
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
    // A caption without " [" leaves bracket at npos, and substr then returns all of it. "Board [2
    // nodes]" becomes "Board".
    return std::string(caption.substr(0, bracket));
}

ExportPage AdvertPage(uint8_t n) {
    ExportPage page;
    page.path = "adverts/advert-" + Number(n);
    page.title = BoardName(AdvertCaptions[n]);
    page.body =
        Filled(kAdvertBodyHtml,
               {{"number", Number(n)}, {"shows", Escaped(AdvertShows[n])}, {"caption", Escaped(AdvertCaptions[n])}});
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

// The names, each once, in the order they first come.
std::vector<std::string> Distinct(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

// The reviewers, each with links to the reviews they wrote (reviewerOf[i]: who wrote
// reviews[i]); their text to `text`.
std::string ReviewerItems(const std::vector<ExportPage>& reviews, const std::vector<std::string>& reviewerOf,
                          std::string& text) {
    std::string items;
    for (const std::string& reviewer : Distinct(reviewerOf)) {
        std::string links, names;
        for (size_t i = 0; i < reviews.size(); ++i) {
            const ExportPage& review = reviews[i];
            if (reviewerOf[i] != reviewer) continue;
            links += std::string(links.empty() ? "" : ", ") + "<a href=\"" + review.path + ".html\">" +
                     Escaped(review.title) + "</a>";
            names += std::string(names.empty() ? "" : ", ") + review.title;
        }
        items += "<li>" + Escaped(reviewer) + ": " + links + "</li>\n";
        text += "  " + reviewer + ": " + names + "\n";
    }
    return items;
}

// The music module's own words, when it has any; their text to `text`.
std::string ModuleSection(const ModuleWords& module, std::string& text) {
    if (module.lines.empty()) return {};
    text += "\nThe music module's own words\n";
    std::string lines;
    for (size_t i = 0; i < module.lines.size(); ++i) {
        lines += (i ? "\n" : "") + Escaped(module.lines[i]);
        text += "  " + module.lines[i] + "\n";
    }
    return Filled(kColophonMusicHtml, {{"lines", lines}});
}

// Who made the issue, from its own words: the credit line, the reviewers of its records,
// the music module's own words; and how this edition was made, and under what terms.
ExportPage ColophonPage(const std::vector<ExportPage>& reviews, const std::vector<std::string>& reviewerOf,
                        const ModuleWords& module) {
    ExportPage page;
    page.path = "colophon";
    page.title = "Colophon";
    page.parent = "index";
    const std::string credit = PlainLine(issueWords.credit);
    const std::string issue = std::string(issueWords.title) + ", " + std::string(issueWords.date) + " (" +
                              std::string(issueWords.published) + "): " + credit + ".";
    page.text = "The issue\n  " + issue + "\n\nThe reviews and who wrote them\n";
    const std::string reviewers = ReviewerItems(reviews, reviewerOf, page.text);
    const std::string music = ModuleSection(module, page.text);
    const std::string made =
        "Written out by " + Toolchain() +
        ", which runs the magazine's own page builders once for every page and writes what they compose: the pages "
        "as HTML with a plain-text twin each, the reviews as the magazine saves them, the pictures as PNG, the music "
        "as FLAC (libFLAC) beside its module, the whole as an EPUB 3 book; SHA256SUMS holds the SHA-256 of every "
        "file, and issue.zip all of them.";
    page.text += "\nThis edition\n  " + made + "\n\nLicence\n";
    std::string licence;
    for (const std::string& paragraph : LicenceParagraphs()) {
        licence += "<p>" + Escaped(paragraph) + "</p>\n";
        page.text += "  " + paragraph + "\n";
    }
    page.body = Filled(kColophonBodyHtml, {{"issue", Escaped(issue)},
                                           {"reviewers", reviewers},
                                           {"music", music},
                                           {"made", Escaped(made)},
                                           {"licence", licence}});
    page.description = "Who made " + std::string(issueWords.title) + " and this edition of it: " + credit + ".";
    return page;
}

// ----- the index: the menu tree

struct ReleaseLists {
    MenuState menus;  // the list menu and the release lists 9..23 of one sort order
    // 1 is the order by group and 2 the order by game type, as passed to BuildReleaseLists.
    uint8_t sortType;
};

// Builds a file name from a caption: lower-case letters and digits stay, and each run of anything
// else becomes one hyphen, with none at either end. "The Best & Worst!" gives "the-best-worst".
// Article captions have to differ in their letters or digits, or their pages would share a path.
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

// Gives ids such as "group-3" or "type-3". The index uses them for its sections and the review
// pages for their parent link, so both must come from here.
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

// What the export gathers from the menus, in menu order.
struct Edition {
    std::vector<ExportPage> reviews;      // in the order of the group lists
    std::vector<std::string> reviewerOf;  // who wrote reviews[i]
    // By record: the name its review is saved under, less ".rev".
    std::vector<std::string> reviewNames = std::vector<std::string>(kMaxReleaseRecords + 1);
    std::vector<ExportPage> pages;        // every page, the index first
    std::vector<ContentsEntry> contents;  // the book's table of contents
};

// The reviews in the order of the group lists, each saved as ExtractReview saves it; the
// table of contents lists them under their groups.
void AddReviews(const ReleaseLists& byGroup, bool withMagazine, Edition& edition) {
    edition.contents.push_back({1, "Reviews", ""});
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
            edition.reviewNames[entry.argument] = name;
            ExportPage page = ReviewPage(entry.argument, name, withMagazine);
            ExtractReview();
            pc::ExportFile(page.path + ".rev", ReadDataFile(file.c_str()));
            pc::DeleteFile(file.c_str());
            page.parent = "index#" + ListId(byGroup, k);
            page.listLabel = listName;
            if (!heading) edition.contents.push_back({2, CaptionText(opener.caption.view()), ""});
            heading = true;
            edition.contents.push_back({3, page.title, page.path});
            edition.reviews.push_back(std::move(page));
            edition.reviewerOf.emplace_back(CurrentRelease.reviewer.view());
        }
    }
}

// The pages of one menu's entries (adverts, articles, rankings) as the links of its list
// `list` in the index; each page joins the edition, under `heading` in the table of
// contents. Their text to `text`.
std::string MenuPages(const Menu& menu, const std::string& heading, const std::string& list, Edition& edition,
                      std::string& text) {
    edition.contents.push_back({1, heading, ""});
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
        text += "    " + caption + "\n";
        page.parent = "index#" + list;
        page.listLabel = heading;
        edition.contents.push_back({2, page.title, page.path});
        edition.pages.push_back(std::move(page));
    }
    return items;
}

// The main menu's adverts, author's notes and group scoring, each the panel of its menu.
std::string MenuSections(const MenuState& menus, Edition& edition, std::string& text) {
    const Menu& main = menus.MenuTable[kMainMenu];
    const struct {
        uint8_t menu;
        const char* id;
        size_t entry;
    } submenus[] = {{kAdvertsMenu, "adverts", 2}, {kAuthorsNotesMenu, "notes", 3}, {kGroupScoringMenu, "scoring", 4}};
    std::string sections;
    for (const auto& s : submenus) {
        const std::string caption = CaptionText(main.entries[s.entry].caption.view());
        text += "  " + caption + "\n";
        const std::string items = MenuPages(menus.MenuTable[s.menu], caption, s.id, edition, text);
        sections += Filled(kMenuSectionHtml, {{"id", s.id}, {"caption", Escaped(caption)}, {"items", items}});
    }
    return sections;
}

// The release lists of one sort order, a panel each; their text to `text`.
std::string ListPanels(const ReleaseLists& lists, const std::vector<std::string>& reviewNames, std::string& text) {
    const Menu& listMenu = lists.menus.MenuTable[ListMenuOf(lists.sortType)];
    text += std::string("    ") + (lists.sortType == 1 ? "By group" : "By game type") + "\n";
    std::string panels;
    for (int k = 1; k <= listMenu.count; ++k) panels += ReleaseListMarkup(lists, k, reviewNames, text);
    return panels;
}

// The index: the main menu's entries, each with the menus below it (whose pages join the
// edition on the way); the options in a sentence.
ExportPage IndexPage(const ReleaseLists& byGroup, const ReleaseLists& byType, Edition& edition) {
    const Menu& main = byGroup.menus.MenuTable[kMainMenu];
    const auto caption = [&](size_t e) { return CaptionText(main.entries[e].caption.view()); };
    const char* const ids[] = {"", "reviews", "adverts", "notes", "scoring", "options"};
    std::string mainMenu;
    for (int e = 1; e <= main.count && e <= 5; ++e)
        mainMenu +=
            "<li><a href=\"#" + std::string(ids[e]) + "\">" + Escaped(caption(static_cast<size_t>(e))) + "</a></li>\n";
    ExportPage index;
    index.text = std::string(issueWords.title) + "\n" + std::string(issueWords.date) + "\n\nMain menu\n";
    index.text += "  " + caption(1) + "\n";
    const std::string groupPanels = ListPanels(byGroup, edition.reviewNames, index.text);
    const std::string typePanels = ListPanels(byType, edition.reviewNames, index.text);
    const std::string menus = MenuSections(byGroup.menus, edition, index.text);
    const std::string sentence =
        "In the magazine the options screen switches the sound on and off (S), lists the releases by group or by game "
        "type (T), switches the bouncing balls on and off (K) and sets the music volume (+ and -); the settings "
        "last for the run, and this edition lists the releases both ways.";
    index.text += "  " + caption(5) + "\n    " + sentence + "\n";
    index.body = Filled(kIndexBodyHtml, {{"title-picture", Escaped(issueWords.titlePictureShows)},
                                         {"main-menu", mainMenu},
                                         {"reviews", Escaped(caption(1))},
                                         {"by-group", groupPanels},
                                         {"by-type", typePanels},
                                         {"menus", menus},
                                         {"options", Escaped(caption(5))},
                                         {"options-sentence", Escaped(sentence)}});
    index.path = "index";
    index.title = std::string(issueWords.title);
    index.description =
        Description(std::string(issueWords.title) + ", " + std::string(issueWords.date) +
                    ", the disk magazine as plain pages: " + Number(static_cast<int>(edition.reviews.size())) +
                    " reviews, with the articles, the group rankings, the adverts and the music.");
    return index;
}

// The index's music and downloads.
std::string IndexLinks(const ModuleWords& module, bool withMagazine, bool withWav) {
    const std::string wav = "<li><a href=\"music/keb.wav\">The same as a WAV file</a></li>\n";
    const std::string magazine = "<li><a href=\"" + std::string(kMagazinePage) +
                                 "\">The magazine itself, in the browser</a>. " + Escaped(kServedSentence) + "</li>\n";
    return Filled(kIndexLinksHtml, {{"wav", withWav ? wav : std::string()},
                                    {"channels", Number(module.channels)},
                                    {"samples", Number(module.samples)},
                                    {"magazine", withMagazine ? magazine : std::string()}});
}

// Every page in menu order, the book's table of contents, and what the book says of
// itself.
Edition ComposeEdition(const ReleaseLists& byGroup, const ReleaseLists& byType, const ModuleWords& module,
                       bool withMagazine, bool withWav) {
    Edition edition;
    AddReviews(byGroup, withMagazine, edition);
    edition.pages.resize(1);  // the index, made once the pages below it are in
    edition.pages.insert(edition.pages.end(), edition.reviews.begin(), edition.reviews.end());
    ExportPage index = IndexPage(byGroup, byType, edition);
    ExportPage colophon = ColophonPage(edition.reviews, edition.reviewerOf, module);
    edition.contents.push_back({1, colophon.title, colophon.path});
    index.text += "  " + colophon.title + "\n";
    edition.pages.push_back(std::move(colophon));
    index.aside = IndexLinks(module, withMagazine, withWav);
    edition.pages.front() = std::move(index);
    edition.contents.insert(edition.contents.begin(), {1, "Main menu", "index"});
    return edition;
}

BookInfo BookOf(const Edition& edition) {
    BookInfo book;
    book.title = issueWords.title;
    // The same issue gives the same identifier, whoever exports it.
    book.identifier = NameBasedUuid(
        kUrlNamespace, "corvanta:" + std::string(issueWords.title) + ":" + std::string(issueWords.published));
    book.published = issueWords.published;
    book.creators = Distinct(edition.reviewerOf);
    book.publisher = Publisher();
    book.description = edition.pages.front().description;
    for (const std::string& paragraph : LicenceParagraphs()) {
        const bool ended = paragraph.back() == '.' || paragraph.back() == ':';
        book.rights += (book.rights.empty() ? "" : " ") + paragraph + (ended ? "" : ".");
    }
    return book;
}

// The music first: its render is the audio output from the module's start to its end.
// Returns the module.
std::string ExportMusic(bool withWav) {
    std::string module = ReadDataFile("keb.snd");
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
    return module;
}

// The pictures, drawn by the magazine's own picture screens.
std::vector<ExportPicture> DrawPictures() {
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
    return pictures;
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
    const ModuleWords module = ReadModuleWords(ExportMusic(withWav));
    const std::vector<ExportPicture> pictures = DrawPictures();
    SetUpUiPalette();
    const std::string css = StyleSheet();
    const std::string bookCss = BookStyleSheet();

    // Both sort orders of the release lists; the group order last, as at start-up.
    BuildReleaseLists(2);
    const ReleaseLists byType{menus, 2};
    BuildReleaseLists(1);
    const ReleaseLists byGroup{menus, 1};
    const Edition edition = ComposeEdition(byGroup, byType, module, withMagazine, withWav);

    for (const ExportPage& page : edition.pages) {
        ExportText(page.path + ".html", PageDocument(page, edition.pages, false));
        ExportText(page.path + ".txt", page.text);
    }
    for (const ExportPicture& picture : pictures) pc::ExportFile(picture.path, picture.png);
    pc::ExportFile("style.css", css);
    pc::ExportFile("favicon.png", std::string_view(reinterpret_cast<const char*>(kExportIcon), kExportIconSize));
    pc::ExportFile("issue.epub", BuildBook(edition.pages, edition.contents, pictures, bookCss, BookOf(edition)));
    DeleteDataFiles();
    pc::ExitProgram(0);
}
