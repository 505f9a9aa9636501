// The virtual PC's built-in 8 x 16 font for the 80 x 25 text mode.
#pragma once

#include <cstdint>

// Glyph of code page 437 character c: 16 row bytes, row 0 at the top, bit 7 the leftmost
// pixel. Printable ASCII, the accented letters 80h..A5h, the shades, box-drawing and
// block characters B0h..DFh and the middle dot FAh are drawn; all other codes are blank.
extern const uint8_t TextFont8x16[256][16];
