// DrawBackdrop: the screen background from the menu or the page backdrop.
#include "content/backdrop.h"

#include "input/pointer.h"
#include "resources/resources.h"

void DrawBackdrop(uint8_t picture, uint8_t part) {
    if (part == 0 || part == 2) PumpEvents(kPumpHide);
    if (picture == 0) {
        CopyMenuBackdrop();
    } else if (picture == 1) {
        CopyPageBackdrop(part == 0 ? 188 : part == 2 ? 168 : 200);
        pointer.pointerSaveUnder.fill(0);
    }
}
