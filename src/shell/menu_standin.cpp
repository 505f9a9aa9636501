// Stand-in for the menu loop until the menus are built: waits for Escape.
#include "input/keyboard.h"
#include "platform/pc.h"
#include "shell/menu.h"

void MenuLoop() {
    for (;;) {
        if (KeyWaiting() && ReadKeyCode() == kKeyEscape) return;
    }
}
