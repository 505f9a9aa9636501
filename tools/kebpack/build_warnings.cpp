// Warnings: what the builder takes but what is surely not what the author meant.
//
// Colours on the page: DrawText draws font 1's rows 1..5 in DAC entries 5 * (c - 1) + 1
// .. + 5 for colour code "·c" (and entries 252..255 and 0 for "·0"). For the page the
// magazine sets entries 1..34 (1 green, 2 red, 3 blue, 4 grey, 5 and 6 the red bar
// shades, 7 the bevel greys) and never 35..100: they are black on the backdrop's black,
// or after an advert whatever its palette left there. So "·8" (36..40) and "·9"
// (41..45) draw nothing visible, or an advert's stray colours.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "kit.h"
#include "picture_kinds.h"
#include "text/text_codes.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Held as the digit characters that follow a colour code, since CheckReviewColours looks up its
// current colour here as a char, not as a number.
constexpr std::string_view kInvisibleColours = "89";

// Does not throw on a bad file. An unopened file gives a null value and a syntax error a discarded
// one; both fail the callers' is_object() test, so they return without a warning.
json ReadJsonLeniently(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return json();
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return json::parse(text, nullptr, false);
}

// ok reports only whether the file opened, so an empty file gives ok with no lines. The read is
// binary, so a CR before the newline stays at the end of its line.
std::vector<std::string> TextLines(const fs::path& file, bool& ok) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    for (std::string line; ok && std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs of review lines that draw glyphs in an invisible colour. The colour carries from
// line to line as the page draws them; a review starts in colour 1, where the header's
// last line leaves it.
void CheckReviewColours(const fs::path& file, std::vector<IssueWarning>& warnings) {
    bool ok = false;
    const std::vector<std::string> lines = TextLines(file, ok);
    if (!ok) return;
    char colour = '1';
    // The open run as 1-based line numbers; first == 0 means no run is open.
    int first = 0, last = 0;
    char firstColour = 0;
    // Turns the open run into one warning and closes it; with no run open it does nothing, so it
    // can be called freely. A run may mix both colours, but the message names only the one that
    // opened it.
    const auto flush = [&] {
        if (first == 0) return;
        const std::string span = first == last ? "line " + std::to_string(first)
                                               : "lines " + std::to_string(first) + ".." + std::to_string(last);
        warnings.push_back({file, "", first,
                            "text in colour \xC2\xB7" + std::string(1, firstColour) +
                                ", which draws nothing visible on the page (\xC2\xB7"
                                "8 and \xC2\xB7"
                                "9 draw in DAC entries the magazine leaves black, on the black behind the text): " +
                                span +
                                "; give \xC2\xB7"
                                "1 (green) or \xC2\xB7"
                                "4 (grey) before it"});
        first = last = 0;
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string cp437, problem;
        if (!Utf8ToCp437(lines[n], cp437, problem)) continue;  // the builder names it
        bool hidden = false;
        char hiddenColour = 0;
        for (size_t i = 0; i < cp437.size(); ++i) {
            const auto b = static_cast<uint8_t>(cp437[i]);
            // Either code takes the byte after it as its argument, which must not be counted as a
            // glyph. Only a digit after a colour code changes the colour; at the end of a line the
            // extra step just ends the loop.
            if (b == kColourCode || b == kFontCode) {
                if (i + 1 < cp437.size() && b == kColourCode && cp437[i + 1] >= '0' && cp437[i + 1] <= '9')
                    colour = cp437[i + 1];
                ++i;
                continue;
            }
            // Lower case folds to capitals first, so 'a' (97) is tested as 65. Spaces (32) and
            // control bytes fall below the range and bytes from 128 up lie above it, so none of
            // them makes a line hidden.
            const int u = b >= 'a' && b <= 'z' ? b - 32 : b;
            if (u >= 33 && u <= 96 && kInvisibleColours.find(colour) != std::string_view::npos && !hidden) {
                hidden = true;
                hiddenColour = colour;
            }
        }
        if (hidden) {
            if (first == 0) {
                first = static_cast<int>(n) + 1;
                firstColour = hiddenColour;
            }
            last = static_cast<int>(n) + 1;
        } else if (first != 0) {
            flush();
        }
    }
    // A run that reaches the last line has no later line to close it.
    flush();
}

// Makes the comparison key for CheckGroups: ASCII capitals, trailing spaces dropped, leading ones
// kept. "Abc " and "ABC" both become "ABC".
std::string Folded(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void CheckGroups(const fs::path& dir, std::vector<IssueWarning>& warnings) {
    const fs::path file = dir / "groups.json";
    const json root = ReadJsonLeniently(file);
    if (!root.is_object() || !root.contains("groups") || !root["groups"].is_array()) return;
    const json& groups = root["groups"];
    // Each key gets its own pass and map, so one group's tag may equal another's name without a
    // warning.
    for (const char* key : {"tag", "name"}) {
        std::map<std::string, size_t> seen;
        for (size_t i = 0; i < groups.size(); ++i) {
            const json& g = groups[i];
            if (!g.is_object() || !g.contains(key) || !g[key].is_string()) continue;
            const std::string value = Folded(g[key].get<std::string>());
            if (value.empty()) continue;
            // emplace keeps the first index for a value, so if groups 0, 2 and 5 share a tag, 2
            // and 5 are both reported against 0.
            const auto [it, fresh] = seen.emplace(value, i);
            if (fresh) continue;
            warnings.push_back({file, "groups[" + std::to_string(i) + "]." + key, 0,
                                "\"" + g[key].get<std::string>() + "\" is also the " + key + " of groups[" +
                                    std::to_string(it->second) +
                                    "] (capitals not counted, as the fonts draw them): the menus and pages cannot "
                                    "tell the two groups apart"});
        }
    }
}

void CheckReviews(const fs::path& dir, std::vector<IssueWarning>& warnings) {
    const json root = ReadJsonLeniently(dir / "releases.json");
    if (!root.is_object() || !root.contains("releases") || !root["releases"].is_array()) return;
    std::set<fs::path> named;
    for (const json& r : root["releases"]) {
        if (!r.is_object() || !r.contains("review") || !r["review"].is_string()) continue;
        // Normalising makes "reviews/./a.txt" and "reviews/a.txt" one entry, and lets the stray
        // search below match names by plain path comparison.
        const fs::path review = fs::path(r["review"].get<std::string>()).lexically_normal();
        // A review shared by several releases is checked once, so its warnings are not repeated.
        if (!named.insert(review).second) continue;
        CheckReviewColours(dir / review, warnings);
    }
    std::error_code ec;
    std::vector<fs::path> stray;
    // With the error code, a missing reviews directory gives an empty loop instead of an
    // exception. Subdirectories are not entered, and the extension must be lower case.
    for (const auto& entry : fs::directory_iterator(dir / "reviews", ec)) {
        if (entry.path().extension() != ".txt" || !entry.is_regular_file(ec)) continue;
        const fs::path relative = fs::path("reviews") / entry.path().filename();
        if (!named.count(relative)) stray.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the warnings in the same order from run to
    // run.
    std::sort(stray.begin(), stray.end());
    for (const fs::path& p : stray)
        warnings.push_back({p, "", 0, "no record in releases.json names this review, so it is not in the issue"});
}

std::string ColourText(Colour6 c) {
    // Started as a string, not "(" + a temporary: GCC 12 at -O2 takes that for an
    // overlapping copy inside std::string (a false -Wrestrict).
    std::string text = "(";
    return text.append(std::to_string(c.r)) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

void CheckPictures(const fs::path& dir, std::vector<IssueWarning>& warnings) {
    for (const IssuePicture& picture : IssuePictures()) {
        const fs::path file = dir / "pictures" / picture.file;
        const PictureKind& kind = *picture.kind;
        PngImage image;
        std::string problem;
        if (!ReadPngFile(file, image, problem) || !image.indexed || image.width != kind.width ||
            image.height != kind.height)
            continue;  // the builder says what is wrong
        const size_t entries = image.palette.size() / 3;
        // Cuts 8-bit PNG channels to the 6 bits of the DAC: 255 becomes 63, and values that differ
        // only in the low two bits compare equal. The entry must be below entries.
        const auto colourOf = [&](size_t e) {
            return Colour6{static_cast<uint8_t>(image.palette[3 * e] >> 2),
                           static_cast<uint8_t>(image.palette[3 * e + 1] >> 2),
                           static_cast<uint8_t>(image.palette[3 * e + 2] >> 2)};
        };
        std::array<bool, 256> used{};
        for (uint8_t p : image.indices) used[p] = true;
        std::vector<size_t> differ;
        // A Fixed entry matters only if some pixel uses it. The bound on entries also keeps
        // colourOf inside the palette when a pixel's index lies beyond it.
        for (size_t e = 0; e < entries && e < 256; ++e)
            if (used[e] && kind.use[e] == EntryUse::Fixed && !(colourOf(e) == kind.fixed[e])) differ.push_back(e);
        if (!differ.empty()) {
            // One warning covers the picture: if entries 5, 9 and 12 differ, it describes 5 and
            // adds that 2 more differ.
            const size_t e = differ[0];
            warnings.push_back(
                {file, "palette entry " + std::to_string(e), 0,
                 "its pixels show " + ColourText(colourOf(e)) + " in the PNG, but the magazine draws entry " +
                     std::to_string(e) + " as " + ColourText(kind.fixed[e]) +
                     (differ.size() > 1 ? " (and " + std::to_string(differ.size() - 1) + " more entries differ)" : "") +
                     "; the picture will not look as its PNG does (kebpack import-picture maps a picture onto the "
                     "right entries)"});
        }
        if (!kind.paletteShown) continue;
        std::vector<size_t> outside;
        // Unlike the check above, this ignores whether pixels use the entry: a colour stored there
        // is enough.
        for (size_t e = 0; e < entries && e < 256; ++e)
            if (kind.use[e] == EntryUse::Unused && !(colourOf(e) == Colour6{})) outside.push_back(e);
        if (!outside.empty())
            warnings.push_back({file, "palette entry " + std::to_string(outside[0]), 0,
                                "holds the colour " + ColourText(colourOf(outside[0])) +
                                    (outside.size() > 1 ? " (and " + std::to_string(outside.size() - 1) +
                                                              " more entries outside the range hold colours)"
                                                        : "") +
                                    ", outside the entries this picture may use (" + std::string(kind.where) +
                                    "): the magazine never shows it"});
    }
}

}  // namespace

// Returns an empty list if issueDir is not a directory. Problems that stop a check from reading
// its input are passed over, so an empty list does not mean the issue will build.
std::vector<IssueWarning> FindIssueWarnings(const fs::path& issueDir) {
    std::vector<IssueWarning> warnings;
    std::error_code ec;
    if (!fs::is_directory(issueDir, ec)) return warnings;
    CheckReviews(issueDir, warnings);
    CheckGroups(issueDir, warnings);
    CheckPictures(issueDir, warnings);
    return warnings;
}
