// The resident mouse driver, interrupt 33h, present or absent per back end. The host
// pointer maps absolutely onto the screen within the ranges the program sets.
//
//   AX = 3  BX := buttons (bit 0 left), CX := x, DX := y in the driver's ranges; a press
//           is reported by at least one read, however soon the host released it
//   AX = 7  horizontal range CX..DX      AX = 8  vertical range CX..DX
//   Vector 33h holds 0D00:0000 (a jump) when the driver is loaded, else 0000:0000.
#include <algorithm>

#include "platform/core/machine.h"

namespace {

int ClampInt(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// The driver's position for the host pointer, within the ranges the program set: the
// drawn pointer's hot spot is 5 right of and 5 below its corner, and the magazine
// divides the driver's x by 5.
void PlaceMouse() {
    if (machine.hostPointerX < 0) return;
    machine.mouseX = ClampInt((machine.hostPointerX - 5) * 5, machine.mouseMinX, machine.mouseMaxX);
    machine.mouseY = ClampInt(machine.hostPointerY - 5, machine.mouseMinY, machine.mouseMaxY);
}

}  // namespace

MousePoll MouseInterrupt(pc::Registers& r) {
    switch (r.ax) {
        case 3: {
            ++machine.mouseReads;
            r.bx = machine.mouseButtons;
            machine.pressUnread = false;
            if (machine.releasePending) {
                machine.mouseButtons &= static_cast<uint16_t>(~1u);
                machine.releasePending = false;
            }
            r.cx = static_cast<uint16_t>(machine.mouseX);
            r.dx = static_cast<uint16_t>(machine.mouseY);
            bool idle = machine.mouseX == machine.lastReadX && machine.mouseY == machine.lastReadY &&
                        machine.mouseButtons == machine.lastReadButtons;
            machine.lastReadX = machine.mouseX;
            machine.lastReadY = machine.mouseY;
            machine.lastReadButtons = machine.mouseButtons;
            return idle ? MousePoll::Unchanged : MousePoll::Changed;
        }
        case 7:
        case 8: {
            int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 7) {
                machine.mouseMinX = lo;
                machine.mouseMaxX = hi;
            } else {
                machine.mouseMinY = lo;
                machine.mouseMaxY = hi;
            }
            PlaceMouse();
            break;
        }
        default:
            break;
    }
    return MousePoll::None;
}

void SetMouseScreenPosition(int x, int y) {
    std::lock_guard lock(deviceMutex);
    machine.hostPointerX = x;
    machine.hostPointerY = y;
    PlaceMouse();
}

void SetPointerHidden(bool hidden) {
    std::lock_guard lock(deviceMutex);
    machine.hostPointerHidden = hidden;
}

bool pc::PointerHidden() {
    std::lock_guard lock(deviceMutex);
    return machine.hostPointerHidden;
}

void SetMouseButton(bool down) {
    std::lock_guard lock(deviceMutex);
    if (down) {
        machine.mouseButtons |= 1;
        machine.pressUnread = true;
        machine.releasePending = false;
    } else if (machine.pressUnread) {
        machine.releasePending = true;  // released before any read saw the press
    } else {
        machine.mouseButtons &= static_cast<uint16_t>(~1u);
    }
}

uint64_t MouseReads() {
    std::lock_guard lock(deviceMutex);
    return machine.mouseReads;
}
