// The VGA adapter: the mode 13h frame buffer, the 256-entry DAC and the status port,
// the text mode's buffer and attribute palette, and the BIOS default colours of both.
//
//   3C7h  write: DAC read index (the next read of 3C9h starts at red)
//   3C8h  write: DAC write index;  read: the write index
//   3C9h  DAC data, red, green, blue (6 bits), then the index advances by one
//   3DAh  input status 1: bit 3 vertical retrace (70 Hz, about 64 us), bit 0 display off
//   A000:0000  64,000 bytes, pixel (x, y) at y * 320 + x
#include <algorithm>

#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {

// The BIOS default colours of mode 13h: 16 CGA colours, 16 greys, 216 hues in three
// intensities and three saturations, and 8 blacks.
void LoadMode13Colours() {
    static const uint8_t cga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    auto& dac = machine.dac;
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) dac[i * 3 + c] = cga[i][c];
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = greys[i];
    // Each block of 24 walks the colour circle: blue, magenta, red, yellow, green, cyan.
    const uint8_t levels[3][2] = {{63, 0}, {63, 31}, {63, 45}};  // full, low and lowest saturation
    const int intensity[3] = {63, 28, 16};
    std::size_t entry = 32;
    for (int in = 0; in < 3; ++in) {
        for (int sat = 0; sat < 3; ++sat) {
            int hi = levels[sat][0] * intensity[in] / 63, lo = levels[sat][1] * intensity[in] / 63;
            for (int h = 0; h < 24; ++h) {
                int phase = h / 4, step = h % 4;
                int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
                int r, g, b;
                switch (phase) {
                    case 0:
                        r = up;
                        g = lo;
                        b = hi;
                        break;
                    case 1:
                        r = hi;
                        g = lo;
                        b = down;
                        break;
                    case 2:
                        r = hi;
                        g = up;
                        b = lo;
                        break;
                    case 3:
                        r = down;
                        g = hi;
                        b = lo;
                        break;
                    case 4:
                        r = lo;
                        g = hi;
                        b = up;
                        break;
                    default:
                        r = lo;
                        g = down;
                        b = hi;
                        break;
                }
                dac[entry * 3] = static_cast<uint8_t>(r);
                dac[entry * 3 + 1] = static_cast<uint8_t>(g);
                dac[entry * 3 + 2] = static_cast<uint8_t>(b);
                ++entry;
            }
        }
    }
    for (; entry < 256; ++entry) dac[entry * 3] = dac[entry * 3 + 1] = dac[entry * 3 + 2] = 0;
}

// The text mode's colours: the 64 EGA colours in DAC 0..63 and the standard attribute
// palette registers.
void LoadTextColours() {
    auto& dac = machine.dac;
    dac.fill(0);
    for (int i = 0; i < 64; ++i) {
        // EGA rgbRGB: bit 2/5 red, 1/4 green, 0/3 blue; high bits give 2/3, low bits 1/3.
        int r = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
        int g = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
        int b = (i & 1) * 42 + ((i >> 3) & 1) * 21;
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        dac[at] = static_cast<uint8_t>(r);
        dac[at + 1] = static_cast<uint8_t>(g);
        dac[at + 2] = static_cast<uint8_t>(b);
    }
    static const uint8_t registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::copy(std::begin(registers), std::end(registers), machine.attributePalette.begin());
}

}  // namespace

void SetVgaMode(uint8_t mode) {
    machine.videoMode = mode;
    if (mode == 0x13) {
        machine.vram.fill(0);
        LoadMode13Colours();
    } else {
        machine.videoMode = 3;
        machine.textBuffer.fill(0x0720);
        machine.cursorRow = machine.cursorColumn = 0;
        LoadTextColours();
    }
    machine.dacWriteIndex = machine.dacReadIndex = 0;
    machine.dacWriteComponent = machine.dacReadComponent = 0;
    machine.screenChanged = true;
}

uint8_t InputStatusRead() {
    ChargeTicks(kPortTicks);
    int64_t frame = FrameAt(machine.now);
    bool inRetrace = machine.now - RetraceStart(frame) < kRetraceTicks;
    if (!inRetrace && machine.statusPolledOutsideRetrace) {
        // A second look outside the retrace: the program is waiting for the next one.
        WaitUntil(RetraceStart(frame + 1));
        inRetrace = true;
    }
    machine.statusPolledOutsideRetrace = !inRetrace;
    return inRetrace ? kStatusVerticalRetrace | kStatusDisplayDisabled : 0x00;
}

uint8_t VgaRead(uint16_t port) {
    if (port == kDacWriteIndexPort) return machine.dacWriteIndex;
    uint8_t v = machine.dac[std::size_t{machine.dacReadIndex} * 3 + machine.dacReadComponent];
    if (++machine.dacReadComponent == 3) {
        machine.dacReadComponent = 0;
        ++machine.dacReadIndex;
    }
    return v;
}

void VgaWrite(uint16_t port, uint8_t value) {
    switch (port) {
        case kDacWriteIndexPort:
            machine.dacWriteIndex = value;
            machine.dacWriteComponent = 0;
            return;
        case kDacReadIndexPort:
            machine.dacReadIndex = value;
            machine.dacReadComponent = 0;
            return;
        default:
            machine.dac[std::size_t{machine.dacWriteIndex} * 3 + machine.dacWriteComponent] = value & 0x3F;
            if (++machine.dacWriteComponent == 3) {
                machine.dacWriteComponent = 0;
                ++machine.dacWriteIndex;
            }
            machine.screenChanged = true;
            return;
    }
}

uint8_t* pc::VideoMemory() {
    machine.videoMemoryTouched = true;  // a present compares the frame only after this
    return machine.vram.data();
}
uint8_t pc::CurrentVideoMode() { return machine.videoMode; }
