#include "input/keyboard.h"

#include "platform/pc.h"

KeyCode ReadKeyCode() {
    uint8_t c = ReadKey();
    if (c != 0) return (c >= 'a' && c <= 'z') ? static_cast<KeyCode>(c - 32) : c;
    return static_cast<KeyCode>(255 + ReadKey());
}

void ConsumeKey() {
    if (ReadKey() == 0) ReadKey();
}
