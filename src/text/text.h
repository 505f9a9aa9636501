// The two bitmap fonts, the graphic text renderers with their in-line colour and font
// codes, and the number-to-text conversions.
//
// A text string carries the in-line colour and font codes of text/text_codes.h. The k-th drawn character's pixel at
// column c, row r (both from 1) lands at (x + (fontWidth + 1) x k + c, y + r).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/real6.h"
#include "text/text_codes.h"

// Glyphs of codes 32..96 for font 1 (5 x 5) and font 2 (6 x 6). Font f starts at byte
// 528 x (f - 1); slot g (1..65, code g + 31) at byte 8 x g of its font; a glyph is eight
// row bytes, top row first, bit 7 the leftmost pixel.
constexpr int kGlyphCount = 65;
constexpr std::array<int, 3> fontWidth{0, 5, 6};  // by font number 1..2
constexpr std::array<int, 3> fontHeight{0, 5, 6};

// Per font, glyphs 1..65 expanded to 8 x 8 bytes: 0 where no pixel, else the colour value
// of the row (font 1: the row number 1..5; font 2: greys 34, 33, 32, 33, 34, 34).
using GlyphImage = std::array<uint8_t, 64>;

// The text renderers' state.
struct TextState {
    std::array<uint8_t, 1056> FontTable{};                                // built by BuildFontTable
    std::array<std::array<GlyphImage, kGlyphCount + 1>, 3> GlyphCache{};  // by InitText
    // The current colour code of DrawText (initially 1), kept from one call to the next.
    uint8_t textColour = 1;
    // How DrawStyledText writes its line: 1 = silhouette (colour 0), 3 = coloured.
    uint8_t styledTextMode = 3;
    // DrawStyledText composes its line here: 8 rows of 320 columns.
    std::array<std::array<uint8_t, 320>, 8> TextStrip{};
};
extern TextState textState;

// Everything as at program start: no fonts built, textColour 1, styledTextMode 3.
void ResetTextState();

void BuildFontTable();
void BuildGlyphCache(uint8_t font);  // fonts 1 and 2; any other value does nothing
void InitText();                     // BuildGlyphCache(1), then BuildGlyphCache(2)

// Straight to the screen, from the glyph cache, in font 1 at the start of every call.
// The screen is addressed linearly: a line past x = 319 goes on one row lower at the left;
// pixels outside the 64,000-byte screen are not written.
void DrawText(int16_t x, int16_t y, std::string_view text);
// One line through TextStrip in the given font (a leading "√n" changes it) and style:
// 0 red with a bright band, 1 red bright to dark, 2 solid red, 3 entries 194..199.
// Characters that would not fit the strip's 320 columns are left out.
void DrawStyledText(int16_t x, int16_t y, uint8_t font, std::string_view text, uint8_t style);

// Signed 32-bit decimal, leading blanks allowed; 0 when the text is not a number.
int32_t ParseInt(std::string_view text);
std::string IntToStr(int32_t n);
// Fixed point with that many decimals, rounded to the nearest (halves away from zero).
std::string RealToStr(const Real6& r, uint8_t decimals);
// IntToStr with "," between groups of three digits: 1000 gives "1,000".
std::string FormatThousands(int32_t n);
