// The two text renderers: DrawText straight from the glyph cache, DrawStyledText through
// the off-screen strip.
#include <algorithm>
#include <cstddef>

#include "platform/pc.h"
#include "text/text.h"

// Holds the fonts and drawing settings that both renderers share. DrawText copies ready-made
// pixels from the glyph cache to the screen, while DrawStyledText reads the bits of the font
// table, colours them row by row in the strip and then copies the strip out. Both fold lower case
// to upper case, leave a blank cell for a character without a glyph and write through the same
// bounds check. The tables must be filled before either is called, since an empty table draws
// nothing.
TextState textState;

// Empties the font table and glyph cache as well, so they have to be built again before text
// shows.
void ResetTextState() { textState = TextState{}; }

namespace {

constexpr std::size_t kMaxStringBytes = 255;

// The fonts end at code 96, just below "a", so lower case borrows the capitals' glyphs.
uint8_t UpperCase(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }

// Must be tested before GlyphSlot, whose subtraction wraps round for codes below 31 and passes the
// last slot for codes above 96.
bool HasGlyph(uint8_t u) { return u >= 32 && u <= 96; }

// The slot (1..65) of the glyph of character code 32..96.
std::size_t GlyphSlot(uint8_t u) { return std::size_t{u} - 31; }

// Entry (r, c) of an 8 x 8 glyph image or font table glyph, both counted from 1.
std::size_t GlyphPixel(int r, int c) { return static_cast<std::size_t>((r - 1) * 8 + (c - 1)); }

// The screen addressed as one run of 64,000 bytes.
void PutLinear(int32_t offset, uint8_t colour) {
    // Both bounds matter: a negative x or y can put the offset below 0, and a large y beyond the
    // end.
    if (offset >= 0 && offset < pc::kScreenBytes) pc::VideoMemory()[offset] = colour;
}

// 0..9 for a digit; any other byte gives 0, because ParseInt returns 0 for text that is not a
// number.
uint8_t DigitValue(uint8_t b) {
    return static_cast<uint8_t>(ParseInt(std::string_view(reinterpret_cast<const char*>(&b), 1)));
}

// Rows count from 1. Over six rows style 0 gives 27, 24, 21, 24, 27, 30, and style 1 gives 21 to
// 26.
uint8_t StyleColour(uint8_t style, int r) {
    switch (style) {
        case 0:
            return static_cast<uint8_t>(r <= 3 ? 30 - 3 * r : 3 * r + 12);
        case 1:
            return static_cast<uint8_t>(20 + r);
        case 2:
            return 6;
        default:
            return static_cast<uint8_t>(193 + r);
    }
}

}  // namespace

void DrawText(int16_t x, int16_t y, std::string_view text) {
    if (text.size() > kMaxStringBytes) text = text.substr(0, kMaxStringBytes);
    std::size_t font = 1;
    int32_t k = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (b == kColourCode || b == kFontCode) {
            // The colour set by an earlier code stays in force, as it is kept in `textState`;
            // `font` is local and ends with the call.
            if (i + 1 >= text.size()) break;  // a code without its digit ends the string
            uint8_t value = DigitValue(static_cast<uint8_t>(text[++i]));
            if (b == kColourCode) {
                textState.textColour = value;
            } else if (value == 1 || value == 2) {
                font = value;
            }
            continue;
        }
        uint8_t u = UpperCase(b);
        if (HasGlyph(u)) {
            const GlyphImage& glyph = textState.GlyphCache[font][GlyphSlot(u)];
            // The offset uses the current font's width for all `k` cells before this one. After
            // four characters, a change to font 2 puts the next cell at x + 28, not x + 24.
            const int32_t left = x + (fontWidth[font] + 1) * k;
            // Each colour is a run of five entries, one per glyph row: colour 3 shifts by 10, so
            // rows 1..5 become 11..15. Font 2 keeps its cached values.
            const uint8_t shift = static_cast<uint8_t>(5 * (textState.textColour - 1));
            for (int r = 1; r <= fontHeight[font]; ++r) {
                const int32_t row = (y + r) * pc::kScreenWidth;
                for (int c = 1; c <= fontWidth[font]; ++c) {
                    uint8_t v = glyph[GlyphPixel(r, c)];
                    if (v == 0) continue;
                    PutLinear(row + left + c, font == 1 ? static_cast<uint8_t>(v + shift) : v);
                }
            }
        }
        // Characters without a glyph also advance, which leaves a gap; codes do not, as they
        // `continue` above.
        ++k;
    }
}

void DrawStyledText(int16_t x, int16_t y, uint8_t font, std::string_view text, uint8_t style) {
    if (text.size() > kMaxStringBytes) text = text.substr(0, kMaxStringBytes);
    if (!text.empty() && static_cast<uint8_t>(text[0]) == kFontCode) {
        if (text.size() < 2) return;
        uint8_t value = DigitValue(static_cast<uint8_t>(text[1]));
        if (value == 1 || value == 2) font = value;
        text.remove_prefix(2);
    }
    // Checked after the leading code, which can replace an invalid `font`. Returning here leaves
    // the strip with its previous line.
    if ((font != 1 && font != 2) || style > 3) return;
    // Clears the whole strip, since the new line may be shorter than the last and 0 marks a pixel
    // not to be drawn.
    for (auto& row : textState.TextStrip) row.fill(0);
    const int pitch = fontWidth[font] + 1;
    const std::size_t cell = static_cast<std::size_t>(pitch);
    const std::size_t base = 528 * static_cast<std::size_t>(font - 1);
    // Whole cells only: 320 / 6 gives 53 characters in font 1, 320 / 7 gives 45 in font 2.
    const std::size_t length = std::min(text.size(), textState.TextStrip[0].size() / cell);
    for (int r = 1; r <= fontHeight[font]; ++r) {
        const uint8_t colour = StyleColour(style, r);
        auto& strip = textState.TextStrip[static_cast<std::size_t>(r)];
        for (std::size_t k = 0; k < length; ++k) {
            uint8_t u = UpperCase(static_cast<uint8_t>(text[k]));
            if (!HasGlyph(u)) continue;
            uint8_t bits = textState.FontTable[base + 8 * GlyphSlot(u) + static_cast<std::size_t>(r - 1)];
            for (int c = 1; c <= fontWidth[font]; ++c)
                if (bits & (1 << (8 - c))) strip[cell * k + static_cast<std::size_t>(c - 1)] = colour;
        }
    }
    // In other modes the line is composed in the strip but the screen stays untouched.
    if (textState.styledTextMode != 1 && textState.styledTextMode != 3) return;
    const int width = pitch * static_cast<int>(length);
    for (int r = 1; r <= fontHeight[font]; ++r) {
        const int32_t row = (y + r) * pc::kScreenWidth + x;
        const auto& strip = textState.TextStrip[static_cast<std::size_t>(r)];
        for (int column = 1; column <= width; ++column) {
            uint8_t v = strip[static_cast<std::size_t>(column - 1)];
            if (v != 0) PutLinear(row + column, textState.styledTextMode == 1 ? 0 : v);
        }
    }
}
