// Stand-in for the menu loop until the menus are built: keys 1 to 4 show the adverts,
// Escape leaves.
#include "input/keyboard.h"
#include "input/pointer.h"
#include "platform/pc.h"
#include "resources/picture_screens.h"
#include "shell/menu.h"

void InitMenus() {}

void MenuLoop() {
    ClearHotspots();
    PumpEvents(kPumpShow);
    for (;;) {
        PumpEvents(kPumpUpdate);
        if (!KeyWaiting()) continue;
        KeyCode key = ReadKeyCode();
        if (key == kKeyEscape) return;
        if (key >= '1' && key <= '4') {
            ShowAdvertPicture(static_cast<uint8_t>(key - '0'));
            ClearHotspots();
            PumpEvents(kPumpShow);
        }
    }
}
