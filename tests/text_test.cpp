// The fonts and the two renderers, pixel by pixel over the real frame buffer, and the
// number conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "text/text.h"

namespace {

// Draws short strings at chosen positions and compares the bytes left in video memory with pixel
// colours worked out by hand, then checks number-to-text and text-to-number results against
// literals. The fixture brings the emulated machine and the global textState to a known start
// before each drawing test. Inside one test that state carries on: a colour code in one DrawText
// call still holds in the next, so the order of calls matters. Whole-screen comparisons go through
// Drawn, which clears the pixels but not the text state. The conversion tests at the end need no
// fixture.
const std::string kColour = "\xFA";
// The codes are separate strings because a hex escape takes in all the hex digits after it:
// "\xFB2" would be read as one escape, not as the code followed by the digit 2.
const std::string kFont = "\xFB";

class TextTest : public ::testing::Test {
protected:
    // The tests read the font table and the glyph caches without building them, so both must be
    // filled by the time this returns. The clear comes last, so that each test starts on a black
    // screen.
    void SetUp() override {
        HeadlessReset();
        ResetTextState();
        BuildFontTable();
        InitText();
        Clear(0);
    }
    static void Clear(uint8_t v) { std::memset(pc::VideoMemory(), v, pc::kScreenBytes); }
    // There is no bounds check: one byte per pixel, rows 320 apart, so x = 320 would read column 0
    // of the next row.
    static uint8_t At(int x, int y) { return pc::VideoMemory()[y * pc::kScreenWidth + x]; }
    // Returns a copy, so a screen kept from one drawing survives the next Clear.
    static std::vector<uint8_t> Screen() { return {pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes}; }
    // The screen after drawing `text` with DrawText at (x, y) on a black screen.
    static std::vector<uint8_t> Drawn(int x, int y, const std::string& text) {
        Clear(0);
        DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
        return Screen();
    }
};

// Reads one glyph from the table: 528 bytes a font, 8 bytes a slot, slot = code - 31. 'A' (65) is
// slot 34, so its rows start at byte 272 in font 1 and at 800 in font 2. The code must lie in
// 31..96, or the index leaves that font's part of the table.
std::vector<uint8_t> GlyphRows(int font, char c) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < fontHeight[font]; ++r) rows.push_back(textState.FontTable[528 * (font - 1) + 8 * (c - 31) + r]);
    return rows;
}

TEST_F(TextTest, ExampleGlyphsAreExactAndEveryGlyphButSpaceHasAPixel) {
    struct Case {
        int font;
        char c;
        std::vector<uint8_t> rows;
    };
    // Bit 7 is the leftmost column. The first row of the font 1 'A', 0x20, is a single pixel in
    // column 3; 0x88 sets columns 1 and 5.
    const Case cases[] = {
        {1, 'A', {0x20, 0x50, 0x88, 0xF8, 0x88}},
        {2, 'A', {0x30, 0x48, 0x84, 0xFC, 0xFC, 0x84}},
        {1, '0', {0x70, 0x98, 0xA8, 0xC8, 0x70}},
        {2, '0', {0x78, 0x8C, 0x94, 0xA4, 0xFC, 0x78}},
        {1, 'K', {0x88, 0x90, 0xE0, 0x90, 0x88}},
        {2, 'K', {0x8C, 0x98, 0xB0, 0xF0, 0x98, 0x8C}},
        {1, 'M', {0xF8, 0xA8, 0xA8, 0x88, 0x88}},
        {2, 'M', {0xFC, 0xB4, 0xB4, 0x84, 0x84, 0x84}},
        {1, '!', {0x20, 0x70, 0x70, 0x00, 0x20}},
        {2, '!', {0x30, 0x48, 0x48, 0x30, 0x00, 0x30}},
        {1, ' ', {0, 0, 0, 0, 0}},
        {2, ' ', {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphRows(c.font, c.c), c.rows) << "font " << c.font << " '" << c.c << "'";
    for (int font = 1; font <= 2; ++font) {
        // Keeps the leftmost fontWidth bits, so a stray bit outside the visible columns cannot
        // pass for a pixel. A width of 5 would give 0x7F8, which the cast cuts to 0xF8.
        const uint8_t cellMask = static_cast<uint8_t>(0xFF << (8 - fontWidth[font]));
        for (int code = 33; code <= 96; ++code) {
            auto rows = GlyphRows(font, static_cast<char>(code));
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](uint8_t r) { return (r & cellMask) != 0; }))
                << "font " << font << " code " << code;
        }
    }
    // Slot 0 and the bytes outside each glyph's rows stay 0.
    for (int font = 1; font <= 2; ++font) {
        for (int b = 0; b < 8; ++b) EXPECT_EQ(textState.FontTable[528 * (font - 1) + b], 0);
        // Slots 1..65 are the codes 32..96.
        for (int g = 1; g <= 65; ++g)
            for (int r = fontHeight[font]; r < 8; ++r) EXPECT_EQ(textState.FontTable[528 * (font - 1) + 8 * g + r], 0);
    }
}

TEST_F(TextTest, GlyphCacheColoursFollowTheRow) {
    // "M" has its first column set in every row of both fonts.
    const int m = 'M' - 31;
    // A cached glyph holds one colour byte per pixel, 8 to a row, so (r - 1) * 8 is the first
    // column of row r.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(textState.GlyphCache[1][m][(r - 1) * 8], r);
    const uint8_t greys[] = {34, 33, 32, 33, 34, 34};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(textState.GlyphCache[2][m][(r - 1) * 8], greys[r - 1]);
    EXPECT_EQ(textState.GlyphCache[1][m][5], 0);  // column 6 of font 1 is never set
    BuildGlyphCache(3);                           // no such font: nothing changes
    EXPECT_EQ(textState.GlyphCache[1][m][0], 1);
}

TEST_F(TextTest, LowerAndUpperCaseDrawTheSamePixels) {
    EXPECT_EQ(Drawn(10, 20, "the quick brown fox jumps over a lazy dog"),
              Drawn(10, 20, "THE QUICK BROWN FOX JUMPS OVER A LAZY DOG"));
}

TEST_F(TextTest, CharactersAbove96LeaveAnEmptyCell) {
    auto spaced = Drawn(10, 20, "A B");
    // These codes have no glyph and are not letters to fold to upper case, so each must look like
    // the space in "A B". The uint8_t cast makes the message show 200 for "\xC8" even where char
    // is signed.
    for (std::string odd : {"{", "~", "\x7F", "\xC8"})
        EXPECT_EQ(Drawn(10, 20, "A" + odd + "B"), spaced) << int(uint8_t(odd[0]));
}

TEST_F(TextTest, ColourCodeSelectsTheRampAndTheNextCallKeepsIt) {
    DrawText(10, 20, kColour + "3MW");
    DrawText(10, 40, "MW");
    int pixels = 0;
    // Row 20 has the colour code and row 40 does not; both must use colour 3. Columns 11..22 are
    // the two six-pixel cells.
    for (int y : {20, 40})
        for (int r = 1; r <= 5; ++r)
            for (int x = 11; x <= 22; ++x)
                if (uint8_t v = At(x, y + r)) {
                    EXPECT_EQ(v, 10 + r) << x << "," << y + r;
                    ++pixels;
                }
    // Without this the loop would also pass on a blank screen.
    EXPECT_GT(pixels, 0);
    EXPECT_EQ(textState.textColour, 3);
}

TEST_F(TextTest, ColourDigitsOutsideTheRampsWrapAround) {
    struct Case {
        std::string code;
        uint8_t row1;
    };
    // Row r of colour c is 5 * (c - 1) + r, kept in a byte. Colour 7 starts at 31; colour 0 gives
    // -5 + 1 = -4, which wraps to 252, and "x" gives the same as 0.
    for (const Case& c : {Case{"0", 252}, Case{"x", 252}, Case{"7", 31}, Case{"6", 26}}) {
        Clear(0);
        DrawText(10, 20, kColour + c.code + "M");
        EXPECT_EQ(At(11, 21), c.row1) << c.code;
        EXPECT_EQ(At(11, 24), static_cast<uint8_t>(c.row1 + 3)) << c.code;
    }
}

TEST_F(TextTest, FontTwoIgnoresTheColourButTheCodeStillChangesIt) {
    auto three = Drawn(10, 20, kFont + "2" + kColour + "3KM");
    EXPECT_EQ(textState.textColour, 3);
    auto five = Drawn(10, 20, kFont + "2" + kColour + "5KM");
    EXPECT_EQ(textState.textColour, 5);
    EXPECT_EQ(three, five);
    for (uint8_t v : five) EXPECT_TRUE(v == 0 || v == 32 || v == 33 || v == 34);
    EXPECT_EQ(At(11, 21), 34);  // "K" of font 2: its first column in greys by row
    EXPECT_EQ(At(11, 23), 32);
}

TEST_F(TextTest, AfterAFontChangeEveryEarlierCellTakesTheNewPitch) {
    const std::string caption = kColour + "1Game Name:" + kColour + "4" + kFont + "2";
    auto without = Drawn(10, 50, caption);
    auto with = Drawn(10, 50, caption + "X");
    // The caption shows ten characters, as the codes and their digits take no cell. At font 2's
    // pitch of 7 they put "X" 70 pixels on; font 1's pitch of 6 would give 60.
    auto alone = Drawn(10 + 70, 50, kFont + "2X");
    // The caption's own pixels must stay where they were; only the place of the added "X" follows
    // the new pitch. ASSERT stops at the first difference instead of reporting up to 64000.
    for (int i = 0; i < pc::kScreenBytes; ++i)
        ASSERT_EQ(with[i], alone[i] != 0 ? alone[i] : without[i]) << i % 320 << "," << i / 320;
    EXPECT_EQ(alone[51 * 320 + 81], 34);  // "X" starts in column 1: x + 71
    EXPECT_NE(with, without);
}

TEST_F(TextTest, TextAtRow190FillsRows191To195) {
    DrawText(10, 190, "MENU");
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        bool any = false;
        for (int x = 0; x < pc::kScreenWidth; ++x) any = any || At(x, y) != 0;
        EXPECT_EQ(any, y >= 191 && y <= 195) << "row " << y;
    }
    EXPECT_EQ(At(11, 191), 1);  // top-left pixel of the text at (x + 1, y + 1)
}

TEST_F(TextTest, ALinePastColumn319GoesOnOneRowLower) {
    DrawText(316, 50, "MM");  // first "M" over columns 317..321, row 1 all set
    struct Pixel {
        int x, y;
        uint8_t v;
    };
    // Column 320 of row 51 is the same byte as column 0 of row 52. The first "M" therefore ends at
    // (1, 52), (2, 52) is the gap, and the second "M" starts at column 323, which is (3, 52).
    const Pixel expected[] = {{317, 51, 1}, {319, 51, 1}, {0, 52, 1}, {1, 52, 1}, {2, 52, 0},
                              {317, 52, 2}, {318, 52, 0}, {1, 53, 2}, {0, 53, 0}, {4, 52, 1}};
    for (const Pixel& p : expected) EXPECT_EQ(At(p.x, p.y), p.v) << p.x << "," << p.y;
}

TEST_F(TextTest, PixelsBeyondTheScreenAreNotWritten) {
    // The palette is read before any drawing and compared at the end, to show that writes aimed
    // outside the screen did not reach it.
    uint8_t dacBefore[3 * 256];
    for (int i = 0; i < 256; ++i)
        HeadlessDac(static_cast<uint8_t>(i), dacBefore[3 * i], dacBefore[3 * i + 1], dacBefore[3 * i + 2]);
    const std::string line(60, 'M');
    DrawText(0, -4, line.substr(0, 20));  // rows -3..1
    // With y = -4, glyph row r lands on screen row r - 4, so row 4 of the "M", in colour 4, is the
    // topmost one visible.
    EXPECT_EQ(At(1, 0), 4);
    EXPECT_EQ(At(1, 1), 5);
    DrawText(300, 198, line.substr(0, 20));  // rows 199..203
    EXPECT_EQ(At(301, 199), 1);
    DrawText(0, 196, line);  // rows 197..201, wrapping on past the end
    // Far off the screen, yet within int16_t even after 60 cells: 32000 + 360 = 32360.
    DrawText(-32000, -32000, line);
    DrawText(32000, 32000, line);
    DrawStyledText(0, 197, 1, std::string(53, 'M'), 0);
    DrawStyledText(0, -4, 2, std::string(45, 'M'), 0);
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        HeadlessDac(static_cast<uint8_t>(i), r, g, b);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments, and int elements print as numbers.
        ASSERT_EQ((std::array<int, 3>{r, g, b}),
                  (std::array<int, 3>{dacBefore[3 * i], dacBefore[3 * i + 1], dacBefore[3 * i + 2]}));
    }
}

TEST_F(TextTest, ACodeWithoutItsDigitEndsTheString) {
    auto plain = Drawn(10, 20, "AB");
    EXPECT_EQ(Drawn(10, 20, "AB" + kColour), plain);
    EXPECT_EQ(textState.textColour, 1);
    EXPECT_EQ(Drawn(10, 20, "AB" + kFont), plain);
    EXPECT_EQ(Drawn(10, 20, ""), Drawn(10, 20, "   "));
}

TEST_F(TextTest, StyledTextColoursEachRowByItsStyle) {
    struct Case {
        std::string text;
        uint8_t style;
        std::vector<uint8_t> rows;  // the colour of column 1 in rows 1..
    };
    // Style 0 is darkest by index at row 3 and rises by 3 a row either way (21, 24, 27, 30); style
    // 1 is 20 + r, style 2 is flat, style 3 is 193 + r.
    const Case cases[] = {
        {"M", 0, {27, 24, 21, 24, 27}},      {kFont + "2M", 0, {27, 24, 21, 24, 27, 30}},
        {"M", 1, {21, 22, 23, 24, 25}},      {"M", 2, {6, 6, 6, 6, 6}},
        {"M", 3, {194, 195, 196, 197, 198}}, {kFont + "2M", 3, {194, 195, 196, 197, 198, 199}},
    };
    for (const Case& c : cases) {
        Clear(0);
        DrawStyledText(40, 60, 1, c.text, c.style);
        std::vector<uint8_t> rows;
        for (size_t r = 1; r <= c.rows.size(); ++r) rows.push_back(At(41, 60 + static_cast<int>(r)));
        EXPECT_EQ(rows, c.rows) << "style " << int(c.style) << " size " << c.rows.size();
        // The row under the glyph must be blank, which shows that font 1 text has no sixth row,
        // even straight after a font 2 case.
        EXPECT_EQ(At(41, 61 + static_cast<int>(c.rows.size())), 0);
    }
}

TEST_F(TextTest, StyledFontTwoUsesASevenPixelPitch) {
    DrawStyledText(40, 60, 1, kFont + "2MM", 2);
    EXPECT_EQ(At(41, 61), 6);
    EXPECT_EQ(At(47, 61), 0);  // the gap column
    EXPECT_EQ(At(48, 61), 6);  // second "M" at 40 + 7 + 1
    EXPECT_EQ(At(48, 66), 6);  // row 6 exists in font 2
}

TEST_F(TextTest, StyledTextTakesColourCodesAsCells) {
    Clear(0);
    // Unlike DrawText, the styled renderer does not obey the colour code: the code byte takes a
    // blank cell, the "3" is drawn as a glyph, and textColour stays 1.
    DrawStyledText(40, 60, 1, kColour + "3A", 2);
    auto coded = Screen();
    Clear(0);
    DrawStyledText(40, 60, 1, " 3A", 2);
    EXPECT_EQ(coded, Screen());
    EXPECT_EQ(textState.textColour, 1);
}

TEST_F(TextTest, SilhouetteAndColouredModesCoverTheSamePixels) {
    for (const std::string& text : {std::string("Press any key to continue"), kFont + "2MENU ITEM 7!"}) {
        // The background must be a value neither mode draws: style 0 uses 21..30 and the
        // silhouette 0, which would be invisible on a black screen.
        Clear(77);
        textState.styledTextMode = 3;
        DrawStyledText(12, 90, 1, text, 0);
        auto coloured = Screen();
        Clear(77);
        textState.styledTextMode = 1;
        DrawStyledText(12, 90, 1, text, 0);
        auto silhouette = Screen();
        int covered = 0;
        for (int i = 0; i < pc::kScreenBytes; ++i) {
            ASSERT_EQ(coloured[i] != 77, silhouette[i] != 77) << i;
            if (silhouette[i] != 77) {
                ASSERT_EQ(silhouette[i], 0);
                ++covered;
            }
        }
        EXPECT_GT(covered, 0);
    }
}

TEST(NumberText, FormattingAndParsing) {
    struct IntCase {
        int32_t n;
        const char* thousands;
    };
    // Naming the type in the first element lets the list's type be deduced for the rest. -100000
    // checks that no comma follows the sign when the digits fill whole groups of three.
    for (const IntCase& c : {IntCase{0, "0"},
                             {999, "999"},
                             {1000, "1,000"},
                             {100000, "100,000"},
                             {1234567, "1,234,567"},
                             {2147483647, "2,147,483,647"},
                             {-1000, "-1,000"},
                             {-100000, "-100,000"}})
        EXPECT_EQ(FormatThousands(c.n), c.thousands) << c.n;

    struct RealCase {
        Real6 r;
        const char* text;
    };
    const Real6 ten = IntToReal6(10), hundred = IntToReal6(100);
    auto ratio = [](int32_t a, int32_t b) { return Real6Divide(IntToReal6(a), IntToReal6(b)); };
    // Halves round away from zero (0.25 to "0.3", -0.25 to "-0.3"), and a negative that rounds to
    // zero loses its sign (-0.01 to "0.0").
    const RealCase reals[] = {
        {ratio(1234, 100), "12.3"}, {ratio(1236, 100), "12.4"},   {IntToReal6(7), "7.0"},
        {IntToReal6(-5), "-5.0"},   {ratio(-1236, 100), "-12.4"}, {Real6{}, "0.0"},
        {ratio(-1, 100), "0.0"},    {ratio(185, 10), "18.5"},     {Real6Divide(hundred, ten), "10.0"},
        {ratio(1, 4), "0.3"},       {ratio(-1, 4), "-0.3"},       {ratio(2147483647, 1), "2147483647.0"},
    };
    for (const RealCase& c : reals) EXPECT_EQ(RealToStr(c.r, 1), c.text) << c.text;
    EXPECT_EQ(RealToStr(ratio(1, 3), 0), "0");
    EXPECT_EQ(RealToStr(ratio(2, 3), 5), "0.66667");
    EXPECT_EQ(RealToStr(ratio(1, 8), 3), "0.125");

    struct ParseCase {
        const char* text;
        int32_t value;
    };
    // Leading spaces and a sign are accepted, but a trailing character, a lone sign or a value
    // beyond 32 bits gives 0, so a caller cannot tell bad input from a real "0".
    for (const ParseCase& c : {ParseCase{"7", 7},
                               {"  42", 42},
                               {"-13", -13},
                               {"+5", 5},
                               {"A", 0},
                               {"", 0},
                               {"12x", 0},
                               {"4 ", 0},
                               {"-", 0},
                               {"2147483647", 2147483647},
                               {"-2147483648", -2147483647 - 1},
                               {"2147483648", 0}})
        EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
    // The smallest int32_t has no positive counterpart, so a conversion that simply negated it
    // would overflow.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

}  // namespace
