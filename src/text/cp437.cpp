// Code page 437 and UTF-8 (cp437.h).
#include "text/cp437.h"

#include <array>
#include <cstdio>

namespace {

// Code page 437 bytes 01h..1Fh and 7Fh..FFh as Unicode; 00h has no printable form and
// 20h..7Eh are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs{0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                              0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                              0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                              0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte minus 7Fh, so the order of the entries is the encoding itself: U+00E9 stands at
// index 3 and is byte 82h. The last entry, U+00A0, is FFh.
constexpr std::array<char32_t, 129> kHighGlyphs{
    0x2302,  // 7Fh
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The reverse lookup, by searching both tables: the code page byte of `c`, or -1 when there is
// none. Codes 20h..7Eh map to themselves. U+007F fails, because byte 7Fh shows U+2302.
int Cp437Byte(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c);
    // Starts at 1 because entry 0 is only a placeholder; from 0, U+0000 would match it and be
    // accepted as byte 00h.
    for (size_t i = 1; i < kLowGlyphs.size(); ++i)
        if (kLowGlyphs[i] == c) return static_cast<int>(i);
    for (size_t i = 0; i < kHighGlyphs.size(); ++i)
        if (kHighGlyphs[i] == c) return static_cast<int>(0x7F + i);
    return -1;
}

// At least four hexadecimal digits, more when the value needs them. Even a full 32-bit value takes
// 11 bytes with its terminator, so the buffer is large enough.
std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

// Decodes one character per pass, checks it, then looks up its byte. On failure `cp437` keeps the
// characters converted so far, and on success `problem` is left as it was. `utf8` must not view
// the storage of `cp437`, which is cleared before the first read.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem) {
    cp437.clear();
    size_t i = 0;
    // Counts characters, not bytes, and from 1, for the position given in the messages.
    int character = 0;
    while (i < utf8.size()) {
        ++character;
        const auto lead = static_cast<uint8_t>(utf8[i]);
        char32_t c = 0;
        // The number of continuation bytes the lead byte announces; the lead's remaining low bits
        // are the top bits of the character.
        size_t extra = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            extra = 3;
        } else {
            // Reached by a continuation byte (80h..BFh) standing where a character should begin,
            // and by F8h..FFh.
            problem = "character " + std::to_string(character) + " is not UTF-8";
            return false;
        }
        // Has to come before the loop below, which reads up to `utf8[i + extra]` without a bounds
        // check of its own.
        if (extra > 0 && i + extra >= utf8.size()) {
            problem = "character " + std::to_string(character) + " is cut short (not UTF-8)";
            return false;
        }
        // Each continuation byte adds six bits: E2h 99h A5h starts as 2h, becomes 99h and then
        // 2665h, which the lookup turns into byte 03h.
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                problem = "character " + std::to_string(character) + " is not UTF-8";
                return false;
            }
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        const bool overlong = (extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        // For example, C0h 80h decodes to 0 from two bytes and is refused as overlong. The upper
        // limit is needed because four bytes can carry values up to 1FFFFFh.
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            problem = "character " + std::to_string(character) + " is not UTF-8";
            return false;
        }
        const int byte = Cp437Byte(c);
        if (byte < 0) {
            problem = "character " + std::to_string(character) + " (" + CodePoint(c) + ") has no code page 437 form";
            return false;
        }
        cp437.push_back(static_cast<char>(byte));
        i += extra + 1;
    }
    return true;
}

// Table lookup first, then encoding by size. Bytes 20h..7Eh skip both tables and stand for
// themselves.
std::string Cp437Character(uint8_t byte) {
    char32_t c = byte;
    if (byte < 0x20) c = kLowGlyphs[byte];
    if (byte >= 0x7F) c = kHighGlyphs[byte - 0x7F];
    // Only byte 00h gets here with 0, through the placeholder in the low table.
    if (c == 0) return {};
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes, five bits and then six: byte 82h is U+00E9 and comes out as C3h A9h.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // every glyph of the code page lies below U+10000
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}
