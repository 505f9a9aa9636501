// The full-screen pictures: the animated start-up screen and the four advert pictures.
#pragma once

#include <array>
#include <cstdint>

// The start-up screen's work table: 256 zeros, a ramp rising 0, 0, 1, 1, .., 63, 63, one
// falling 63, 63, .., 0, 0, and a last 0. Rotated left one entry per frame.
extern std::array<uint8_t, 512> CycleRamp;
void ResetCycleRamp();  // every entry 0, as at program start
void BuildCycleRamp();
void RotateCycleRamp();

// The start-up picture with its shimmering prompt: blue and red cycles, then the colour
// phase until a key; it returns after fading out. Only the keyboard ends it; it takes at
// most five keystrokes out of the buffer.
void ShowStartupScreen();
// The start-up picture still, as its colour phase first shows it: entries 1..200 from the
// colour table as it stands, the red glow at its height, no prompt. Nothing waits.
void DrawTitlePicture();
// Advert n (1..4) full screen until a key or a click, then the menu backdrop again.
void ShowAdvertPicture(uint8_t n);
// Unpacks advert n to rows 0..198 and fades its palette in over 64 levels.
void DrawAdvertPicture(uint8_t n);
