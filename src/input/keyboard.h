// Key presses as KeyCodes: the character upper-cased, or 255 + scan code.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode kKeyTab = 9;
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyEscape = 27;
constexpr KeyCode kKeyShiftTab = 270;
constexpr KeyCode kKeyAltQ = 271;
constexpr KeyCode kKeyAltE = 273;
constexpr KeyCode kKeyUp = 327;
constexpr KeyCode kKeyPageUp = 328;
constexpr KeyCode kKeyDown = 335;
constexpr KeyCode kKeyPageDown = 336;

KeyCode ReadKeyCode();  // the caller has seen KeyWaiting
void ConsumeKey();      // waits for a key and swallows it, both codes of an extended key
