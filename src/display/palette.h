// The VGA colour table, the video mode, the retrace and the fades.
#pragma once

#include <cstdint>

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void SetVideoMode(uint8_t mode);
void WaitVerticalRetrace();
void SetUpUiPalette();
void LoadMenuColours();
void BlackOutMenuColours();
void BlackOutAllColours();
// Fades entries 130..255 to black; `hook` (may be null) runs after every entry whose
// number is divisible by 30.
using FadeHook = void (*)();
void FadeOutMenuColours(FadeHook hook);
void GetAttributeColour(uint8_t attribute, uint8_t& red, uint8_t& green, uint8_t& blue);
void SetAttributeColour(uint8_t attribute, uint8_t red, uint8_t green, uint8_t blue);
void FadeTextPalette();

extern const uint8_t BallColours[48];  // DAC entries 101..116
