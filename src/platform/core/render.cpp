// The screen as a back end shows it: mode 13h through the DAC, the text mode through
// the attribute palette and the DAC with the built-in 8 x 16 font; and what a back end
// presented last, for knowing when to present again.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/core/machine.h"
#include "platform/core/text_font.h"

namespace {

// Turns the machine's video state into pixels and its code page 437 bytes into UTF-8, and keeps
// track of whether a new present is needed. A back end asks ScreenChanged, may ask
// WholeScreenChanged, converts the picture with ScreenPixels, and calls MarkPresented last, since
// that resets what the two questions compare against. ScreenPixels and ReadPalette take the device
// lock themselves; the change tests and MarkPresented do not.
const char* const kCp437High[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò",
    "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½",
    "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴",
    "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ",
    "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
const char* const kCp437Low[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

}  // namespace

ScreenView CurrentScreen() { return ScreenView{machine.videoMode, machine.vram.data(), machine.dac.data()}; }

// The lock is held over the whole loop, so a palette being rewritten through the DAC ports cannot
// change a colour between its three components.
void ReadPalette(std::array<Rgb, 256>& palette) {
    std::lock_guard lock(deviceMutex);
    for (size_t i = 0; i < 256; ++i)
        palette[i] = Rgb{Expand6(machine.dac[i * 3]), Expand6(machine.dac[i * 3 + 1]), Expand6(machine.dac[i * 3 + 2])};
}

// In text mode only screenChanged or a new mode counts; the frame is compared only in mode 13h,
// and only if it may have been written.
bool ScreenChanged(const PresentedScreen& presented) {
    const bool touched = !kVideoMemoryWritesMarked || machine.videoMemoryTouched;
    const bool changed = machine.screenChanged || machine.videoMode != presented.mode ||
                         (machine.videoMode == 0x13 && touched &&
                          std::memcmp(presented.frame.data(), machine.vram.data(), pc::kScreenBytes) != 0);
    // Asking uses up the mark: a difference found now is not looked for again until the frame
    // buffer is handed out once more, so a true answer needs a present to follow.
    machine.videoMemoryTouched = false;
    return changed;
}

// Leaves the frame's bytes out: it tells whether a partial redraw is ruled out, as after a palette
// change, which can recolour pixels whose bytes stayed the same.
bool WholeScreenChanged(const PresentedScreen& presented) {
    return machine.screenChanged || machine.videoMode != 0x13 || presented.mode != 0x13;
}

void MarkPresented(PresentedScreen& presented) {
    std::memcpy(presented.frame.data(), machine.vram.data(), pc::kScreenBytes);
    presented.mode = machine.videoMode;
    machine.screenChanged = false;
    ++machine.frames;
}

void MarkScreenChanged() { machine.screenChanged = true; }

uint64_t FramesPresented() { return machine.frames; }

const char* Cp437Utf8(uint8_t c) {
    // One slot per ASCII code, so a pointer returned earlier still reads the same character after
    // later calls.
    static char ascii[128][2];
    if (c >= 128) return kCp437High[c - 128];
    if (c < 32) return kCp437Low[c];
    if (c == 127) return "⌂";
    ascii[c][0] = static_cast<char>(c);
    ascii[c][1] = 0;
    return ascii[c];
}

// Control bytes become their glyphs here, so 10 gives ◙ and 13 gives ♪; pc::Utf8Text keeps those
// two as line ends.
std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) out += Cp437Utf8(static_cast<uint8_t>(ch));
    return out;
}

std::string pc::Utf8Text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) {
        if (ch == '\n' || ch == '\r') {
            out += ch;  // a text file's line ends
        } else {
            out += Cp437Utf8(static_cast<uint8_t>(ch));
        }
    }
    return out;
}

// Returns true when every pixel was written and false when only `parts` were. Parts count only in
// mode 13h, and the pixels outside them keep what an earlier call left, so the caller must pass
// the same buffer and layout.
bool ScreenPixels(const PixelLayout& layout, std::vector<uint32_t>& pixels, int& width, int& height,
                  std::span<const ScreenRect> parts) {
    std::lock_guard lock(deviceMutex);
    const auto& dac = machine.dac;
    auto colour = [&](size_t entry) {
        const uint8_t* c = &dac[entry * 3];
        return PackPixel(layout, Expand6(c[0]), Expand6(c[1]), Expand6(c[2]));
    };
    if (machine.videoMode == 0x13) {
        width = pc::kScreenWidth;
        height = pc::kScreenHeight;
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < colours.size(); ++i) colours[i] = colour(i);
        // A buffer of another size, such as one left by text mode, holds no earlier frame to
        // patch, so the parts are ignored.
        const bool whole = parts.empty() || pixels.size() != pc::kScreenBytes;
        if (whole) {
            pixels.resize(pc::kScreenBytes);
            for (size_t i = 0; i < pc::kScreenBytes; ++i) pixels[i] = colours[machine.vram[i]];
            return true;
        }
        for (const ScreenRect& r : parts) {
            // Clips to the screen: x = -5, w = 20 gives columns 0 to 14. For x = -20, w = 10, x1
            // is -10, and the max(x1, x0) below makes the range empty instead of wrapping in
            // size_t.
            const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.w, pc::kScreenWidth);
            for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, pc::kScreenHeight); ++y) {
                const size_t row = static_cast<size_t>(y) * pc::kScreenWidth;
                for (size_t i = row + static_cast<size_t>(x0); i < row + static_cast<size_t>(std::max(x1, x0)); ++i)
                    pixels[i] = colours[machine.vram[i]];
            }
        }
        return false;
    }
    width = kTextScreenWidth;
    height = kTextScreenHeight;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < kTextRows; ++row) {
        for (int col = 0; col < kTextColumns; ++col) {
            const uint16_t cell = machine.textBuffer[static_cast<size_t>(row * kTextColumns + col)];
            const auto ch = static_cast<uint8_t>(cell & 0xFF), attr = static_cast<uint8_t>(cell >> 8);
            const uint32_t fg = colour(machine.attributePalette[attr & 0x0F]);
            // Three bits of background, so bit 7 of the attribute has no effect: 0x1F and 0x9F
            // both give foreground 15 on background 1.
            const uint32_t bg = colour(machine.attributePalette[(attr >> 4) & 0x07]);
            for (int y = 0; y < kTextCellHeight; ++y) {
                const uint8_t bits = TextFont8x16[ch][y];
                uint32_t* out = &pixels[static_cast<size_t>(row * kTextCellHeight + y) * static_cast<size_t>(width) +
                                        static_cast<size_t>(col * kTextCellWidth)];
                // The font's top bit is the leftmost pixel: bits 0xC0 sets x = 0 and 1 to the
                // foreground.
                for (int x = 0; x < kTextCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    return true;
}
