// Buttons, panels and the sprite blit.
#include "display/widgets.h"

#include <string>

#include "platform/pc.h"
#include "text/text.h"

// Draws buttons, panels and sprites pixel by pixel into the linear video memory, where a pixel's
// offset is y times the screen width plus x. All drawing of shapes goes through PutPixel, whose
// bounds check clips whatever hangs over an edge, so the callers do no clipping themselves.
void PutPixel(int x, int y, uint8_t colour) {
    if (x >= 0 && x < pc::kScreenWidth && y >= 0 && y < pc::kScreenHeight)
        pc::VideoMemory()[y * pc::kScreenWidth + x] = colour;
}

uint8_t GetPixel(int x, int y) {
    if (x >= 0 && x < pc::kScreenWidth && y >= 0 && y < pc::kScreenHeight)
        return pc::VideoMemory()[y * pc::kScreenWidth + x];
    return 0;
}

void DrawButton(int16_t x, int16_t y, std::string_view label) {
    const int w = fontWidth[1], h = fontHeight[1];
    const int n = static_cast<int>(label.size());
    // Each character takes its width plus one column of spacing: with a width of 5, four
    // characters at x = 100 put the right edge at 126.
    const int right = x + 2 + (w + 1) * n;
    for (int row = y - 1; row <= y + h + 1; ++row) PutPixel(x - 2, row, kBevelLight);
    PutPixel(x - 2, y + h + 2, kBevelShadow);
    for (int c = x - 1; c <= x + 1 + (w + 1) * n; ++c) {
        PutPixel(c, y - 1, kBevelLight);
        for (int row = y; row <= y + h + 1; ++row) PutPixel(c, row, kBevelFace);
        PutPixel(c, y + h + 2, kBevelShadow);
    }
    PutPixel(right, y - 1, kBevelLight);
    for (int row = y; row <= y + h + 2; ++row) PutPixel(right, row, kBevelShadow);
    // The colour code and the digit 4 go before the label; the text is drawn last, over the
    // finished face.
    std::string text{static_cast<char>(kColourCode), static_cast<char>('0' + kButtonLabelColour)};
    text += label;
    DrawText(x, y, text);
}

void DrawPanel(int16_t w, int16_t h, int16_t x, int16_t y) {
    for (int i = 0; i <= w; ++i) {
        PutPixel(x + i, y, kBevelLight);
        // The second light row stops one column short, leaving the right edge to the shadow.
        if (i < w) PutPixel(x + i, y + 1, kBevelLight);
        PutPixel(x + i, y + h - 1, kBevelShadow);
        PutPixel(x + i, y + h, kBevelShadow);
    }
    for (int j = 2; j <= h - 2; ++j) {
        PutPixel(x, y + j, kBevelLight);
        PutPixel(x + 1, y + j, kBevelLight);
        PutPixel(x + w - 1, y + j, kBevelShadow);
        PutPixel(x + w, y + j, kBevelShadow);
        for (int c = x + 2; c <= x + w - 2; ++c) PutPixel(c, y + j, kBevelFace);
    }
    PutPixel(x + w, y + 1, kBevelShadow);
    // Must follow the first loop, which painted this pixel as shadow; turning it light gives the
    // bottom left corner its diagonal step.
    PutPixel(x, y + h - 1, kBevelLight);
}

void DrawSprite(const uint8_t* image, int16_t x, int16_t y, int16_t w, int16_t h) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t v = image[r * w + c];
            // Skipping 0 keeps the background around a sprite's outline.
            if (v != 0) PutPixel(x + c, y + r, v);
        }
}
