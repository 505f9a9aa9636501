// The keys a back end hands over by HostKey reach the BIOS ring with a PC's codes.
#include <gtest/gtest.h>

#include "platform/core/backend_services.h"

namespace {

// One key with the two things that must agree on it. For Enter, 0x1C0D is scan code 0x1C and
// character 0x0D; keys that type no character, such as Up or F1, have a zero low byte.
struct Expected {
    HostKey key;
    const char* name;   // the script's name of the same key
    uint16_t biosWord;  // scan code << 8 | character, as INT 16h returns it on a PC
};

}  // namespace

// Checks each key by two routes, the HostKey value and the script name, against the same word, so
// a back end and a script cannot send different codes for one key.
TEST(HostKeys, EachHasThePcsBiosCodeAndItsScriptName) {
    const Expected cases[] = {
        {HostKey::Enter, "Enter", 0x1C0D},
        {HostKey::Escape, "Escape", 0x011B},
        {HostKey::Tab, "Tab", 0x0F09},
        {HostKey::ShiftTab, "ShiftTab", 0x0F00},
        {HostKey::Backspace, "Backspace", 0x0E08},
        {HostKey::Up, "Up", 0x4800},
        {HostKey::Down, "Down", 0x5000},
        {HostKey::Left, "Left", 0x4B00},
        {HostKey::Right, "Right", 0x4D00},
        {HostKey::PageUp, "PageUp", 0x4900},
        {HostKey::PageDown, "PageDown", 0x5100},
        {HostKey::Home, "Home", 0x4700},
        {HostKey::End, "End", 0x4F00},
        {HostKey::Insert, "Insert", 0x5200},
        {HostKey::Delete, "Delete", 0x5300},
        {HostKey::KeypadPlus, "KeypadPlus", 0x4E2B},
        {HostKey::KeypadMinus, "KeypadMinus", 0x4A2D},
        {HostKey::Space, "Space", 0x3920},
        {HostKey::AltQ, "AltQ", 0x1000},
        {HostKey::AltE, "AltE", 0x1200},
        {HostKey::F1, "F1", 0x3B00},
        {HostKey::F2, "F2", 0x3C00},
        {HostKey::F3, "F3", 0x3D00},
        {HostKey::F4, "F4", 0x3E00},
        {HostKey::F5, "F5", 0x3F00},
        {HostKey::F6, "F6", 0x4000},
        {HostKey::F7, "F7", 0x4100},
        {HostKey::F8, "F8", 0x4200},
        {HostKey::F9, "F9", 0x4300},
        {HostKey::F10, "F10", 0x4400},
    };
    // A host key added without a row here makes the counts differ and stops the test.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kHostKeyCount));
    for (const Expected& c : cases) {
        const KeyStroke k = HostKeyStroke(c.key);
        EXPECT_EQ(k.scan << 8 | k.character, c.biosWord) << c.name;
        // Cleared for each key, so nothing from the key before can pass for a result of this
        // lookup.
        KeyStroke named{};
        ASSERT_TRUE(KeyStrokeByName(c.name, named)) << c.name;
        EXPECT_EQ(named.scan << 8 | named.character, c.biosWord) << c.name;
    }
}
