// The DOS mouse driver behind interrupt 33h, and the start-up choice of input device.
#include "input/mouse.h"

#include "platform/pc.h"
#include "platform/ports.h"

bool mouseEnabled = false;

void ResetMouse() { mouseEnabled = false; }

// A null vector, or one whose handler starts with 0xCF, the IRET instruction, counts as no driver,
// since such a handler returns at once without doing anything. The null test comes first, so that
// no byte is read through an unset vector.
bool MouseDriverPresent() {
    pc::FarPointer v = pc::GetInterruptVector(kMouseDriverVector);
    if (v.segment == 0 && v.offset == 0) return false;
    return pc::PeekByte(v.segment, v.offset) != 0xCF;
}

void MouseRead(int16_t& x, int16_t& y, bool& left, bool& middle, bool& right) {
    pc::Registers r;
    r.ax = 3;
    pc::Interrupt(kMouseDriverVector, r);
    x = static_cast<int16_t>(r.cx);
    y = static_cast<int16_t>(r.dx);
    // The driver reports the buttons as bits of BX: 0 left, 1 right, 2 middle.
    left = (r.bx & 1) != 0;
    right = (r.bx & 2) != 0;
    middle = (r.bx & 4) != 0;
}

namespace {

// A range call of the driver: function 7 (horizontal) or 8 (vertical).
void MouseSetRange(uint16_t function, int16_t minimum, int16_t maximum) {
    pc::Registers r;
    r.ax = function;
    r.cx = static_cast<uint16_t>(minimum);
    r.dx = static_cast<uint16_t>(maximum);
    pc::Interrupt(kMouseDriverVector, r);
}

}  // namespace

void MouseSetHorizontalRange(int16_t minimum, int16_t maximum) { MouseSetRange(7, minimum, maximum); }
void MouseSetVerticalRange(int16_t minimum, int16_t maximum) { MouseSetRange(8, minimum, maximum); }

void ChooseInputDevice() {
    mouseEnabled = MouseDriverPresent();
    if (mouseEnabled) {
        // PumpEvents divides x by 5 and takes y as it is, so the pointer's corner stays in columns
        // 0..310 and rows 10..189.
        MouseSetHorizontalRange(0, 1550);
        MouseSetVerticalRange(10, 189);
        pc::EndLine();
        pc::WriteText("Use:  ");
        pc::WriteText("[M]ouse ");
        pc::WriteText("[N]one");
        for (;;) {
            uint8_t c = pc::ReadKey();
            if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
            // An extended key's second byte must be dropped here: the right arrow sends 0, then
            // 77, which is 'M' and would choose the mouse.
            if (c == 0) {
                pc::ReadKey();
                continue;
            }
            if (c == 'M') break;
            if (c == 'N') {
                mouseEnabled = false;
                break;
            }
        }
    }
    pc::EndLine();
    pc::WriteText("Please wait...");
    pc::EndLine();
}
