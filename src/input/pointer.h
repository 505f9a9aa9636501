// The drawn mouse pointer, the clickable hotspots of the current screen and the event
// pump that every interactive loop calls.
#pragma once

#include <array>
#include <cstdint>

#include "input/keyboard.h"

constexpr int kPointerSize = 11;  // the hot spot is 5 right of and 5 below the corner

// 11 x 11 row-major: 0 transparent, 31 the pointer's colour. A gun sight.
extern const std::array<uint8_t, kPointerSize * kPointerSize> PointerBitmap;

struct Hotspot {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // edges, inclusive
    int16_t markerX = 0, markerY = 0;        // selection marker beside a menu entry
    uint8_t entry = 0;                       // menu entry it selects; 0 = none
    KeyCode keyCode = 0;                     // the key a click stands for; 0 = none
};

constexpr int kMaxHotspots = 30;

// Every record to zero and hotspotCount := 0, before a screen registers its own.
void ClearHotspots();

enum PumpMode : uint8_t {
    kPumpUpdate = 0,      // moved only if it moved since it was drawn
    kPumpShow = 1,        // drawn afresh after the caller redrew the screen
    kPumpHide = 2,        // what was under the pointer is put back; returns 0
    kPumpClicksOnly = 3,  // neither drawn nor erased
};

// What every pump runs first, before it reads the mouse: the shell's song loop.
using PumpHook = void (*)();
void SetPumpHook(PumpHook hook);

// The pointer, the hotspots and the pump's hook; the defaults are the state at program
// start.
struct PointerState {
    // The top-left corner as last read from the mouse, and where the pointer was last
    // drawn (and the save-under taken).
    int16_t pointerX = 160, pointerY = 100;
    int16_t drawnX = 160, drawnY = 100;
    std::array<uint8_t, kPointerSize * kPointerSize> pointerSaveUnder{};
    // Not drawn, as the host asked (pc::PointerHidden: a finger that lifted); the
    // save-under is then not on the screen either.
    bool hidden = false;
    // Hotspots 1..30 (entry 0 unused); 1..hotspotCount are in use.
    std::array<Hotspot, kMaxHotspots + 1> HotspotTable{};
    uint8_t hotspotCount = 0;
    PumpHook pumpHook = nullptr;  // none
};
extern PointerState pointer;
// The defaults: the pointer at (160, 100) with an empty save-under, no hotspot, no hook.
void ResetPointer();

// Reads the mouse, moves, shows or hides the pointer, gives the click feedback and
// returns the highest-numbered hotspot under the hot spot while the left button is
// down, else 0. Without the mouse it always returns 0 and draws nothing.
uint16_t PumpEvents(uint8_t mode);
// Whether the pointer box, at its new or its drawn position, touches a ball.
bool PointerTouchesBalls();
