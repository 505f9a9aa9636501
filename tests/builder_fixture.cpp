// The stand-in issue: generated sources of the exact sizes, for the builder's tests.
#include "builder_fixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <png.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Builds a complete issue folder from formulas and fixed texts, so the builder's tests have
// sources they can break at will. WriteStandInIssue drives the rest: it writes the JSON tables,
// then the reviews, articles, pictures, start-up colours and music module. The pixel, palette and
// review path functions are also called by the tests, which compare the builder's results with
// them or rewrite one altered picture. Counts and sizes are tied together across the folder, so a
// change to a generator must keep agreeing with the exact sizes written into issue.json.
constexpr int kReleases = 23;
constexpr int kLines = 602;

// The byte count assumes two bytes for a line end although ArticleText writes a bare LF, so the
// file on disk is one byte per line shorter than `bytes`.
struct ArticleShape {
    const char* file;
    int bytes;  // with CR LF line ends
    int lines;  // counting the empty line after the last line end
};
// These counts leave out the two-byte length word of the built block, so each is 2 below its entry
// in issue.json's articleBytes: 985 here, 987 there.
constexpr ArticleShape kArticles[] = {{"1-notes-from-the-editor.txt", 985, 27},
                                      {"2-warez-in-this-issue.txt", 1647, 39},
                                      {"3-group-scoring-system.txt", 3248, 90},
                                      {"4-review-policy.txt", 2386, 53},
                                      {"5-programmers-note.txt", 1250, 30}};

// Text lines of exactly the given lengths (none longer than 51), from a stand-in phrase.
std::string ArticleText(int article, int bytes, int lines) {
    // The empty line behind the last line end has no text and no line end of its own, so it is
    // taken off before the bytes are shared out.
    const int textLines = lines - 1;
    // For article 1: 26 text lines use 52 bytes for CR LF, which leaves 985 - 52 = 933 characters.
    // 933 / 26 is 35, remainder 23, so the first 23 lines get 36 characters and the last three 35.
    const int chars = bytes - 2 * textLines;
    std::string out;
    for (int k = 0; k < textLines; ++k) {
        const int length = chars / textLines + (k < chars % textLines ? 1 : 0);
        std::string line = "Stand-in article " + std::to_string(article) + ", line " + std::to_string(k + 1) + ":";
        while (static_cast<int>(line.size()) < length) line += " stand-in text";
        // The filler loop may overshoot, so the cut here gives the line its exact length.
        line.resize(static_cast<size_t>(length));
        out += line + "\n";
    }
    return out;
}

// The builder rejects PNG palette values that no 6-bit level produces, so the DAC levels are
// widened with PngLevel first: 63 becomes 255, 32 becomes 130.
std::vector<uint8_t> Encoded(const std::vector<uint8_t>& dac) {
    std::vector<uint8_t> out;
    for (uint8_t v : dac) out.push_back(PngLevel(v));
    return out;
}

// Lays out a four-channel module: a 1084-byte header, one pattern of 1024 bytes, then the sample.
// The order table stays zero, so the single order plays pattern 0.
std::vector<uint8_t> Module() {
    std::vector<uint8_t> m(67978, 0);
    const char title[] = "stand-in module";
    std::copy(title, title + sizeof title - 1, m.begin());
    // Sample 1 fills everything behind the single pattern.
    const int words = (67978 - 1084 - 1024) / 2;
    // Module words are stored high byte first and sample lengths count words. Here 65,870 sample
    // bytes make 32,935 words, stored as 128 and 167.
    m[20 + 22] = static_cast<uint8_t>(words >> 8);
    m[20 + 23] = static_cast<uint8_t>(words);
    m[20 + 25] = 48;  // volume
    m[20 + 29] = 1;   // loop length 1 word: no loop
    m[950] = 1;       // song length
    std::copy_n("M.K.", 4, m.begin() + 1080);
    // The period alternates: rows 0, 16, 32 and 48 get 428, rows 8, 24, 40 and 56 get 339. The
    // high half of the third byte, 1, selects sample 1.
    for (int row = 0; row < 64; row += 8) {  // a note every eight rows on channel 1
        uint8_t* note = m.data() + 1084 + 16 * row;
        const int period = row % 16 == 0 ? 428 : 339;
        note[0] = static_cast<uint8_t>(period >> 8);
        note[1] = static_cast<uint8_t>(period);
        note[2] = 0x10;
    }
    // Every effect in each form the player does, on channel 2; the sample again without a
    // period on channel 1; the pattern ends with D00 and B00.
    const auto put = [&](int row, int channel, uint8_t b2, uint8_t b3) {
        // A row takes 16 bytes, four for each channel, with channels counted from 1. The first two
        // bytes are left alone, so these cells carry no period.
        uint8_t* note = m.data() + 1084 + 16 * row + 4 * (channel - 1);
        note[2] = b2;
        note[3] = b3;
    };
    put(1, 2, 0x01, 0x03);
    put(2, 2, 0x02, 0x03);
    put(3, 2, 0x0A, 0x04);
    put(4, 2, 0x0A, 0x40);
    put(5, 2, 0x0C, 0x40);
    put(6, 2, 0x0F, 0x1F);
    put(7, 2, 0x0F, 0x06);
    put(12, 1, 0x10, 0x00);
    put(63, 3, 0x0D, 0x00);
    put(63, 4, 0x0B, 0x00);
    // The sample is a triangle wave with a period of 32 bytes: phase 0 gives -64, phase 16 gives
    // 64 and phase 31 gives -56, all within a signed byte.
    for (size_t i = 1084 + 1024; i < m.size(); ++i) {
        const int phase = static_cast<int>(i % 32);
        m[i] = static_cast<uint8_t>(static_cast<int8_t>((phase < 16 ? phase : 32 - phase) * 8 - 64));
    }
    return m;
}

}  // namespace

// A missing file or broken JSON ends in an exception from the parser, so a test that misnames a
// source stops instead of editing an empty value.
json ReadJsonFile(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// The library keeps object keys sorted, so a file read, changed and written back keeps its layout
// apart from the change.
void WriteJsonFile(const fs::path& path, const json& value) { WriteTextFile(path, value.dump(2) + "\n"); }

// Binary mode keeps CR, LF and NUL as they are, which lets the tests use this for the module and
// packed blocks too. A file that cannot be opened reads as an empty string.
std::string ReadTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders when needed and replaces any earlier content.
void WriteTextFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// `pixels` must hold width x height bytes, row after row, and `palette` at most 256 triples, the
// room in `entries`.
void WriteIndexedPng(const fs::path& path, int width, int height, const std::vector<uint8_t>& pixels,
                     const std::vector<uint8_t>& palette) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. `png` and `info` are set before this point and
    // not changed after it, so both are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    // Three bytes make one entry: 768 bytes give 256.
    const int count = static_cast<int>(palette.size() / 3);
    for (int i = 0; i < count; ++i) entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_set_PLTE(png, info, entries, count);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// `n` counts from 0 and the name from 1: n = 8 gives 09 and n = 9 gives 10. releases.json stores
// the same path.
std::string StandInReviewPath(int n) {
    return std::string("reviews/") + (n < 9 ? "0" : "") + std::to_string(n + 1) + "-stand-in-release.txt";
}

// The pixels of each picture keep to the palette entries the builder accepts for it, since a
// single pixel outside them fails the whole issue.
std::vector<uint8_t> StandInPicturePixels(const std::string& name) {
    const int height = name.rfind("AdvertPicture", 0) == 0 ? 199 : 200;
    std::vector<uint8_t> p(320 * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t& v = p[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)];
            if (name == "StartupPicture") {
                // Bands in 1..193 and a logo in 230..255; the prompt's 194..198 stay free.
                v = static_cast<uint8_t>(y < 193 ? y + 1 : 0);
                // The logo changes entry every five columns, from 230 at x = 100 to 253 at x =
                // 219.
                if (x >= 100 && x < 220 && y >= 60 && y < 100) v = static_cast<uint8_t>(230 + (x - 100) / 5 % 26);
            } else if (name == "MenuBackdrop") {
                // The top and left edges use entry 0. Elsewhere the sum of the 4-pixel cells wraps
                // at 126, so the last pixel, 79 + 49 = 128, gets 130 + 2 = 132.
                v = (x < 4 || y < 4) ? 0 : static_cast<uint8_t>(130 + (x / 4 + y / 4) % 126);
            } else if (name == "PageBackdrop") {
                // Row 0 gets 121 and row 199 gets 121 + 57 = 178, the two ends of the accepted
                // range.
                v = static_cast<uint8_t>(121 + y * 58 / 200);
            } else {
                // The digit at the end of the name makes the four adverts differ. Large sums wrap
                // in the byte: 312 in the last corner of advert 4 becomes 56.
                const int n = name.back() - '0';
                v = static_cast<uint8_t>((x / 10 + y / 10) * n + (x / 40) * 16);
            }
        }
    }
    return p;
}

// Returns 256 triples of 6-bit levels; entries that no branch sets stay black.
std::vector<uint8_t> StandInPalette(const std::string& name) {
    std::vector<uint8_t> dac(768);
    for (int e = 0; e < 256; ++e) {
        uint8_t* c = dac.data() + 3 * e;
        if (name == "MenuBackdrop") {
            // Entry 130 is (10, 4, 6) and entry 255 is (51, 34, 26).
            if (e >= 130) {  // a brown ramp, at most 51 like the original's
                c[0] = static_cast<uint8_t>(10 + (e - 130) * 41 / 125);
                c[1] = static_cast<uint8_t>(4 + (e - 130) * 30 / 125);
                c[2] = static_cast<uint8_t>(6 + (e - 130) * 20 / 125);
            }
        } else if (name == "PageBackdrop") {
            // Blue rises from 0 at entry 120 to 63 at 183, then falls from 63 at 184 to 0 at 247.
            if (e >= 120 && e < 248) c[2] = static_cast<uint8_t>(e - 120 < 64 ? e - 120 : 247 - e);
        } else {
            // StartupPicture comes here too, with the letter e as its digit: n is 53. The
            // remainders by 64 still keep the levels in 0..63.
            const int n = name.back() - '0';
            c[0] = static_cast<uint8_t>((e * n) % 64);
            c[1] = static_cast<uint8_t>((e / 4 + 16 * n) % 64);
            c[2] = static_cast<uint8_t>(63 - e % 64);
        }
    }
    return dac;
}

namespace {

// Twelve characters hold any 32-bit int with its sign and the closing NUL.
std::string TwoDigits(int n) {
    char text[12];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

void WriteStandInIssue(const fs::path& dir) {
    fs::create_directories(dir);
    WriteTextFile(dir / "README.md", "Stand-in issue for the builder's tests; not the magazine's content.\n");

    // The JSON array counts from 0, so group g stands at index g - 1.
    json groups = json::array();
    for (int g = 1; g <= 14; ++g) {
        const std::string n = TwoDigits(g);
        // Group 3's name is quoted and group 1 has a font-2 caption.
        groups.push_back({{"tag", "STAND-IN G" + n},
                          {"name", (g == 3 ? "Stand-in \"Group\" " : "Stand-in Group ") + n},
                          {"caption", (g == 1 ? "\xE2\x88\x9A"
                                                "2"
                                              : "") +
                                          ("Stand-in Group " + n + " (caption)")},
                          {"priorMeggage", 1000000 * g},
                          {"priorScore", g == 2 ? 2.5 : 0}});
    }
    // Group 2's prior score of 2.5 covers a half, the finest step the builder takes.
    WriteJsonFile(dir / "groups.json", {{"groups", groups}});

    // The issue's own words and its game types, and issue 2's exact sizes, which the
    // stand-in keeps.
    json types = json::array();
    for (const char* name :
         {"Action/Arcade", "Educational", "Board Game", "Card Game", "Role Playing", "Sports Sim.", "Flight Sim.",
          "Gambling Sim.", "Auto Sim.", "Graphic Advent.", "Text Adventure", "Non-Releases", "Updates & Add-Ons"})
        types.push_back({{"name", name}, {"menu", std::string(name) + " (menu)"}});
    // The sizes stated here must match what is generated below: 23 records, 602 review lines, the
    // module's length, and each article plus its length word.
    WriteJsonFile(dir / "issue.json",
                  {{"title", "Stand-in  Issue# 0"},
                   {"date", "A day of the tests"},
                   {"published", "1993-02-07"},
                   {"credit", "A \u00B7 Stand-in \u00B7 Release"},
                   {"titlePictureShows", "The stand-in title picture"},
                   {"articles", {"Article One", "Article Two", "Article Three", "Article Four", "Article Five"}},
                   {"gameTypes", types},
                   {"exactSizes",
                    {{"records", 23},
                     {"reviewLines", 602},
                     {"moduleBytes", 67978},
                     {"articleBytes", {987, 1649, 3250, 2388, 1252}}}}});

    json adverts = json::array();
    for (int n = 1; n <= 4; ++n)
        adverts.push_back({{"caption", "Stand-in Board " + std::to_string(n) + " [SI] [TEST]"},
                           {"shows", "STAND-IN BOARD " + std::to_string(n)}});
    WriteJsonFile(dir / "adverts.json", {{"adverts", adverts}});

    json releases = json::array();
    for (int i = 0; i < kReleases; ++i) {
        const std::string n = TwoDigits(i + 1);
        // Records 0 and 1 take the two indexes of the Other list, 0 and 15. The rest run through
        // the groups: record 2 is in 3, record 13 in 14, record 14 in 1.
        const int group = i == 0 ? 0 : i == 1 ? 15 : (i % 14) + 1;
        // Record 2 has no game type; the others cycle through 1 to 13.
        const int type = i == 2 ? 0 : (i % 13) + 1;
        // The number in the game name keeps names apart within their first eight characters, which
        // the builder demands. The remainders by 11 keep the ratings in 0..10.
        releases.push_back({{"review", StandInReviewPath(i)},
                            {"gameName", "R" + n + " Stand-in Release"},
                            {"fileInfo", "SI" + n + ".ZIP 1.2 MB"},
                            {"diskCount", 1 + i % 3},
                            {"groupText", "SI-OUTSIDE"},
                            {"releaseDate", "12/05/93"},
                            {"distributor", "SI-DIST"},
                            {"installedSize", 1000000 + 12345 * i},
                            {"zipSize", 500000 + 25000 * i},
                            {"gameTypeText", "Stand-in Type"},
                            {"soundInfo", "Stand-in sound cards"},
                            {"videoInfo", "VGA"},
                            {"gameTypeIndex", type},
                            {"groupIndex", group},
                            {"installNotes1", "Stand-in notes, line one"},
                            {"installNotes2", "Stand-in notes, line two"},
                            {"reviewTime", "2 hours"},
                            {"docsInfo", "Stand-in docs"},
                            {"cheatsInfo", "None"},
                            {"reviewer", "Stand-in Reviewer"},
                            {"playability", i % 11},
                            {"graphics", (i + 3) % 11},
                            {"originality", (i + 5) % 11},
                            {"sound", (i + 7) % 11},
                            {"quality", i % 4},
                            {"bonus", i % 3},
                            {"penalty", i % 2}});
        // 602 lines over 23 reviews: 26 each, and one more for the first four.
        const int lines = kLines / kReleases + (i < kLines % kReleases ? 1 : 0);
        std::string text;
        for (int k = 0; k < lines; ++k) {
            if (k == 0) {
                // In code page 437 this heading is 45 bytes, within the limit of 50. The literals
                // are split because a hex escape would swallow a digit behind it.
                text +=
                    "\xC2\xB7"
                    "2Stand-in review " +
                    n +
                    " \xC2\xB7"
                    "1(not the issue's text)\n";
            } else if (k % 9 == 4) {
                text += "\n";  // an empty line record
            } else {
                text += "Stand-in line " + std::to_string(k + 1) + " of review " + n + ". Glyphs `z\n";
            }
        }
        WriteTextFile(dir / StandInReviewPath(i), text);
    }
    WriteJsonFile(dir / "releases.json", {{"releases", releases}});

    for (int a = 0; a < 5; ++a)
        WriteTextFile(dir / "articles" / kArticles[a].file, ArticleText(a + 1, kArticles[a].bytes, kArticles[a].lines));

    for (const std::string name : {"StartupPicture", "MenuBackdrop", "PageBackdrop", "AdvertPicture1", "AdvertPicture2",
                                   "AdvertPicture3", "AdvertPicture4"}) {
        // This height must equal the one in StandInPicturePixels, since the PNG writer reads 320
        // bytes for every row.
        const int height = name.rfind("AdvertPicture", 0) == 0 ? 199 : 200;
        WriteIndexedPng(dir / "pictures" / (name + ".png"), 320, height, StandInPicturePixels(name),
                        Encoded(StandInPalette(name)));
    }

    // These are plain 6-bit levels, not PNG ones: entry 70 is (6, 18, 57).
    json colours = json::array();
    for (int k = 0; k < 256; ++k) colours.push_back({k % 64, (k * 3) % 64, 63 - k % 64});
    WriteJsonFile(dir / "palettes" / "StartupColourTable.json", {{"colours", colours}});

    const std::vector<uint8_t> module = Module();
    // The plain stream below does not create folders, so this must come first.
    fs::create_directories(dir / "music");
    std::ofstream(dir / "music" / "keb.snd", std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
}
