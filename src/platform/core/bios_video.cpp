// The BIOS video services, interrupt 10h.
//
//   AH = 00h  set mode AL (13h: 320 x 200 x 256; anything else: the 80 x 25 text mode)
//   AX = 1000h  palette register BL := BH        AX = 1007h  BH := palette register BL
//   AX = 1010h  DAC register BX := DH, CH, CL    AX = 1015h  DH, CH, CL := DAC register BX
#include "platform/core/machine.h"
#include "platform/ports.h"

void VideoInterrupt(Registers& r) {
    if (HighByte(r.ax) == 0x00) {
        SetVgaMode(LowByte(r.ax) & 0x7F);
        return;
    }
    switch (r.ax) {
        case kSetPaletteRegister:
            if (LowByte(r.bx) < 16) machine.attributePalette[LowByte(r.bx)] = HighByte(r.bx) & 0x3F;
            machine.screenChanged = true;
            break;
        case kReadPaletteRegister:
            r.bx = MakeWord(LowByte(r.bx) < 16 ? machine.attributePalette[LowByte(r.bx)] : 0, LowByte(r.bx));
            break;
        case kSetDacRegister: {
            uint8_t i = LowByte(r.bx);
            machine.dac[i * 3] = HighByte(r.dx) & 0x3F;
            machine.dac[i * 3 + 1] = HighByte(r.cx) & 0x3F;
            machine.dac[i * 3 + 2] = LowByte(r.cx) & 0x3F;
            machine.screenChanged = true;
            break;
        }
        case kReadDacRegister: {
            uint8_t i = LowByte(r.bx);
            r.dx = MakeWord(machine.dac[i * 3], LowByte(r.dx));
            r.cx = MakeWord(machine.dac[i * 3 + 1], machine.dac[i * 3 + 2]);
            break;
        }
        default:
            break;
    }
}
