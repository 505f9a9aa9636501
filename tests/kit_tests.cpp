// The author's kit: kebpack's help, `check` with its lines and games, the warnings,
// `import-picture` and `new`.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "build_issue.h"
#include "builder_fixture.h"
#include "kit.h"
#include "picture_kinds.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Inside single quotes the shell interprets nothing. A quote in the word closes the string, adds
// an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

fs::path FreshDirectory(const std::string& stem) {
    // mkdtemp creates the directory and writes its real name over the six X's, so the string must
    // be writable and holds the final path afterwards.
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The kebpack program with these arguments, its status and both outputs.
Outcome Kebpack(const std::vector<std::string>& args) {
    // Made at the first run and kept for the whole process. Each run overwrites the same two
    // files, so they are read back before returning and two runs must not overlap.
    static const fs::path outputs = FreshDirectory("corvanta-kit-run");
    std::string command = KEBPACK_PROGRAM;
    // Appended piece by piece: GCC 12 at -O2 takes " " + a temporary string for an
    // overlapping copy inside std::string (a false -Wrestrict).
    for (const auto& a : args) command.append(" ").append(Quoted(a));
    command += " >" + Quoted((outputs / "out").string()) + " 2>" + Quoted((outputs / "err").string());
    Outcome r;
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which no exit code from 0 to 255 can equal.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadTextFile(outputs / "out");
    r.err = ReadTextFile(outputs / "err");
    return r;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty line, and a last line without one is still
    // returned.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stand-in issue with each record and group on a line of its own, so that a field's
// line is the record's: records from line 3, groups from line 3.
void OneLineEach(const fs::path& dir, const std::string& file, const std::string& key) {
    const json j = ReadJsonFile(dir / file);
    std::string text = "{\n\"" + key + "\": [\n";
    // Record i lands on line i + 3, as the brace and the key take the first two lines. Only the
    // array under this key is written back; any other member of the top object would be lost.
    for (size_t i = 0; i < j[key].size(); ++i) text += j[key][i].dump() + (i + 1 < j[key].size() ? ",\n" : "\n");
    WriteTextFile(dir / file, text + "]\n}\n");
}

// The file is written anew in WriteJsonFile's layout, so a test that expects line numbers must
// call OneLineEach afterwards.
void EditJson(const fs::path& file, const std::function<void(json&)>& edit) {
    json j = ReadJsonFile(file);
    edit(j);
    WriteJsonFile(file, j);
}

// The stand-in's start-up picture previews the red glow as the magazine draws it, so the
// stand-in gives no warning.
void GlowingStartupPreview(const fs::path& dir) {
    std::vector<uint8_t> palette = StandInPalette("StartupPicture");
    palette[0] = palette[1] = palette[2] = 0;
    // Red falls by 2 a step while green and blue stay 0: entry 230 has 63, entry 240 has 43 and
    // entry 255 has 13.
    for (int e = 230; e <= 255; ++e) {
        palette[3 * static_cast<size_t>(e)] = static_cast<uint8_t>(63 - 2 * (e - 230));
        palette[3 * static_cast<size_t>(e) + 1] = palette[3 * static_cast<size_t>(e) + 2] = 0;
    }
    // Up to here the levels are the magazine's, 0 to 63; the PNG needs them scaled, so this comes
    // after all the edits.
    for (uint8_t& v : palette) v = PngLevel(v);
    WriteIndexedPng(dir / "pictures/StartupPicture.png", 320, 200, StandInPicturePixels("StartupPicture"), palette);
}

class Kit : public ::testing::Test {
protected:
    // The order matters: the picture and the two JSON files are rewritten in place, so the issue
    // must have been written first.
    static void SetUpTestSuite() {
        pristine_ = new fs::path(FreshDirectory("corvanta-kit-issue"));
        WriteStandInIssue(*pristine_);
        GlowingStartupPreview(*pristine_);
        OneLineEach(*pristine_, "releases.json", "releases");
        OneLineEach(*pristine_, "groups.json", "groups");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*pristine_);
        delete pristine_;
    }
    // Runs after a failed ASSERT as well, so a test that stops early still has its directories
    // removed.
    void TearDown() override {
        for (const auto& d : made_) fs::remove_all(d);
    }
    fs::path Copy() {
        const fs::path dir = Fresh();
        // The target already exists, as Fresh creates it, so the contents of the shared issue are
        // copied straight into it.
        fs::copy(*pristine_, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return dir;
    }
    fs::path Fresh() {
        // Recorded as soon as it is made, so that TearDown finds it whatever the test does next.
        made_.push_back(FreshDirectory("corvanta-kit-case"));
        return made_.back();
    }

private:
    // Shared by all tests of the suite, which must change only what Copy gives them; an edit here
    // would leak into later tests.
    static fs::path* pristine_;
    std::vector<fs::path> made_;
};
fs::path* Kit::pristine_ = nullptr;

// The record counts from 0, and the name is read from the file as it stands at the call, after any
// edit.
std::string GameName(const fs::path& dir, int record) {
    return ReadJsonFile(dir / "releases.json")["releases"][static_cast<size_t>(record)]["gameName"];
}

}  // namespace

TEST(KitHelp, EveryCommandHasItsUsageAndOptionsAndBadWordsAreNamed) {
    const Outcome all = Kebpack({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_TRUE(all.err.empty()) << all.err;
    ASSERT_FALSE(KebpackCommands().empty());
    // The loop runs over the program's own command table, so a command added there is tested
    // without a change here.
    for (const KebpackCommand& c : KebpackCommands()) {
        const std::string synopsis(c.synopsis);
        EXPECT_TRUE(Contains(all.out, "kebpack " + synopsis)) << synopsis;
        // Both spellings, "help NAME" and "NAME --help", must give the same kind of answer.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"help", std::string(c.name)}, {std::string(c.name), "--help"}}) {
            const Outcome one = Kebpack(args);
            EXPECT_EQ(one.status, 0) << args[0] << " " << args[1];
            // rfind from position 0 is a test for "starts with", so nothing may be printed before
            // the usage line.
            EXPECT_EQ(one.out.rfind("usage: kebpack " + synopsis + "\n", 0), 0u) << one.out;
            // Every option of the synopsis is explained below it.
            for (std::string_view option : {"--8k", "--literals", "--kind"})
                if (Contains(synopsis, std::string(option))) {
                    // The search begins at the first newline, past the usage line, as the synopsis
                    // itself names the option and would satisfy it.
                    EXPECT_TRUE(Contains(one.out.substr(one.out.find('\n')), std::string(option) + " ")) << one.out;
                }
        }
    }
    EXPECT_TRUE(Contains(Kebpack({"help", "watch"}).out, "rebuild the issue file on every save"));
    EXPECT_EQ(Kebpack({"help"}).out, all.out);

    struct Bad {
        std::vector<std::string> args;
        std::string named;
    };
    for (const Bad& bad : std::vector<Bad>{{{"--bogus"}, "\"--bogus\""},
                                           {{"frobnicate", "x"}, "\"frobnicate\""},
                                           {{"help", "frobnicate"}, "\"frobnicate\""},
                                           {{}, "no command"}}) {
        const Outcome r = Kebpack(bad.args);
        // Wrong usage has a status of its own, names the offending word on the error output and
        // leaves the standard output empty.
        EXPECT_EQ(r.status, kUsageStatus) << bad.named;
        EXPECT_TRUE(Contains(r.err, bad.named)) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(KitLines, AJsonPathIsFoundAtItsLineWhateverStandsBeforeIt) {
    const std::string text =
        "{\n"
        "  \"a\": \"[{\\\"b\\\": 1}]\",\n"        // 2: brackets and quotes inside a string
        "  \"list\": [\n"                         // 3
        "    {\"b\": [1, [2, 3], {\"c\": 4}],\n"  // 4
        "     \"d\": \"x\"},\n"                   // 5
        "    {\n"                                 // 6
        "      \"b\\u0062\": 0,\n"                // 7: an escaped key is not "b"
        "      \"b\": true\n"                     // 8
        "    },\n"
        "    []\n"  // 10
        "  ],\n"
        "  \"e\": {\"f\": null}\n"  // 12
        "}\n";
    struct Case {
        const char* path;
        // The line counts from 1, and reached counts the path's steps that were found: list[1].b
        // has three, while list[1].missing stops after two.
        int line, reached;
    };
    for (const Case& c : std::vector<Case>{{"a", 2, 1},
                                           {"list", 3, 1},
                                           {"list[0]", 4, 2},
                                           {"list[0].b", 4, 3},
                                           {"list[0].d", 5, 3},
                                           {"list[1]", 6, 2},
                                           {"list[1].b", 8, 3},
                                           {"list[2]", 10, 2},
                                           {"list[1].missing", 6, 2},  // shown at the object that lacks it
                                           {"list[3]", 3, 1},          // beyond the array: at the array
                                           {"e.f", 12, 2},
                                           {"nothing", 0, 0},
                                           {"a[", 0, 0}}) {
        // Starts at a value no case expects, so a call that leaves it unset fails even where 0 is
        // wanted.
        int reached = -1;
        EXPECT_EQ(JsonValueLine(text, c.path, &reached), c.line) << c.path;
        EXPECT_EQ(reached, c.reached) << c.path;
    }
    // The path is taken from the front of a problem's text: it ends at the comma or the space, and
    // text that begins with a digit has none.
    EXPECT_EQ(LeadingJsonPath("releases[3].groupText, distributor, releaseDate"), "releases[3].groupText");
    EXPECT_EQ(LeadingJsonPath("colours[5]"), "colours[5]");
    EXPECT_EQ(LeadingJsonPath("pixel (3, 4)"), "pixel");
    EXPECT_EQ(LeadingJsonPath("12"), "");
}

// One pass names every problem, each at its line with the release's game.
TEST_F(Kit, CheckNamesEveryProblemByLineFieldAndGame) {
    const fs::path dir = Copy();
    const std::string d = dir.string() + "/";
    // Four records are broken in four different ways: a missing field, a value out of range, an
    // unknown field and a name one character over the limit of 35.
    EditJson(dir / "releases.json", [](json& j) {
        j["releases"][1].erase("reviewer");
        j["releases"][2]["playability"] = 12;
        j["releases"][4]["bogus"] = true;
        j["releases"][6]["gameName"] = std::string(36, 'G');
    });
    OneLineEach(dir, "releases.json", "releases");
    EditJson(dir / "groups.json", [](json& j) { j["groups"][2]["tag"] = std::string(16, 'T'); });
    OneLineEach(dir, "groups.json", "groups");
    WriteTextFile(dir / "adverts.json", "{ \"adverts\": [\n\n  { \"caption\": \"x\" ,, } ] }\n");
    std::string review = ReadTextFile(dir / StandInReviewPath(3));
    review.insert(review.find('\n') + 1, std::string(51, 'L') + "\n");
    WriteTextFile(dir / StandInReviewPath(3), review);

    const Outcome r = Kebpack({"check", dir.string()});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> wanted = {
        d + "releases.json:4: releases[1].reviewer (" + GameName(dir, 1) + "): missing",
        d + "releases.json:5: releases[2].playability (" + GameName(dir, 2) + "): 12 is outside 0..10",
        d + "releases.json:7: releases[4].bogus (" + GameName(dir, 4) + "): unknown field",
        d + "releases.json:9: releases[6].gameName (" + std::string(36, 'G') + "): 36 characters; at most 35",
        d + "groups.json:5: groups[2].tag: 16 characters; at most 15",
        d + StandInReviewPath(3) + ":2: 51 bytes after conversion",
        d + "adverts.json:3: not valid JSON",
    };
    for (const std::string& w : wanted) {
        bool found = false;
        // Only the start of the line is compared, so the wording after the wanted part is free to
        // change.
        for (const std::string& line : LinesOf(r.err)) found = found || line.rfind(w, 0) == 0;
        EXPECT_TRUE(found) << "wanted a line starting \"" << w << "\"; got\n" << r.err;
    }
    // Four from the releases and one each from the groups, the review and the adverts; the total
    // shows that nothing else was reported.
    EXPECT_TRUE(Contains(r.err, "kebpack check: 7 problems"));
    EXPECT_TRUE(r.out.empty());

    // build reports the same lines and writes nothing.
    const Outcome b = Kebpack({"build", dir.string(), (dir / "out").string()});
    EXPECT_EQ(b.status, 1);
    for (const std::string& w : wanted) EXPECT_TRUE(Contains(b.err, w)) << w << "\n" << b.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(Kit, WarningsNameWhatBuildsButIsSurelyWrong) {
    // The stand-in as it is: it builds, with nothing to warn of.
    const Outcome clean = Kebpack({"check", Copy().string()});
    // The later count of warnings relies on this: with none to begin with, each one found there
    // comes from the edits below.
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "");

    const fs::path dir = Copy();
    const std::string d = dir.string() + "/";
    // Review 5: line 3 turns the text invisible, line 5 visible again; a code at the end
    // of line 7 hides nothing there but line 8, up to line 9's code.
    std::vector<std::string> lines = LinesOf(ReadTextFile(dir / StandInReviewPath(5)));
    // The two bytes are a middle dot in UTF-8. The digit stands in a literal of its own because a
    // hex escape takes every hex digit that follows, and "\xB78" would be read as one number.
    // Cutting the line to 40 leaves room for the code.
    lines[2] =
        "\xC2\xB7"
        "8" +
        lines[2].substr(0, 40);
    lines[4] =
        "\xC2\xB7"
        "4" +
        lines[4].substr(0, 40);
    lines[6] = lines[6].substr(0, 40) +
               "\xC2\xB7"
               "9";
    lines[8] =
        "\xC2\xB7"
        "1" +
        lines[8].substr(0, 40);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    WriteTextFile(dir / StandInReviewPath(5), text);
    // Group 7's name is group 2's in other capitals; group 9's tag is group 8's.
    EditJson(dir / "groups.json", [](json& j) {
        // The numbers in the names run one ahead of the array, so this clash is reported against
        // groups[1].
        j["groups"][7]["name"] = "STAND-IN GROUP 02";
        j["groups"][9]["tag"] = j["groups"][8]["tag"];
    });
    OneLineEach(dir, "groups.json", "groups");
    WriteTextFile(dir / "reviews/99-forgotten.txt", "A review no record names.\n");
    // The page backdrop's preview of entry 140 is not the viewer's blue 20; the menu's
    // palette has a colour in entry 5, which the menu never loads.
    std::vector<uint8_t> page = StandInPalette("PageBackdrop");
    // Three bytes an entry, so this is the red of entry 140, which then shows (40, 0, 20).
    page[3 * 140] = 40;
    for (uint8_t& v : page) v = PngLevel(v);
    WriteIndexedPng(dir / "pictures/PageBackdrop.png", 320, 200, StandInPicturePixels("PageBackdrop"), page);
    std::vector<uint8_t> menu = StandInPalette("MenuBackdrop");
    // The added 1 picks the green byte, so entry 5 becomes (0, 30, 0).
    menu[3 * 5 + 1] = 30;
    for (uint8_t& v : menu) v = PngLevel(v);
    WriteIndexedPng(dir / "pictures/MenuBackdrop.png", 320, 200, StandInPicturePixels("MenuBackdrop"), menu);

    // Both commands must give the same warnings and still succeed; only build takes an output
    // path.
    for (const char* command : {"check", "build"}) {
        std::vector<std::string> args{command, dir.string()};
        if (std::string(command) == "build") args.push_back((dir / "out").string());
        const Outcome r = Kebpack(args);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
        const std::vector<std::string> wanted = {
            d + StandInReviewPath(5) +
                ":3: warning: text in colour \xC2\xB7"
                "8",
            "lines 3..4;",
            d + StandInReviewPath(5) +
                ":8: warning: text in colour \xC2\xB7"
                "9",
            d + "groups.json:10: warning: groups[7].name: \"STAND-IN GROUP 02\" is also the name of groups[1]",
            d + "groups.json:12: warning: groups[9].tag: \"" +
                ReadJsonFile(dir / "groups.json")["groups"][8]["tag"].get<std::string>() +
                "\" is also the tag of groups[8]",
            d + "reviews/99-forgotten.txt: warning: no record in releases.json names this review",
            d + "pictures/PageBackdrop.png: warning: palette entry 140: its pixels show (40, 0, 20) in the PNG, but "
                "the magazine draws entry 140 as (0, 0, 20)",
            d + "pictures/MenuBackdrop.png: warning: palette entry 5: holds the colour (0, 30, 0)",
        };
        for (const std::string& w : wanted) EXPECT_TRUE(Contains(r.err, w)) << command << ": " << w << "\n" << r.err;
        size_t warnings = 0;
        for (const std::string& line : LinesOf(r.err)) warnings += Contains(line, ": warning: ") ? 1 : 0;
        // Two for the review's colours, two for the groups, one for the forgotten review and two
        // for the pictures. An extra warning fails here even when all the wanted ones are present.
        EXPECT_EQ(warnings, 7u) << r.err;
    }
}

namespace {

// A truecolour PNG (with alpha when `alpha`), 8 or 16 bits a channel.
void WriteRgbPng(const fs::path& path, int width, int height, const std::vector<uint8_t>& rgba, bool alpha,
                 int depth = 8) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = alpha ? 4 : 3;
    const int bytes = depth / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(width * height * channels * bytes));
    // The source has four bytes a pixel even when no alpha is written; the fourth is then skipped.
    // At 16 bits the byte is written twice, 200 becoming 200 * 257 = 51400, which is the same
    // fraction of full scale.
    for (size_t i = 0; i < static_cast<size_t>(width * height); ++i)
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bytes; ++b)
                rows[(i * static_cast<size_t>(channels) + static_cast<size_t>(c)) * static_cast<size_t>(bytes) +
                     static_cast<size_t>(b)] = rgba[4 * i + static_cast<size_t>(c)];
    // libpng reports an error by jumping back here, so this must be set before the first writing
    // call. The rows are built earlier, so the jump does not skip their construction or
    // destruction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.data() + static_cast<size_t>(y * width * channels * bytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Every pixel's colour as the magazine would show it from the picture's PNG palette.
std::vector<Colour6> ShownColours(const fs::path& file) {
    PngImage image;
    std::string problem;
    // A picture without a palette is refused, as the loop below looks each pixel up by its entry.
    if (!ReadPngFile(file, image, problem) || !image.indexed) throw std::runtime_error(file.string() + ": " + problem);
    std::vector<Colour6> out;
    // Dropping two bits takes a PNG level back to the magazine's range: 255 becomes 63.
    for (uint8_t e : image.indices)
        out.push_back({static_cast<uint8_t>(image.palette[3 * e] >> 2),
                       static_cast<uint8_t>(image.palette[3 * e + 1] >> 2),
                       static_cast<uint8_t>(image.palette[3 * e + 2] >> 2)});
    return out;
}

}  // namespace

// A paint program's picture, truecolour or with alpha, comes back as the indexed picture
// the builder takes, in the same colours.
TEST_F(Kit, ImportPictureGivesThePictureTheBuilderTakesInTheSameColours) {
    // Levels are rounded to the nearest step, not cut: 128 * 63 / 255 is 31.6 and gives 32, 2
    // gives 0.49 and so 0, and 3 gives 0.74 and so 1, where a shift by two bits would give 0.
    EXPECT_EQ(SixBitLevel(255), 63);
    EXPECT_EQ(SixBitLevel(128), 32);
    EXPECT_EQ(SixBitLevel(2), 0);
    EXPECT_EQ(SixBitLevel(3), 1);

    const fs::path dir = Copy();
    const fs::path work = Fresh();
    int n = 0;
    for (const IssuePicture& picture : IssuePictures()) {
        const fs::path original = dir / "pictures" / picture.file;
        PngImage image;
        std::string problem;
        ASSERT_TRUE(ReadPngFile(original, image, problem)) << problem;
        // Taken before the original is removed, as these are the colours the import must bring
        // back.
        const std::vector<Colour6> before = ShownColours(original);
        // Alternately plain truecolour, RGBA at 16 bits, and RGBA with see-through
        // pixels whose colour, laid on black, is black.
        std::vector<uint8_t> rgba = image.rgba;
        for (size_t i = 0; i < before.size(); ++i) {
            const Colour6 c = before[i];
            rgba[4 * i] = PngLevel(c.r), rgba[4 * i + 1] = PngLevel(c.g), rgba[4 * i + 2] = PngLevel(c.b);
            rgba[4 * i + 3] = 255;
            // The hidden colour is a light grey, so an importer that ignored alpha would show grey
            // where black is expected.
            if (n % 3 == 2 && c == Colour6{})
                rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 200, rgba[4 * i + 3] = 0;
        }
        const fs::path in = work / ("in-" + picture.file);
        // The remainder of n by 3 picks the form: 0 has no alpha, 1 has alpha at 16 bits, 2 has
        // alpha at 8 bits.
        WriteRgbPng(in, image.width, image.height, rgba, n % 3 != 0, n % 3 == 1 ? 16 : 8);
        // With the original gone, whatever is read back below must have been written by the
        // import.
        fs::remove(original);
        const Outcome r = Kebpack({"import-picture", in.string(), original.string()});
        EXPECT_EQ(r.status, 0) << picture.file << "\n" << r.err;
        // Colours are compared and not entries, so the import may number its palette differently.
        EXPECT_EQ(ShownColours(original), before) << picture.file;
        ++n;
    }
    IssueData issue;
    BuildErrors errors;
    // The whole issue is read with every picture replaced, which shows that the builder accepts
    // the imported files.
    EXPECT_TRUE(ReadIssue(dir, issue, errors)) << (errors.messages.empty() ? "" : errors.messages[0]);
    const Outcome check = Kebpack({"check", dir.string()});
    EXPECT_EQ(check.err, "");
}

TEST_F(Kit, ImportPictureMapsColoursIntoTheRangeOrSaysWhyNot) {
    const fs::path work = Fresh();
    // A picture of `colours` distinct colours besides black, none of them one the
    // magazine sets itself.
    const auto picture = [&](const std::string& name, int height, int colours) {
        std::vector<uint8_t> rgba(320 * static_cast<size_t>(height) * 4, 0);
        for (size_t i = 0; i < 320 * static_cast<size_t>(height); ++i) {
            // k runs from 1 to 400 and starts over, so every wanted colour occurs many times;
            // pixels with a larger k stay black.
            const int k = 1 + static_cast<int>(i % 400);
            if (k <= colours) {
                // Green takes k modulo 64 and blue 1 + k / 64, so each k has a colour of its own:
                // 126 gives green 62 and blue 2. Blue is at least 1, so none of them is black.
                rgba[4 * i + 1] = PngLevel(static_cast<uint8_t>(k % 64));
                rgba[4 * i + 2] = PngLevel(static_cast<uint8_t>(1 + k / 64));
            }
            rgba[4 * i + 3] = 255;
        }
        WriteRgbPng(work / name, 320, height, rgba, false);
        return (work / name).string();
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in the output; for status 0, the picture's entries are checked
    };
    const std::string out = (work / "out.png").string();
    // Limits are tried from both sides where possible: a menu picture takes 126 colours and
    // refuses 127. The kind comes from --kind or else from the output's file name, which is why
    // picture.png needs the option. The inputs are written while this table is built, before the
    // first run.
    const std::vector<Case> cases = {
        {{"--kind", "menu", picture("m126.png", 200, 126), out}, 0, "(menu picture)"},
        {{"--kind", "menu", picture("m127.png", 200, 127), out}, 1, "127 distinct colours"},
        {{picture("a255.png", 199, 255), (work / "AdvertPicture3.png").string()}, 0, "(advert picture)"},
        {{picture("s.png", 200, 196), (work / "StartupPicture.png").string()}, 1, "room for 195"},
        {{picture("p.png", 200, 100), (work / "PageBackdrop.png").string()}, 0, "not on the viewer's blue ramp"},
        {{picture("a200.png", 200, 10), (work / "AdvertPicture1.png").string()}, 1, "320 x 199"},
        {{picture("x.png", 200, 10), (work / "picture.png").string()}, 1, "--kind"},
        {{"--kind", "poster", picture("y.png", 200, 10), out}, 1, "\"poster\""},
        {{"--colour", "x", "y"}, kUsageStatus, "\"--colour\""},
        {{"--kind", "advert", (work / "missing.png").string(), out}, 1, "missing"},
    };
    for (const Case& c : cases) {
        // Several cases share this output, and one left by an earlier success would spoil the
        // check that a refused import writes nothing.
        fs::remove(work / "out.png");
        const Outcome r = Kebpack([&] {
            std::vector<std::string> a{"import-picture"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }());
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_TRUE(Contains(r.out + r.err, c.message)) << c.message << "\n" << r.out << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(work / "out.png")) << c.message;
            continue;
        }
        const fs::path written = c.args.back();
        // The kind is found the same two ways as for the command, from the option or from the
        // output's name.
        const PictureKind* kind = c.args[0] == "--kind" ? &PictureKindNamed(c.args[1]) : PictureKindOfFile(written);
        PngImage image;
        std::string problem;
        ASSERT_TRUE(ReadPngFile(written, image, problem)) << problem;
        ASSERT_TRUE(image.indexed);
        // No pixel may use an entry that this kind of picture leaves unused.
        for (uint8_t e : image.indices) ASSERT_NE(kind->use[e], EntryUse::Unused) << c.message << " entry " << int(e);
        for (size_t e = 0; e < 256; ++e) {
            const uint8_t* p = image.palette.data() + 3 * e;
            // Going to 6 bits and back must change nothing, so each palette byte is exactly one of
            // the magazine's 64 levels. This holds for all 256 entries, whether or not a pixel
            // uses them.
            for (int k = 0; k < 3; ++k) ASSERT_EQ(PngLevel(static_cast<uint8_t>(p[k] >> 2)), p[k]) << "6-bit steps";
            // Entries the magazine sets itself must hold its colours, so that the PNG previews
            // what will be shown.
            if (kind->use[e] == EntryUse::Fixed) {
                EXPECT_EQ((Colour6{static_cast<uint8_t>(p[0] >> 2), static_cast<uint8_t>(p[1] >> 2),
                                   static_cast<uint8_t>(p[2] >> 2)}),
                          kind->fixed[e]);
            }
        }
    }
}

TEST_F(Kit, NewWritesAnIssueThatChecksCleanAndRefusesAFolderInUse) {
    // Only the parent exists, so the command has to create the folder itself.
    const fs::path dir = Fresh() / "my-issue";
    const Outcome made = Kebpack({"new", dir.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const Outcome check = Kebpack({"check", dir.string()});
    EXPECT_EQ(check.status, 0) << check.err;
    // The summary line may be there, but a problem or warning begins with a file's path and so
    // fails.
    for (const std::string& line : LinesOf(check.err))
        EXPECT_EQ(line.rfind("kebpack check:", 0), 0u) << "not a clean check: " << line;
    // Every game type and group the records use is there.
    const json issue = ReadJsonFile(dir / "issue.json");
    const json groups = ReadJsonFile(dir / "groups.json");
    const json releases = ReadJsonFile(dir / "releases.json");
    for (const json& r : releases["releases"]) {
        // The indexes in the records count from 1, so both 1 and the size of the list are valid
        // and 0 is not.
        EXPECT_GE(r["gameTypeIndex"].get<int>(), 1);
        EXPECT_LE(r["gameTypeIndex"].get<size_t>(), issue["gameTypes"].size());
        EXPECT_GE(r["groupIndex"].get<int>(), 1);
        EXPECT_LE(r["groupIndex"].get<size_t>(), groups["groups"].size());
    }
    EXPECT_EQ(groups["groups"].size(), 2u);

    // The same bytes every time, into an empty folder too.
    const fs::path again = Fresh();
    ASSERT_EQ(Kebpack({"new", again.string()}).status, 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Folders have no bytes to compare; the files in them are reached by the recursive walk.
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(ReadTextFile(entry.path()), ReadTextFile(again / fs::relative(entry.path(), dir))) << entry.path();
    }

    // A folder in use, or a file, is left as it was.
    WriteTextFile(dir / "releases.json", "edited\n");
    const Outcome twice = Kebpack({"new", dir.string()});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(Contains(twice.err, "not empty")) << twice.err;
    EXPECT_EQ(ReadTextFile(dir / "releases.json"), "edited\n");
    // A path that names a file is refused with a message of its own, distinct from the one for a
    // folder in use.
    const Outcome file = Kebpack({"new", (dir / "releases.json").string()});
    EXPECT_EQ(file.status, 1);
    EXPECT_TRUE(Contains(file.err, "not a folder")) << file.err;
}
