// The screen as a back end shows it: mode 13h through the DAC, the text mode through
// the attribute palette and the DAC with the built-in 8 x 16 font; and what a back end
// presented last, for knowing when to present again.
#include <cstdio>
#include <cstring>

#include "platform/core/machine.h"
#include "platform/core/text_font.h"

namespace {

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

void ReadPalette(std::array<Rgb, 256>& palette) {
    std::lock_guard lock(deviceMutex);
    for (size_t i = 0; i < 256; ++i)
        palette[i] = Rgb{Expand6(machine.dac[i * 3]), Expand6(machine.dac[i * 3 + 1]), Expand6(machine.dac[i * 3 + 2])};
}

bool ScreenChanged(const PresentedScreen& presented) {
    const bool touched = !kVideoMemoryWritesMarked || machine.videoMemoryTouched;
    const bool changed = machine.screenChanged || machine.videoMode != presented.mode ||
                         (machine.videoMode == 0x13 && touched &&
                          std::memcmp(presented.frame.data(), machine.vram.data(), pc::kScreenBytes) != 0);
    machine.videoMemoryTouched = false;
    return changed;
}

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
    static char ascii[128][2];
    if (c >= 128) return kCp437High[c - 128];
    if (c < 32) return kCp437Low[c];
    if (c == 127) return "⌂";
    ascii[c][0] = static_cast<char>(c);
    ascii[c][1] = 0;
    return ascii[c];
}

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

void RenderScreen(std::vector<uint8_t>& rgb, int& width, int& height) {
    std::lock_guard lock(deviceMutex);
    const auto& dac = machine.dac;
    if (machine.videoMode == 0x13) {
        width = pc::kScreenWidth;
        height = pc::kScreenHeight;
        rgb.resize(static_cast<size_t>(width * height * 3));
        for (int i = 0; i < pc::kScreenBytes; ++i) {
            const uint8_t* c = &dac[machine.vram[static_cast<size_t>(i)] * 3u];
            rgb[static_cast<size_t>(i) * 3] = Expand6(c[0]);
            rgb[static_cast<size_t>(i) * 3 + 1] = Expand6(c[1]);
            rgb[static_cast<size_t>(i) * 3 + 2] = Expand6(c[2]);
        }
        return;
    }
    width = 640;
    height = 400;
    rgb.assign(static_cast<size_t>(width * height * 3), 0);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            uint16_t cell = machine.textBuffer[static_cast<size_t>(row * 80 + col)];
            uint8_t ch = static_cast<uint8_t>(cell & 0xFF), attr = static_cast<uint8_t>(cell >> 8);
            const uint8_t* fg = &dac[machine.attributePalette[attr & 0x0F] * 3u];
            const uint8_t* bg = &dac[machine.attributePalette[(attr >> 4) & 0x07] * 3u];
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = TextFont8x16[ch][y];
                for (int x = 0; x < 8; ++x) {
                    const uint8_t* c = (bits & (0x80 >> x)) ? fg : bg;
                    size_t p = (static_cast<size_t>(row * 16 + y) * 640 + static_cast<size_t>(col * 8 + x)) * 3;
                    rgb[p] = Expand6(c[0]);
                    rgb[p + 1] = Expand6(c[1]);
                    rgb[p + 2] = Expand6(c[2]);
                }
            }
        }
    }
}
