// The issue `kebpack new` writes: a few releases in two groups, the five articles, four
// adverts, the pictures, the start-up colour table and a short module, every one made
// here by code so that the result is the same on every run and belongs to nobody.
#include "scaffold_issue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "picture_kinds.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Builds a complete sample issue in memory and returns it as a list of files, without touching the
// disk. Texts and records become JSON or plain lines, pictures are drawn by formula into palette
// indices, and the music is put together byte by byte as a MOD file. ScaffoldIssueFiles at the end
// calls the parts in turn. Several of them must agree: records name their review files and refer
// to types and groups by position, advert texts match the drawings by number, and the start-up
// colours go into both a table and a picture.
constexpr double kPi = 3.14159265358979323846;
// Also the row stride of Picture::At, and equal to the default width in PictureKind.
constexpr int kWidth = 320;

// A colour code and its digit, as the sources write it: "·4".
std::string Code(char digit) { return std::string("\xC2\xB7") + digit; }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// ordered_json keeps the order in which keys were added, so the files read in the order written
// here and not alphabetically.
std::vector<uint8_t> JsonBytes(const ordered_json& value) { return Bytes(value.dump(2) + "\n"); }

// Rounds to the nearest whole number, halves away from zero, and holds the result in the 6-bit
// range: 31.5 gives 32, 70 gives 63 and -3 gives 0.
uint8_t Six(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 63)); }

// ---------------------------------------------------------------------------------
// Texts

ordered_json IssueJson() {
    ordered_json j;
    j["title"] = "My Magazine  Issue# 1 '94";
    j["date"] = "January 1st, 1994";
    j["published"] = "1994-01-01";
    j["credit"] = "A \xC2\xB7 Your Group \xC2\xB7 Release";
    j["titlePictureShows"] =
        "Diagonal stripes of colour that cycle across the whole screen, and in the middle a "
        "black box with a red glowing frame, brightest at its outer edge. No text.";
    // In the same order as the files in Articles(), so a title and its text must be moved
    // together.
    j["articles"] = {"Notes from the Editor", "Warez in this Issue", "Group Scoring System Revision II",
                     "Keb Review Policy", "Programmer's Note"};
    // The position counts: the records in Releases() give their type as a number from 1, so
    // "Puzzle" is 2 and a type inserted before it would shift those after it.
    j["gameTypes"] = ordered_json::array({
        {{"name", "Action/Arcade"}, {"menu", "Action/Arcade"}},
        {{"name", "Puzzle"}, {"menu", "Puzzle Games"}},
        {{"name", "Role Playing"}, {"menu", "Role Playing"}},
        {{"name", "Adventure"}, {"menu", "Graphic and Text Adventure"}},
    });
    return j;
}

ordered_json GroupsJson() {
    // The groups are numbered from 1 by their place in this array, Northwind 1 and Lowtide 2,
    // which is what groupIndex in the records refers to.
    return {{"groups", ordered_json::array({
                           {{"tag", "Northwind"},
                            {"name", "Northwind Software"},
                            {"caption", "Northwind Software: first on the boards"},
                            {"priorMeggage", 0},
                            {"priorScore", 0}},
                           {{"tag", "Lowtide"},
                            {"name", "Lowtide Crackware"},
                            {"caption", "Lowtide Crackware: slow but clean"},
                            {"priorMeggage", 0},
                            {"priorScore", 0}},
                       })}};
}

// `record` ends up in releases.json and `review` in a file named `slug` under reviews/, so the
// record's "review" path has to end in the same slug.
struct ScaffoldRelease {
    const char* slug;
    ordered_json record;
    std::vector<std::string> review;
};

// Many neighbouring parameters share a type, so the compiler will not notice two swapped
// arguments, such as the installed and the zip size; check the order at each call.
ordered_json Record(const char* review, const char* name, const char* file, int disks, const char* date,
                    const char* distributor, int installed, int zip, const char* typeText, int type, int group,
                    const char* sound, const char* video, const char* notes1, const char* notes2, const char* time,
                    const char* docs, const char* cheats, const char* reviewer, std::array<int, 7> points) {
    ordered_json r;
    r["review"] = review;
    r["gameName"] = name;
    r["fileInfo"] = file;
    r["diskCount"] = disks;
    r["groupText"] = "";
    r["releaseDate"] = date;
    r["distributor"] = distributor;
    r["installedSize"] = installed;
    r["zipSize"] = zip;
    r["gameTypeText"] = typeText;
    r["soundInfo"] = sound;
    r["videoInfo"] = video;
    r["gameTypeIndex"] = type;
    r["groupIndex"] = group;
    r["installNotes1"] = notes1;
    r["installNotes2"] = notes2;
    r["reviewTime"] = time;
    r["docsInfo"] = docs;
    r["cheatsInfo"] = cheats;
    r["reviewer"] = reviewer;
    // `points` is read by position. For Glass Garden, {8, 5, 7, 4, 1, 1, 0} means playability 8,
    // graphics 5, originality 7, sound 4, quality 1, bonus 1 and no penalty.
    r["playability"] = points[0];
    r["graphics"] = points[1];
    r["originality"] = points[2];
    r["sound"] = points[3];
    r["quality"] = points[4];
    r["bonus"] = points[5];
    r["penalty"] = points[6];
    return r;
}

std::vector<ScaffoldRelease> Releases() {
    // The size in each file text is the zip size in units of 1024 bytes, rounded: 421880 / 1024 is
    // 411.99, shown as 412K. Change the two together, and keep the game names and groups in line
    // with the list in the second article.
    return {
        {"01-comet-courier.txt",
         Record("reviews/01-comet-courier.txt", "Comet Courier", "COMETC.ZIP  412K", 1, "Dec 28 1993", "Harbour",
                1203442, 421880, "Action", 1, 1, "Sound Blaster, PC speaker", "VGA 320x200", "Unzip, run COMET.EXE", "",
                "2 hours", "COMET.DOC, the keys", "None", "Your Name", {7, 6, 6, 5, 1, 0, 0}),
         {Code('4') + "This is a review. Replace it with your own.", "Each line of this file is one line on the page,",
          "at most 50 characters. A colour code, a middle", "dot and a digit, picks the colour of the text",
          "after it: " + Code('1') + "green" + Code('4') + ", " + Code('2') + "red" + Code('4') + ", " + Code('3') +
              "blue" + Code('4') + ",",
          Code('5') + "bright red" + Code('4') + " and grey.", "", "Comet Courier has you fly parcels between the",
          "moons of a gas giant before the clock runs out.", "Fast, fair, and over in an evening."}},
        {"02-glass-garden.txt",
         Record("reviews/02-glass-garden.txt", "Glass Garden", "GLASSG.ZIP  236K", 1, "Dec 30 1993", "Harbour", 640112,
                241650, "Puzzle", 2, 1, "AdLib", "VGA 320x200", "Unzip, run GARDEN.EXE", "", "3 hours", "On screen",
                "Level codes in the review", "Your Name", {8, 5, 7, 4, 1, 1, 0}),
         {Code('4') + "A sliding-block puzzle in a greenhouse: move",
          "panes of coloured glass until the light falls on", "every seedling. Sixty levels, a gentle curve.", "",
          "Level codes: 10 FERN, 20 MOSS, 30 PALM."}},
        {"03-iron-keep.txt",
         Record("reviews/03-iron-keep.txt", "Iron Keep", "IRONKEEP.ZIP  1,102K", 2, "Jan 2 1994", "Beacon", 2980112,
                1128300, "Role Playing", 3, 2, "Sound Blaster, AdLib", "VGA 320x200, 256 colors",
                "Unzip both disks to one dir", "then run INSTALL.EXE", "9 hours", "Full manual, KEEP.DOC",
                "Trainer: gold", "Your Name", {7, 7, 5, 6, 2, 1, 0}),
         {Code('4') + "A party of four, a keep of nine floors and a", "lich on the last one. The fights are slow, the",
          "maps are good, and the trainer helps.", "", "Save often: the traps on floor six are cruel."}},
        {"04-lantern-hollow.txt",
         Record("reviews/04-lantern-hollow.txt", "Lantern Hollow", "HOLLOW.ZIP  680K", 1, "Jan 3 1994", "Beacon",
                1740300, 696320, "Adventure", 4, 2, "Sound Blaster", "VGA 320x200", "Unzip, run HOLLOW.EXE", "",
                "5 hours", "None", "Walkthrough: HOLLOW.TXT", "Your Name", {6, 8, 6, 7, 1, 0, 1}),
         {Code('4') + "A point-and-click mystery in a village where",
          "every lantern went out on the same night. Lovely", "pictures, thin puzzles. A point off: the crack",
          "leaves the last scene unreachable without the", "walkthrough."}},
    };
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its newline too, and an empty string in the list becomes a blank line.
    for (const auto& l : lines) text += l + "\n";
    return text;
}

struct Article {
    const char* file;
    std::vector<std::string> lines;
};

std::vector<Article> Articles() {
    // The second article repeats the games and groups of Releases() by hand; nothing here derives
    // it from the records.
    return {
        {"articles/1-notes-from-the-editor.txt",
         {"NOTES FROM THE EDITOR", "---------------------", "", "   This is a new issue, made by kebpack new. Every",
          "word, picture and note of it is in this folder:", "the records in releases.json, the reviews in",
          "reviews/, the groups in groups.json, the adverts", "in adverts.json, these articles in articles/, the",
          "pictures in pictures/ and the music in music/.", "   Edit any of them, then run kebpack check on the",
          "folder: it names every problem with its file and", "line. kebpack help lists every command."}},
        {"articles/2-warez-in-this-issue.txt",
         {"WAREZ IN THIS ISSUE", "-------------------", "", "   Comet Courier        Northwind",
          "   Glass Garden         Northwind", "   Iron Keep            Lowtide", "   Lantern Hollow       Lowtide"}},
        {"articles/3-group-scoring-system-revision-2.txt",
         {"GROUP SCORING SYSTEM REVISION II", "--------------------------------", "",
          "   A game's score is half the sum of its four", "ratings (playability, graphics, originality and",
          "sound, 0 to 10 each), plus its quality and bonus", "points, less its penalty, plus one point for",
          "every 500,000 bytes of its zip files.", "   A group's score is the sum of its games' scores."}},
        {"articles/4-keb-review-policy.txt",
         {"KEB REVIEW POLICY", "-----------------", "", "   Every game is installed as it was released and",
          "played until the reviewer has an honest opinion.", "The time spent is printed with the review."}},
        {"articles/5-programmers-note.txt",
         {"PROGRAMMER'S NOTE", "-----------------", "", "   Pictures: kebpack import-picture turns a paint",
          "program's PNG into the form the magazine takes.", "Music: music/keb.snd is a 4-channel M.K. module."}},
    };
}

ordered_json AdvertsJson() {
    ordered_json adverts = ordered_json::array();
    const char* names[] = {"Harbour Lights", "Beacon Point", "Tidewater", "Salt Marsh"};
    // Entry n describes what AdvertPicture(n + 1) draws, so a change to a drawing calls for a new
    // text here.
    const char* shows[] = {
        "A stand-in picture: eight broad vertical bars of colour, from red on the left through yellow, green "
        "and blue to violet on the right, fading to black at the top and bottom. No text.",
        "A stand-in picture: concentric rings of blue and white around the centre of the screen, like ripples "
        "on a pond. No text.",
        "A stand-in picture: a chequerboard of green squares, lighter towards the middle. No text.",
        "A stand-in picture: a sunset of orange and red bands above a dark purple sea. No text.",
    };
    for (int n = 0; n < 4; ++n)
        adverts.push_back({{"caption", std::string(names[n]) + " [Your Group WHQ]"}, {"shows", shows[n]}});
    return {{"adverts", adverts}};
}

// ---------------------------------------------------------------------------------
// Pictures

struct Picture {
    // The pixels start as 200 rows of entry 0; a picture with another height has to resize them
    // itself, as AdvertPicture does.
    int height = 200;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * 200);
    std::array<Colour6, 256> palette{};
    // Row by row, one byte a pixel, with no range check: x must be 0..319 and y below the number
    // of rows.
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; }
};

// Gives 768 bytes, three for each of the 256 entries, widened from 6 to 8 bits: 63 becomes 255 and
// 32 becomes 130.
std::vector<uint8_t> PngPalette(const std::array<Colour6, 256>& palette) {
    std::vector<uint8_t> out;
    for (const Colour6& c : palette) {
        out.push_back(PngPaletteValue(c.r));
        out.push_back(PngPaletteValue(c.g));
        out.push_back(PngPaletteValue(c.b));
    }
    return out;
}

std::array<Colour6, 256> StartupColours() {
    std::array<Colour6, 256> table{};
    for (int k = 0; k < 256; ++k) {
        // One full turn over the 256 entries, with green and blue a third of a turn apart from
        // red. Entry 0 is {32, 59, 4}, and since entry 256 would equal it, the colours can cycle
        // without a visible seam.
        const double a = 2 * kPi * k / 256.0;
        table[static_cast<size_t>(k)] = {Six(31.5 + 31.5 * std::sin(a)), Six(31.5 + 31.5 * std::sin(a + 2 * kPi / 3)),
                                         Six(31.5 + 31.5 * std::sin(a + 4 * kPi / 3))};
    }
    return table;
}

// Stripes in the cycled entries 1..193, a box framed in the glow's entries 230..255
// (brightest, 230, outside), black inside it and along the bottom for the prompt.
Picture StartupPicture(const std::array<Colour6, 256>& colours) {
    Picture p;
    const PictureKind& kind = PictureKindNamed("startup");
    // The division makes the stripes 3 pixels wide and 2 * y slants them. The remainder plus 1
    // stays within 1..193, the long free range of the startup kind; x + 2 * y = 717 at the last
    // pixel gives 239 % 193 + 1 = 47.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) p.At(x, y) = static_cast<uint8_t>(1 + (x + 2 * y) / 3 % 193);
    // The box is 180 by 80 pixels, with 70 columns left on both sides and 60 rows above and below.
    constexpr int x0 = 70, y0 = 60, x1 = 249, y1 = 139, frame = 13;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // The distance to the nearest side picks the glow: 0 gives entry 230 and 12 gives 254,
            // the last step inside the 13-pixel frame. Doubling it spreads those 13 steps over the
            // whole range.
            const int edge = std::min({x - x0, x1 - x, y - y0, y1 - y});
            p.At(x, y) = edge < frame ? static_cast<uint8_t>(230 + 2 * edge) : 0;
        }
    for (int y = 186; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) p.At(x, y) = 0;
    // Shifted by one because entry 0 stays black: entry 1 takes colour 0 of the table and entry
    // 200 takes colour 199.
    for (int e = 1; e <= 200; ++e) p.palette[static_cast<size_t>(e)] = colours[static_cast<size_t>(e - 1)];
    // Taken from the kind's table, so the PNG's preview colours match the ones the kind declares
    // as fixed.
    for (int e = 230; e <= 255; ++e) p.palette[static_cast<size_t>(e)] = kind.fixed[static_cast<size_t>(e)];
    return p;
}

// A dark violet wash in entries 130..255, darker towards the middle where the menus are,
// with a brighter bar at the top and the bottom.
Picture MenuBackdrop() {
    Picture p;
    for (int e = 130; e <= 255; ++e) {
        // Runs from 0 at entry 130 to 1 at entry 255, so the colour goes from {4, 2, 8} to {34,
        // 14, 48}.
        const double t = (e - 130) / 125.0;
        p.palette[static_cast<size_t>(e)] = {Six(4 + 30 * t), Six(2 + 12 * t), Six(8 + 40 * t)};
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dy = std::abs(y - 100) / 100.0;
            const double wave = 0.08 * std::sin(x / 23.0 + y / 31.0);
            // The square of the distance from row 100 keeps the middle flat and dark, about 0.07
            // to 0.23 with the wave. The clamp holds t in 0..1, so the index below cannot leave
            // 130..255.
            double t = std::clamp(0.15 + 0.45 * dy * dy + wave, 0.0, 1.0);
            // The outer 12 rows replace the wash: t is 0.85 on the very first and last row and
            // falls to 0.52 on the twelfth. At 0.85 the index is 130 + 106 = 236.
            if (y < 12 || y >= 188) t = 0.85 - 0.03 * (y < 12 ? y : 199 - y);
            p.At(x, y) = static_cast<uint8_t>(130 + std::lround(t * 125));
        }
    return p;
}

// The viewer's blue ramp: a near-black page (the text is drawn on it) with brighter bars
// at the top and bottom.
Picture PageBackdrop() {
    Picture p;
    const PictureKind& kind = PictureKindNamed("page");
    for (int e = 120; e <= 247; ++e) {
        const int i = e - 120;
        // Blue climbs from 0 to 63 over the first 64 entries and goes back down over the next 64:
        // i = 64 gives 63 and i = 127 gives 0.
        p.palette[static_cast<size_t>(e)] = {0, 0, static_cast<uint8_t>(i < 64 ? i : 127 - i)};
    }
    // These are the same blues the loop above sets for 121..178, but read from the kind, so the
    // picture follows that table if it changes.
    for (int e = 121; e <= 178; ++e) p.palette[static_cast<size_t>(e)] = kind.fixed[static_cast<size_t>(e)];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int level = 1;
            // The top bar fades from 58 on row 0 to 16 on row 7; the bottom one grows from 30 on
            // row 186 to 56 on row 199.
            if (y < 8) level = 58 - 6 * y;
            if (y >= 186) level = 30 + 2 * (y - 186);
            // The clamp to 1..58 keeps the pixels in entries 121..178, the ones the page kind lets
            // them use.
            p.At(x, y) = static_cast<uint8_t>(120 + std::clamp(level, 1, 58));
        }
    return p;
}

Colour6 Hue(double h, double brightness) {
    // `h` is a part of a full turn, 0 being red. The three cosines lie a third of a turn apart, so
    // even red has some green and blue in it: Hue(0, 1) is {63, 16, 16}. Brightness 0 gives black.
    const double a = 2 * kPi * h;
    return {Six(brightness * (31.5 + 31.5 * std::cos(a))), Six(brightness * (31.5 + 31.5 * std::cos(a - 2 * kPi / 3))),
            Six(brightness * (31.5 + 31.5 * std::cos(a - 4 * kPi / 3)))};
}

Picture AdvertPicture(int n) {
    Picture p;
    p.height = 199;
    // Adverts are 199 rows high, so the default 200 rows are replaced to make the number of pixels
    // fit `height`.
    p.pixels.assign(kWidth * 199, 0);
    // 32 shades of 8 hues: entry 32 * hue + shade.
    for (int hue = 0; hue < 8; ++hue)
        for (int shade = 0; shade < 32; ++shade) {
            Colour6 c;
            const double b = shade / 31.0;
            // The factor 0.8 stops the last bar at 7 * 0.8 / 8 = 0.7 of a turn, in the violets,
            // before the hues come round to red again.
            if (n == 1) c = Hue(hue * 0.8 / 8, b);
            if (n == 2)
                c = hue % 2 ? Colour6{Six(63 * b), Six(63 * b), Six(63 * b)} : Colour6{0, Six(20 * b), Six(63 * b)};
            // The chequerboard uses hues 2 and 7, whose green reaches 30 and 55 at full shade.
            if (n == 3) c = {0, Six((20 + 5 * hue) * b), Six(8 * b)};
            if (n == 4)
                c = hue < 5 ? Colour6{Six(63 * b), Six((10 + 8 * hue) * b), 0} : Colour6{Six(20 * b), 0, Six(30 * b)};
            p.palette[static_cast<size_t>(32 * hue + shade)] = c;
        }
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int hue = 0;
            double b = 1;
            const double dx = x - 160, dy = y - 99.5;
            if (n == 1) {
                // Eight bars of 40 pixels give hues 0..7.
                hue = x / 40;
                b = std::sin(kPi * (y + 0.5) / 199);
            } else if (n == 2) {
                const double r = std::sqrt(dx * dx + dy * dy);
                hue = static_cast<int>(r / 12) % 2;
                // The cosine has a period of 12 pixels, the width of a ring, so a ring is bright
                // at both edges, where b is 1, and dimmest halfway, at 0.4.
                b = 0.4 + 0.6 * (0.5 + 0.5 * std::cos(r / 12 * 2 * kPi));
            } else if (n == 3) {
                hue = (x / 20 + y / 20) % 2 ? 7 : 2;
                // The farthest corner is about 188 pixels from the centre, so dividing by 190
                // leaves b just above 0 there.
                b = 1 - std::min(1.0, std::sqrt(dx * dx + dy * dy) / 190);
            } else {
                // Five sky bands of 24 rows fill the first 120 rows with hues 0..4. The sea below
                // has hues 5 to 7 in steps of 27 rows; the last row, 198, gives 5 + 78 / 27 = 7.
                hue = y < 120 ? std::min(4, y / 24) : 5 + (y - 120) / 27;
                b = y < 120 ? 0.6 + 0.4 * (y % 24) / 23.0 : 0.5 + 0.5 * std::sin(x / 9.0 + y) * 0.5;
            }
            // Puts hue and shade together as the palette loop laid them out. The largest result is
            // 32 * 7 + 31 = 255, which still fits a byte.
            p.At(x, y) = static_cast<uint8_t>(32 * std::min(hue, 7) + std::clamp(static_cast<int>(b * 31), 0, 31));
        }
    return p;
}

// ---------------------------------------------------------------------------------
// Music: a four-channel "M.K." module of two patterns, played as orders 0 1 0 1.

struct Note {
    // With all four fields zero the cell is empty: no note and no effect.
    int period = 0, sample = 0, effect = 0, parameter = 0;
};
using Pattern = std::array<std::array<Note, 4>, 64>;

// Periods of the octave from C-2, and of the one below.
constexpr std::array<int, 12> kOctave2{428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
int Period(int semitone) {  // 0 = C-2; -12 = C-1; 12 = C-3
    int octave = 0;
    while (semitone < 0) {
        semitone += 12;
        --octave;
    }
    while (semitone >= 12) {
        semitone -= 12;
        ++octave;
    }
    const int p = kOctave2[static_cast<size_t>(semitone)];
    // An octave up halves the period and an octave down doubles it: Period(12) is 428 >> 1 = 214,
    // and Period(-5) becomes semitone 7 one octave down, 285 << 1 = 570.
    return octave < 0 ? p << -octave : p >> octave;
}

// Writes the parts in the order the format fixes: 1084 bytes of header, two patterns of 1024
// bytes, then the 34, 3000 and 66 bytes of the samples, 6232 bytes in all. Sample lengths must be
// even, as the header counts them in 16-bit words.
std::vector<uint8_t> Module() {
    // Samples 1 (a soft square lead, looped), 2 (a drum: falling noise) and 3 (a bass
    // triangle, looped).
    std::vector<int8_t> lead(2, 0), drum, bass(2, 0);
    // The 32 values are one cycle of the square wave. They follow two zero bytes that the loop set
    // up below leaves out.
    for (int i = 0; i < 32; ++i) lead.push_back(static_cast<int8_t>(i < 16 ? 40 : -40));
    // A fixed seed, so the noise is the same on every run; the unsigned product wraps around
    // without undefined behaviour.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Drives both loudness and pitch, so the drum drops in tone as it fades. At the last value
        // it is about 0.0025, which ends the sample in near silence.
        const double fall = std::exp(-i / 500.0);
        const double tone = std::sin(i * 2 * kPi * (60 + 200 * fall) / 8363.0);
        const double noise = static_cast<int>((seed >> 16) & 0xFF) - 128;
        // The tone adds at most 66 and the noise at most 51.2, so the sum stays below 118 and fits
        // a signed byte.
        drum.push_back(static_cast<int8_t>(std::lround(fall * (0.6 * 110 * tone + 0.4 * noise))));
    }
    // Rises from -96 to 90, peaks at 96 and falls to -90, so going back to the first value carries
    // the triangle on without a jump.
    for (int i = 0; i < 64; ++i) bass.push_back(static_cast<int8_t>(i < 32 ? -96 + 6 * i : 96 - 6 * (i - 32)));

    std::array<Pattern, 2> patterns{};
    // A chord a bar (16 rows): C, A minor, F, G; then F, G, C, C.
    const std::array<std::array<int, 3>, 8> chords{
        {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}, {-7, -3, 0}, {-5, -1, 2}, {0, 4, 7}, {0, 4, 7}}};
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < 64; ++row) {
            auto& r = patterns[static_cast<size_t>(p)][static_cast<size_t>(row)];
            // Pattern 0 takes chords 0..3 and pattern 1 chords 4..7, a new one every 16 rows.
            const auto& chord = chords[static_cast<size_t>(p * 4 + row / 16)];
            // The lead plays on every second row and steps through the three chord notes an octave
            // up. Effect C sets the volume, here 0x28 = 40 out of 64.
            if (row % 2 == 0) r[0] = {Period(12 + chord[static_cast<size_t>(row / 2 % 3)]), 1, 0xC, 0x28};
            if (row % 8 == 0) r[1] = {Period(chord[0]), 3, 0xC, 0x30};
            // The drum falls on rows 0, 8 and 12 of a bar.
            if (row % 8 == 0 || row % 16 == 12) r[2] = {Period(0), 2, 0xC, 0x40};
            if (row % 16 == 4) r[3] = {Period(12 + chord[2]), 1, 0xC, 0x18};
        }
    // Effect F with 6 sets the speed to six ticks a row. The fourth channel has its notes on row 4
    // of a bar, so this cell on row 0 overwrites none.
    patterns[0][0][3] = {0, 0, 0xF, 0x06};

    // The zeros also serve as the 28 unused sample headers and the unused places in the order
    // list.
    std::vector<uint8_t> out(1084, 0);
    const std::string title = "my magazine issue 1";
    std::copy(title.begin(), title.end(), out.begin());
    // The order gives the sample numbers the notes use, 1 lead, 2 drum and 3 bass, and also the
    // order of the data at the end of the file.
    const std::array<std::pair<const std::vector<int8_t>*, const char*>, 3> samples{
        {{&lead, "lead"}, {&drum, "drum"}, {&bass, "bass"}}};
    for (size_t s = 0; s < samples.size(); ++s) {
        // The headers start after the 20-byte title and take 30 bytes each, so the bass is at 80.
        const size_t at = 20 + 30 * s;
        const std::string name = samples[s].second;
        std::copy(name.begin(), name.end(), out.begin() + static_cast<long>(at));
        const size_t words = samples[s].first->size() / 2;
        // The high byte goes first: the drum's 1500 words are 0x05DC, written as 05 and DC.
        out[at + 22] = static_cast<uint8_t>(words >> 8);
        out[at + 23] = static_cast<uint8_t>(words);
        out[at + 25] = 64;
        const bool loop = s != 1;
        // A loop starts at word 1, past the two zero bytes: the lead has 17 words and loops over
        // 16. For the drum, start 0 and length 1 mean no loop.
        const size_t loopWords = loop ? words - 1 : 1;
        out[at + 26] = 0;
        out[at + 27] = loop ? 1 : 0;
        out[at + 28] = static_cast<uint8_t>(loopWords >> 8);
        out[at + 29] = static_cast<uint8_t>(loopWords);
    }
    out[950] = 4;
    out[951] = 127;
    // Players find the number of patterns from the highest one in this list, so it has to go with
    // the two patterns written below.
    const std::array<uint8_t, 4> orders{0, 1, 0, 1};
    std::copy(orders.begin(), orders.end(), out.begin() + 952);
    out[1080] = 'M';
    out[1081] = '.';
    out[1082] = 'K';
    out[1083] = '.';
    for (const Pattern& pattern : patterns)
        for (const auto& row : pattern)
            for (const Note& n : row) {
                // A cell is four bytes, with the sample number split around the 12-bit period.
                // Period 570 (0x23A), sample 3 and effect C with 0x30 become 02 3A 3C 30.
                out.push_back(static_cast<uint8_t>((n.sample & 0xF0) | (n.period >> 8)));
                out.push_back(static_cast<uint8_t>(n.period));
                out.push_back(static_cast<uint8_t>((n.sample & 0x0F) << 4 | n.effect));
                out.push_back(static_cast<uint8_t>(n.parameter));
            }
    // The samples follow one another without gaps, and a player finds them by adding up the
    // lengths in the headers.
    for (const auto& [data, name] : samples)
        for (int8_t v : *data) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The colour table one entry a line, as the repository's issue writes it.
std::string StartupColourText(const std::array<Colour6, 256>& colours) {
    // Written by hand because dump(2) would put every number on a line of its own. The last entry
    // gets no comma, which JSON forbids there.
    std::string text = "{ \"colours\": [\n";
    for (size_t k = 0; k < colours.size(); ++k) {
        text += "  [" + std::to_string(colours[k].r) + ", " + std::to_string(colours[k].g) + ", " +
                std::to_string(colours[k].b) + "]" + (k + 1 < colours.size() ? ",\n" : "\n");
    }
    return text + "] }\n";
}

const char* kReadme =
    "# A new issue\n"
    "\n"
    "Made by `kebpack new`. Every source of the issue is in this folder; the author's\n"
    "guide (issue/README.md in Corvanta's sources, installed by the Debian package as\n"
    "/usr/share/doc/corvanta/authors-guide.md) tells each file's fields and limits. After\n"
    "an edit:\n"
    "\n"
    "    kebpack check .          # every problem, as FILE:LINE: FIELD (GAME): what\n"
    "    kebpack build . out/     # the built resources\n"
    "\n"
    "`kebpack help` lists every command; `kebpack import-picture` turns a paint\n"
    "program's PNG into a picture of this issue.\n";

// Sets the path and the bytes alone; the picture fields are filled by the `picture` lambda in
// ScaffoldIssueFiles instead.
ScaffoldFile Plain(std::string path, std::vector<uint8_t> bytes) {
    ScaffoldFile f;
    f.path = std::move(path);
    f.bytes = std::move(bytes);
    return f;
}

}  // namespace

std::vector<ScaffoldFile> ScaffoldIssueFiles() {
    std::vector<ScaffoldFile> files;
    files.push_back(Plain("README.md", Bytes(kReadme)));
    files.push_back(Plain("issue.json", JsonBytes(IssueJson())));
    ordered_json releases = ordered_json::array();
    // One pass makes both the record and its review file, so they stay in step.
    for (const ScaffoldRelease& r : Releases()) {
        releases.push_back(r.record);
        files.push_back(Plain(std::string("reviews/") + r.slug, Bytes(Lines(r.review))));
    }
    files.push_back(Plain("releases.json", JsonBytes({{"releases", releases}})));
    files.push_back(Plain("groups.json", JsonBytes(GroupsJson())));
    files.push_back(Plain("adverts.json", JsonBytes(AdvertsJson())));
    for (const Article& a : Articles()) files.push_back(Plain(a.file, Bytes(Lines(a.lines))));

    // Computed once and used for the table as well as the start-up picture's palette, so the
    // preview shows the colours the table holds.
    const std::array<Colour6, 256> colours = StartupColours();
    files.push_back(Plain("palettes/StartupColourTable.json", Bytes(StartupColourText(colours))));
    // Hands a picture over as indices and an 8-bit palette rather than as PNG data, leaving
    // `bytes` unset.
    const auto picture = [&](const std::string& name, const Picture& p) {
        ScaffoldFile f;
        f.path = "pictures/" + name;
        f.height = p.height;
        f.pixels = p.pixels;
        f.palette = PngPalette(p.palette);
        files.push_back(f);
    };
    picture("StartupPicture.png", StartupPicture(colours));
    picture("MenuBackdrop.png", MenuBackdrop());
    picture("PageBackdrop.png", PageBackdrop());
    // The numbers 1..4 give the names PictureKindOfFile recognises, so the drawings and the kinds
    // have to keep the same count.
    for (int n = 1; n <= 4; ++n) picture("AdvertPicture" + std::to_string(n) + ".png", AdvertPicture(n));
    files.push_back(Plain("music/keb.snd", Module()));
    return files;
}
