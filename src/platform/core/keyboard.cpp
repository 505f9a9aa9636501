// The keyboard: the BIOS ring at 0040:001E..003D and DOS ReadKey over it.
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t kBiosData = kBiosDataSegment;
// Head is the slot read next and tail the slot written next, so equal offsets mean an empty ring.
// One slot therefore stays unused: the 16 words of 001E..003D hold at most 15 keys.
constexpr uint16_t kHead = kKeyboardHeadOffset, kTail = kKeyboardTailOffset, kRingStart = kKeyboardRingStart,
                   kRingEnd = kKeyboardRingEnd;

// The end offset lies one past the last slot: stepping from 003C gives 003E, which wraps to 001E.
uint16_t NextSlot(uint16_t offset) {
    offset = static_cast<uint16_t>(offset + 2);
    return offset >= kRingEnd ? kRingStart : offset;
}

// Scan codes of the US keyboard's main block, by unshifted and shifted character.
struct KeyPlace {
    char plain, shifted;
    uint8_t scan;
};
// Both characters of a key share its scan code, and letters are listed in both cases, so a lookup
// needs no case folding.
constexpr KeyPlace kMainKeys[] = {
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},  {'6', '^', 0x07},
    {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D},
    {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12}, {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15},
    {'u', 'U', 0x16},  {'i', 'I', 0x17}, {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},  {'h', 'H', 0x23},
    {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E}, {'v', 'V', 0x2F},  {'b', 'B', 0x30},
    {'n', 'N', 0x31},  {'m', 'M', 0x32}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};

// The BIOS codes of the host keys, in HostKey's order, with their names for scripts.
struct NamedKey {
    const char* name;
    KeyStroke key;
};
// HostKeyStroke indexes this table by the enum's value, so an entry out of order gives another
// key's code. Character 0 marks a key without a character, which ReadKey hands over in two calls.
constexpr std::array<NamedKey, kHostKeyCount> kNamedKeys{{
    {"Enter", {13, 0x1C}},
    {"Escape", {27, 0x01}},
    {"Tab", {9, 0x0F}},
    {"ShiftTab", {0, 0x0F}},
    {"Backspace", {8, 0x0E}},
    {"Up", {0, 0x48}},
    {"Down", {0, 0x50}},
    {"Left", {0, 0x4B}},
    {"Right", {0, 0x4D}},
    {"PageUp", {0, 0x49}},
    {"PageDown", {0, 0x51}},
    {"Home", {0, 0x47}},
    {"End", {0, 0x4F}},
    {"Insert", {0, 0x52}},
    {"Delete", {0, 0x53}},
    {"KeypadPlus", {'+', 0x4E}},
    {"KeypadMinus", {'-', 0x4A}},
    {"Space", {' ', 0x39}},
    {"AltQ", {0, 0x10}},
    {"AltE", {0, 0x12}},
    {"F1", {0, 0x3B}},
    {"F2", {0, 0x3C}},
    {"F3", {0, 0x3D}},
    {"F4", {0, 0x3E}},
    {"F5", {0, 0x3F}},
    {"F6", {0, 0x40}},
    {"F7", {0, 0x41}},
    {"F8", {0, 0x42}},
    {"F9", {0, 0x43}},
    {"F10", {0, 0x44}},
}};

}  // namespace

// The character is kept as typed: 'a' gives 61h and 'A' gives 41h, both with scan 1Eh. When
// nothing matches, `key` is left untouched.
bool KeyStrokeForCharacter(char c, KeyStroke& key) {
    for (const auto& k : kMainKeys) {
        if (k.plain == c || k.shifted == c) {
            key = KeyStroke{static_cast<uint8_t>(c), k.scan};
            return true;
        }
    }
    return false;
}

KeyStroke HostKeyStroke(HostKey key) { return kNamedKeys[static_cast<size_t>(key)].key; }

// A single character is looked up on the main block; longer names must match the table exactly,
// case included.
bool KeyStrokeByName(std::string_view name, KeyStroke& key) {
    if (name.size() == 1) return KeyStrokeForCharacter(name[0], key);
    for (const auto& k : kNamedKeys) {
        if (name == k.name) {
            key = k.key;
            return true;
        }
    }
    return false;
}

// Alt is tested first and so wins over Ctrl. A character outside the main block is refused
// whatever the modifiers.
bool TypedKeyStroke(char typed, bool alt, bool ctrl, KeyStroke& key) {
    KeyStroke plain;
    if (!KeyStrokeForCharacter(typed, plain)) return false;
    if (alt) {
        key = {0, plain.scan};  // Alt+key: no character, the key's scan code
        return true;
    }
    // Setting bit 20h folds the case, so Ctrl+C and Ctrl+c both give 63h - 61h + 1 = 3. Ctrl with
    // a non-letter falls through to the plain key.
    if (ctrl && ((typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z'))) {
        key = {static_cast<uint8_t>((typed | 0x20) - 'a' + 1), plain.scan};
        return true;
    }
    key = plain;
    return true;
}

// The lock is taken again inside FeedHostKeys, so deviceMutex has to be recursive.
void TypeKeyStroke(KeyStroke key) {
    std::lock_guard lock(deviceMutex);
    machine.hostKeys.push_back(key);
    FeedHostKeys();
}

// Moves keys, oldest first, from the unbounded host queue into the ring until either the queue is
// empty or the ring is full.
void FeedHostKeys() {
    std::lock_guard lock(deviceMutex);
    while (!machine.hostKeys.empty()) {
        uint16_t tail = pc::PeekWord(kBiosData, kTail);
        uint16_t next = NextSlot(tail);
        if (next == pc::PeekWord(kBiosData, kHead)) return;  // full: the key waits its turn
        KeyStroke k = machine.hostKeys.front();
        machine.hostKeys.pop_front();
        // The word goes in before the tail moves past it, so the ring never counts an unfilled
        // slot. The scan code is the high byte: 'a' is stored as 1E61h.
        pc::PokeWord(kBiosData, tail, pc::MakeWord(k.scan, k.character));
        pc::PokeWord(kBiosData, kTail, next);
    }
}

// Lists the waiting keys, oldest first, without taking them out. The limit of 16 steps ends the
// walk when the head can never meet the tail, as with an odd tail offset.
std::vector<KeyStroke> KeysInRing() {
    std::vector<KeyStroke> keys;
    uint16_t head = pc::PeekWord(kBiosData, kHead), tail = pc::PeekWord(kBiosData, kTail);
    // A ring whose pointers lie outside it (written by hand) is read as it stands.
    for (int guard = 0; head != tail && guard < 16; ++guard) {
        if (head < kRingStart || head >= kRingEnd) break;
        uint16_t word = pc::PeekWord(kBiosData, head);
        keys.push_back(KeyStroke{pc::LowByte(word), pc::HighByte(word)});
        head = NextSlot(head);
    }
    return keys;
}

namespace {
bool RingHasKey() { return pc::PeekWord(kBiosData, kHead) != pc::PeekWord(kBiosData, kTail); }
}  // namespace

bool pc::KeyWaiting() {
    SyncClock();
    FeedHostKeys();
    bool waiting = machine.hasPendingScan || RingHasKey();
    CountIdlePoll(!waiting);
    // Looked at afresh, so that a key arriving during CountIdlePoll is still reported.
    return waiting || machine.hasPendingScan || RingHasKey();
}

// Blocks until a key comes. A key without a character takes two calls: Up returns 0, then 48h, and
// that second half is served before the ring is looked at.
uint8_t pc::ReadKey() {
    if (machine.hasPendingScan) {
        machine.hasPendingScan = false;
        return machine.pendingScan;
    }
    for (;;) {
        SyncClock();
        FeedHostKeys();
        if (RingHasKey()) break;
        // Sleeps until the next frame's retrace between looks instead of spinning.
        WaitUntil(RetraceStart(machine.lastFrame + 1));
    }
    std::lock_guard lock(deviceMutex);
    uint16_t head = pc::PeekWord(kBiosData, kHead);
    uint16_t word = pc::PeekWord(kBiosData, head);
    pc::PokeWord(kBiosData, kHead, NextSlot(head));
    // Taking a key freed a slot, so a host key held back by a full ring can move in now.
    FeedHostKeys();
    uint8_t character = pc::LowByte(word);
    if (character == 0) {
        machine.hasPendingScan = true;
        machine.pendingScan = pc::HighByte(word);
    }
    return character;
}
