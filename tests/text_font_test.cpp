// The text-mode font: every character the text screens show is drawn, legibly distinct,
// on common metrics, and the box-drawing set joins up across cell edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <vector>

#include "platform/core/text_font.h"

namespace {

// The highest bit is the leftmost pixel: column 0 tests 0x80 and column 7 tests 0x01.
bool Ink(int code, int row, int col) { return TextFont8x16[code][row] & (0x80 >> col); }

// Adds up the set bits of the 16 row bytes, giving 0 for a blank cell and 128 for a full one.
int InkCount(int code) {
    int n = 0;
    for (int row = 0; row < 16; ++row) n += static_cast<int>(std::bitset<8>(TextFont8x16[code][row]).count());
    return n;
}

// Both ends are included, so RowHasInk(c, 11, 11) asks about row 11 alone.
bool RowHasInk(int code, int first, int last) {
    for (int row = first; row <= last; ++row)
        if (TextFont8x16[code][row]) return true;
    return false;
}

// The 181 codes that must have a glyph of their own: 94 ASCII, 38 from 0x80, 48 from 0xB0, and the
// middle dot. Space is left out because it is blank.
std::vector<int> DrawnCodes() {
    std::vector<int> codes;
    for (int c = 33; c <= 126; ++c) codes.push_back(c);
    for (int c = 0x80; c <= 0xA5; ++c) codes.push_back(c);
    for (int c = 0xB0; c <= 0xDF; ++c) codes.push_back(c);
    codes.push_back(0xFA);
    return codes;
}

}  // namespace

TEST(TextFont, PrintableAsciiIsInkedAndSpaceAndControlCodesAreBlank) {
    for (int c = 33; c <= 126; ++c) EXPECT_GT(InkCount(c), 0) << "code " << c;
    for (int c : {0, 1, 9, 10, 13, 27, 31, 32, 127, 0xFF}) EXPECT_EQ(InkCount(c), 0) << "code " << c;
}

TEST(TextFont, NoTwoDrawnGlyphsAreAlike) {
    const std::vector<int> codes = DrawnCodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        // A single blank glyph would still differ from all the others, so ink is checked
        // separately from likeness.
        EXPECT_GT(InkCount(codes[i]), 0) << "code " << codes[i];
        for (size_t j = i + 1; j < codes.size(); ++j)
            EXPECT_NE(std::memcmp(TextFont8x16[codes[i]], TextFont8x16[codes[j]], 16), 0)
                << "codes " << codes[i] << " and " << codes[j];
    }
}

TEST(TextFont, MiddleDotIsASmallCentredDot) {
    // The bounds start inside out, so the first inked pixel sets all four. With no ink, bottom
    // stays at -1 and the assertion after the loop stops the test before the sizes are worked out.
    int top = 16, bottom = -1, left = 8, right = -1;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 8; ++col)
            if (Ink(0xFA, row, col)) {
                top = std::min(top, row), bottom = std::max(bottom, row);
                left = std::min(left, col), right = std::max(right, col);
            }
    ASSERT_GE(bottom, 0);
    // At most three pixels each way. Columns 3 and 4 centre exactly on 3.5, while columns 3 to 5
    // centre on 4.0, which the tolerance of 0.5 still allows.
    EXPECT_LE(bottom - top + 1, 3);
    EXPECT_LE(right - left + 1, 3);
    EXPECT_NEAR((left + right) / 2.0, 3.5, 0.5);                         // centred in the 8 columns
    EXPECT_NEAR((top + bottom) / 2.0, 7.5, 1.0);                         // at mid-height of the 16 rows
    EXPECT_EQ(InkCount(0xFA), (bottom - top + 1) * (right - left + 1));  // a solid dot
}

TEST(TextFont, LettersAndDigitsShareTheBaselineAndLeaveTheGapColumn) {
    // strchr would also find the terminating zero, but c is at least 33 here.
    auto descends = [](int c) { return std::strchr("gjpqy", c) != nullptr; };
    for (int c = 33; c <= 126; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) continue;
        // The last column stays empty, so that letters in neighbouring cells do not touch.
        for (int row = 0; row < 16; ++row) EXPECT_FALSE(Ink(c, row, 7)) << "code " << c << " row " << row;
        EXPECT_TRUE(RowHasInk(c, 11, 11)) << "code " << c << " does not reach the baseline";
        // Checked both ways: the five descending letters must have ink below the baseline row 11,
        // and the other letters and digits must have none.
        EXPECT_EQ(RowHasInk(c, 12, 15), descends(c)) << "code " << c;
        EXPECT_FALSE(RowHasInk(c, 0, 1)) << "code " << c;
        // Capitals and digits must start exactly at row 2, as rows 0 and 1 were just found empty.
        // Small letters are not held to this height.
        if ((c >= 'A' && c <= 'Z') || digit) {
            EXPECT_TRUE(RowHasInk(c, 2, 2)) << "code " << c << " below cap height";
        }
    }
}

// Each box-drawing character's arms must cross the cell edges on the shared tracks, so
// that a frame drawn from neighbouring cells has no breaks or stubs.
TEST(TextFont, BoxDrawingArmsMeetTheCellEdgesOnTheSharedTracks) {
    struct Arms {
        int code, up, down, left, right;  // 0 none, 1 single, 2 double
    };
    const Arms table[] = {
        {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
        {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
        {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
        {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
        {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
        {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
        {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
        {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
    };
    // Pixels a top/bottom edge row shows for none, single, double; likewise a side column.
    const std::array<uint8_t, 3> edgeRow = {0x00, 0x18, 0x66};
    // Packs one pixel column into a word, row 0 in bit 0, so a whole side can be compared at once.
    auto edgeColumn = [](int code, int col) {
        uint16_t bits = 0;
        for (int row = 0; row < 16; ++row)
            if (Ink(code, row, col)) bits = static_cast<uint16_t>(bits | (1u << row));
        return bits;
    };
    // A single arm leaves the side at row 7, a double one at rows 6 and 8.
    const std::array<uint16_t, 3> sideColumn = {0x0000, 1u << 7, 1u << 6 | 1u << 8};
    // Each edge must match exactly, so a stray pixel on a side without an arm fails as well. For
    // 0xB5 the top and bottom rows must be 0x18, the left column must have rows 6 and 8, and the
    // right column must be empty.
    for (const Arms& a : table) {
        EXPECT_EQ(TextFont8x16[a.code][0], edgeRow[a.up]) << "code " << a.code << " up";
        EXPECT_EQ(TextFont8x16[a.code][15], edgeRow[a.down]) << "code " << a.code << " down";
        EXPECT_EQ(edgeColumn(a.code, 0), sideColumn[a.left]) << "code " << a.code << " left";
        EXPECT_EQ(edgeColumn(a.code, 7), sideColumn[a.right]) << "code " << a.code << " right";
    }
}

TEST(TextFont, BlocksFillTheirPartOfTheCellAndShadesGrowDarker) {
    // Rows firstRow to lastRow, both included, must equal `bits`, and the rows outside must be
    // blank. The halves 0xDF and 0xDC therefore meet between rows 7 and 8 without overlapping.
    struct Block {
        int code, firstRow, lastRow;
        uint8_t bits;
    };
    for (const Block& b : {Block{0xDB, 0, 15, 0xFF}, Block{0xDC, 8, 15, 0xFF}, Block{0xDD, 0, 15, 0xF0},
                           Block{0xDE, 0, 15, 0x0F}, Block{0xDF, 0, 7, 0xFF}})
        for (int row = 0; row < 16; ++row)
            EXPECT_EQ(TextFont8x16[b.code][row], row >= b.firstRow && row <= b.lastRow ? b.bits : 0)
                << "code " << b.code << " row " << row;
    // Light, medium and dark shade cover a quarter, half and three quarters of the cell.
    EXPECT_EQ(InkCount(0xB0), 32);
    // Half of the 8 x 16 = 128 pixels. Only the amount of ink is checked, not its pattern.
    EXPECT_EQ(InkCount(0xB1), 64);
    EXPECT_EQ(InkCount(0xB2), 96);
}
