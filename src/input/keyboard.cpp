/*
 * Folds one- or two-byte key reads into single codes: 0 then 72 gives 327.
 */
#include "input/keyboard.h"

#include "platform/pc.h"

KeyCode ReadKeyCode() {
    uint8_t c = pc::ReadKey();
    if (c != 0) return (c >= 'a' && c <= 'z') ? static_cast<KeyCode>(c - 32) : c;
    return static_cast<KeyCode>(255 + pc::ReadKey());
}

void ConsumeKey() {
    if (pc::ReadKey() == 0) pc::ReadKey();
}
