// The in-line codes of a text string: the byte FAh ("·") followed by a digit selects the
// colour of the text drawn after it, FBh ("√") followed by "1" or "2" selects the font;
// neither pair takes room on the screen. The issue tool checks the texts
// against the same codes.
#pragma once

#include <cstdint>

constexpr uint8_t kColourCode = 0xFA;
constexpr uint8_t kFontCode = 0xFB;
