// The VGA colour table, the video mode and the retrace; the magazine's colour map and
// its fades.
#include "display/palette.h"

#include <algorithm>

#include "platform/pc.h"
#include "platform/ports.h"
#include "resources/resources.h"

// Sets the VGA colours, through the DAC ports for graphics screens and through BIOS calls for text
// attributes, with components from 0 to 63. SetUpUiPalette and FadeOutMenuColours fade the menu
// entries by clamping MenuPalette to a rising or falling level; SetUpUiPalette then adds the fixed
// text, bevel and ball colours. The table here holds sixteen red, green, blue triples: five blues,
// white, five reds, five greens.
const uint8_t BallColours[48] = {
    0,  0, 33, 0,  0, 43, 0,  0, 48, 0, 0,  56, 0, 0,  63, 63, 63, 63, 33, 0,  0, 43, 0,  0,
    48, 0, 0,  56, 0, 0,  63, 0, 0,  0, 33, 0,  0, 43, 0,  0,  48, 0,  0,  56, 0, 0,  63, 0,
};

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    // The entry number goes first, then red, green and blue in that order; after the third byte
    // the DAC steps to the next entry by itself.
    pc::PortOut(kDacWriteIndexPort, index);
    pc::PortOut(kDacDataPort, red);
    pc::PortOut(kDacDataPort, green);
    pc::PortOut(kDacDataPort, blue);
}

void SetVideoMode(uint8_t mode) {
    pc::Registers r;
    r.ax = mode;  // AH = 00h
    pc::Interrupt(kVideoServices, r);
}

void WaitVerticalRetrace() {
    // Returns at once if a retrace is already under way, so two calls close together can fall in
    // the same one.
    while ((pc::PortIn(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
    }
}

void SetUpUiPalette() {
    SetDacEntry(0, 0, 0, 0);
    // Fades in by min(component, level): a component of 40 rises with the level up to 40 and then
    // holds, so dark colours settle first.
    for (int level = 0; level <= 63; ++level) {
        for (int entry = 130; entry <= 255; ++entry) {
            const uint8_t* c = &MenuPalette[static_cast<size_t>(entry) * 3];
            SetDacEntry(static_cast<uint8_t>(entry), static_cast<uint8_t>(std::min<int>(c[0], level)),
                        static_cast<uint8_t>(std::min<int>(c[1], level)),
                        static_cast<uint8_t>(std::min<int>(c[2], level)));
            // Six entries (140, 160 and so on to 240) pause in each of the 64 passes: 384 delays.
            if (entry % 20 == 0) pc::Delay(1);
        }
    }
    // One index write is enough, as the DAC advances after each triple: 48 bytes fill entries 101
    // to 116.
    pc::PortOut(kDacWriteIndexPort, 101);
    for (uint8_t v : BallColours) pc::PortOut(kDacDataPort, v);
    SetDacEntry(31, 40, 40, 40);
    SetDacEntry(32, 63, 63, 63);
    SetDacEntry(33, 48, 48, 48);
    SetDacEntry(34, 33, 33, 33);
    for (int k = 1; k <= 10; ++k) SetDacEntry(static_cast<uint8_t>(20 + k), static_cast<uint8_t>(68 - 5 * k), 0, 0);
    // Green in entries 1 to 5 runs 63, 55, 47, 39, 31; red (6 to 10) and blue (11 to 15) take the
    // same steps, brightest first.
    for (int k = 1; k <= 5; ++k) SetDacEntry(static_cast<uint8_t>(k), 0, static_cast<uint8_t>(63 - 8 * (k - 1)), 0);
    for (int k = 1; k <= 5; ++k) SetDacEntry(static_cast<uint8_t>(5 + k), static_cast<uint8_t>(63 - 8 * (k - 1)), 0, 0);
    for (int k = 1; k <= 5; ++k)
        SetDacEntry(static_cast<uint8_t>(10 + k), 0, 0, static_cast<uint8_t>(63 - 8 * (k - 1)));
    for (int k = 1; k <= 5; ++k) {
        auto g = static_cast<uint8_t>(35 - 4 * (k - 1));
        SetDacEntry(static_cast<uint8_t>(15 + k), g, g, g);
    }
}

void LoadMenuColours() {
    pc::PortOut(kDacWriteIndexPort, 130);
    for (size_t i = 130 * 3; i < 768; ++i) pc::PortOut(kDacDataPort, MenuPalette[i]);
}

void BlackOutMenuColours() {
    SetDacEntry(0, 0, 0, 0);
    for (int entry = 130; entry <= 255; ++entry) SetDacEntry(static_cast<uint8_t>(entry), 0, 0, 0);
}

void BlackOutAllColours() {
    pc::PortOut(kDacWriteIndexPort, 0);
    for (int i = 0; i < 768; ++i) pc::PortOut(kDacDataPort, 0);
}

void FadeOutMenuColours(FadeHook hook) {
    // The first pass, at 63, still shows the full colours; bright components dim first, and level
    // 0 leaves black.
    for (int level = 63; level >= 0; --level) {
        for (int entry = 130; entry <= 255; ++entry) {
            const uint8_t* c = &MenuPalette[static_cast<size_t>(entry) * 3];
            SetDacEntry(static_cast<uint8_t>(entry), static_cast<uint8_t>(std::min<int>(c[0], level)),
                        static_cast<uint8_t>(std::min<int>(c[1], level)),
                        static_cast<uint8_t>(std::min<int>(c[2], level)));
            if (entry % 30 == 0 && hook) hook();
            if (entry % 20 == 0) pc::Delay(1);
        }
    }
}

namespace {

// The DAC entry behind an attribute: its palette register (int 10h AX = 1007h).
uint8_t AttributeDacIndex(uint8_t attribute) {
    pc::Registers r;
    r.ax = kReadPaletteRegister;
    r.bx = attribute;
    pc::Interrupt(kVideoServices, r);
    // The BIOS returns the register in BH; BL held the attribute on the way in.
    return pc::HighByte(r.bx);
}

}  // namespace

void GetAttributeColour(uint8_t attribute, uint8_t& red, uint8_t& green, uint8_t& blue) {
    pc::Registers r;
    r.ax = kReadDacRegister;
    r.bx = AttributeDacIndex(attribute);
    pc::Interrupt(kVideoServices, r);
    red = pc::HighByte(r.dx);
    green = pc::HighByte(r.cx);
    blue = pc::LowByte(r.cx);
}

void SetAttributeColour(uint8_t attribute, uint8_t red, uint8_t green, uint8_t blue) {
    pc::Registers r;
    r.ax = kSetDacRegister;
    r.bx = AttributeDacIndex(attribute);
    r.dx = pc::MakeWord(red, 0);
    r.cx = pc::MakeWord(green, blue);
    pc::Interrupt(kVideoServices, r);
}

void FadeTextPalette() {
    uint8_t table[16][3];
    for (int a = 0; a < 16; ++a) GetAttributeColour(static_cast<uint8_t>(a), table[a][0], table[a][1], table[a][2]);
    int a = 0;
    // Fades one attribute at a time, not all together: `a` moves on only when no component is
    // above 4. A component of 63 drops by 4 fifteen times and rests at 3, so the result is nearly
    // black, not black.
    for (;;) {
        bool changed = false;
        for (auto& component : table[a]) {
            if (component > 4) {
                component = static_cast<uint8_t>(component - 4);
                changed = true;
            }
        }
        if (changed) {
            SetAttributeColour(static_cast<uint8_t>(a), table[a][0], table[a][1], table[a][2]);
        } else if (a == 15) {
            break;
        } else {
            ++a;
        }
    }
}
