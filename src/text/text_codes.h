// The in-line codes of a text string: the byte FAh ("·") followed by a digit selects the
// colour of the text drawn after it, FBh ("√") followed by "1" or "2" selects the font;
// neither pair takes room on the screen. The issue tool checks the texts
// against the same codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint8_t kColourCode = 0xFA;
constexpr uint8_t kFontCode = 0xFB;

// The text as words without its codes: each code goes with the byte after it (a code
// that ends the text goes alone). What a saved review and the screen's description hold.
inline std::string WithoutCodes(std::string_view text) {
    std::string plain;
    for (size_t k = 0; k < text.size(); ++k) {
        const auto b = static_cast<uint8_t>(text[k]);
        if (b == kColourCode || b == kFontCode) {
            ++k;
            continue;
        }
        plain += text[k];
    }
    return plain;
}
