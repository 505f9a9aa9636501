// The BIOS video services, interrupt 10h.
//
//   AH = 00h  set mode AL (13h: 320 x 200 x 256; anything else: the 80 x 25 text mode)
//   AX = 1000h  palette register BL := BH        AX = 1007h  BH := palette register BL
//   AX = 1010h  DAC register BX := DH, CH, CL    AX = 1015h  DH, CH, CL := DAC register BX
#include "platform/core/machine.h"
#include "platform/ports.h"

void VideoInterrupt(pc::Registers& r) {
    if (pc::HighByte(r.ax) == 0x00) {
        SetVgaMode(pc::LowByte(r.ax) & 0x7F);
        return;
    }
    switch (r.ax) {
        case kSetPaletteRegister:
            if (pc::LowByte(r.bx) < 16) machine.attributePalette[pc::LowByte(r.bx)] = pc::HighByte(r.bx) & 0x3F;
            machine.screenChanged = true;
            break;
        case kReadPaletteRegister:
            r.bx = pc::MakeWord(pc::LowByte(r.bx) < 16 ? machine.attributePalette[pc::LowByte(r.bx)] : 0,
                                pc::LowByte(r.bx));
            break;
        case kSetDacRegister: {
            uint8_t i = pc::LowByte(r.bx);
            machine.dac[std::size_t{i} * 3] = pc::HighByte(r.dx) & 0x3F;
            machine.dac[std::size_t{i} * 3 + 1] = pc::HighByte(r.cx) & 0x3F;
            machine.dac[std::size_t{i} * 3 + 2] = pc::LowByte(r.cx) & 0x3F;
            machine.screenChanged = true;
            break;
        }
        case kReadDacRegister: {
            uint8_t i = pc::LowByte(r.bx);
            r.dx = pc::MakeWord(machine.dac[std::size_t{i} * 3], pc::LowByte(r.dx));
            r.cx = pc::MakeWord(machine.dac[std::size_t{i} * 3 + 1], machine.dac[std::size_t{i} * 3 + 2]);
            break;
        }
        default:
            break;
    }
}
