// Bevelled buttons and panels and the transparent sprite blit, lit from the top left in
// the three bevel greys: 32 light, 33 face, 34 shadow.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint8_t kBevelLight = 32;
constexpr uint8_t kBevelFace = 33;
constexpr uint8_t kBevelShadow = 34;

// A push button whose label (font 1, grey ramp "·4") starts at (x, y); it covers columns
// x - 2 .. x + 2 + 6n and rows y - 1 .. y + 7 for a label of n characters. It leaves
// textColour at kButtonLabelColour (4).
constexpr uint8_t kButtonLabelColour = 4;
void DrawButton(int16_t x, int16_t y, std::string_view label);
// A panel with a two-pixel bevel over columns x .. x + w and rows y .. y + h.
void DrawPanel(int16_t w, int16_t h, int16_t x, int16_t y);
// w x h bytes row-major, 0 transparent, drawn with (x, y) as the top-left corner.
void DrawSprite(const uint8_t* image, int16_t x, int16_t y, int16_t w, int16_t h);

// Pixel access for the widgets and sprites: writes and reads outside the 320 x 200
// screen are skipped (a read there gives 0).
void PutPixel(int x, int y, uint8_t colour);
uint8_t GetPixel(int x, int y);
