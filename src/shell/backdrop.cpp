// Stand-in until the pointer lands: copies the backdrop without touching the pointer.
#include "shell/backdrop.h"

#include "resources/resources.h"

void DrawBackdrop(uint8_t picture, uint8_t part) {
    if (picture == 0) {
        CopyMenuBackdrop();
    } else if (picture == 1) {
        CopyPageBackdrop(part == 0 ? 188 : part == 2 ? 168 : 200);
    }
}
