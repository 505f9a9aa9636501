// The pointer with its save-under, the hotspot table and the event pump.
#include "input/pointer.h"

#include <algorithm>
#include <cstddef>

#include "display/balls.h"
#include "display/palette.h"
#include "display/sprites.h"
#include "display/widgets.h"
#include "input/mouse.h"
#include "input/settings.h"
#include "platform/pc.h"

namespace {

// The pointer's colour: DAC entry 31, grey, flashed white while a click is answered. The
// bitmap below spells it P, so that its shape can be seen.
constexpr uint8_t kPointerEntry = 31;
constexpr uint8_t P = kPointerEntry;
constexpr uint8_t kPointerGrey = 40;
// The largest value a VGA DAC component takes, which has six bits.
constexpr uint8_t kFlashWhite = 63;

// Pixel (r, c) of the pointer's save-under, row by row.
constexpr std::size_t PointerPixel(int r, int c) { return static_cast<std::size_t>(r * kPointerSize + c); }

// Works at the drawn position, not the one last read, so it must run before drawnX and drawnY are
// moved on.
void RestoreUnderPointer() {
    for (int r = 0; r < kPointerSize; ++r)
        for (int c = 0; c < kPointerSize; ++c)
            PutPixel(pointer.drawnX + c, pointer.drawnY + r, pointer.pointerSaveUnder[PointerPixel(r, c)]);
}

// Must run after drawnX and drawnY are set and before the sprite is drawn; otherwise the pointer's
// own pixels would be saved and later put back as background.
void SaveUnderPointer() {
    for (int r = 0; r < kPointerSize; ++r)
        for (int c = 0; c < kPointerSize; ++c)
            pointer.pointerSaveUnder[PointerPixel(r, c)] = GetPixel(pointer.drawnX + c, pointer.drawnY + r);
}

// The tone sounds for the length of the delay, and the caller waits with it; with the sound off it
// returns at once.
void Click(uint16_t hz) {
    if (!settings.soundOn) return;
    pc::Tone(hz);
    pc::Delay(10);
    pc::Silence();
}

}  // namespace

// clang-format off
const std::array<uint8_t, kPointerSize * kPointerSize> PointerBitmap{
    0, 0, 0, 0, 0, P, 0, 0, 0, 0, 0,
    0, 0, 0, P, P, P, P, P, 0, 0, 0,
    0, 0, P, 0, 0, P, 0, 0, P, 0, 0,
    0, P, 0, 0, 0, P, 0, 0, 0, P, 0,
    0, P, 0, 0, P, 0, P, 0, 0, P, 0,
    P, P, P, P, 0, 0, 0, P, P, P, P,
    0, P, 0, 0, P, 0, P, 0, 0, P, 0,
    0, P, 0, 0, 0, P, 0, 0, 0, P, 0,
    0, 0, P, 0, 0, P, 0, 0, P, 0, 0,
    0, 0, 0, P, P, P, P, P, 0, 0, 0,
    0, 0, 0, 0, 0, P, 0, 0, 0, 0, 0,
};
// clang-format on

PointerState pointer;

// The pump's hook goes too, so it has to be set again with SetPumpHook afterwards.
void ResetPointer() { pointer = PointerState{}; }

void ClearHotspots() {
    pointer.HotspotTable.fill(Hotspot{});
    pointer.hotspotCount = 0;
}

// Compares boxes at both positions, since the pointer is erased at one and drawn at the other. A
// ball at x = 100 is touched by a pointer corner from 89 to 114, and one at y = 50 from 39 to 63.
bool PointerTouchesBalls() {
    const int16_t px[2] = {pointer.pointerX, pointer.drawnX};
    const int16_t py[2] = {pointer.pointerY, pointer.drawnY};
    for (std::size_t b = 1; b <= 3; ++b) {
        // A coordinate of -1 marks a ball that takes no part in the test.
        if (balls.ballX[b] == -1 || balls.ballY[b] == -1) continue;
        for (int i = 0; i < 2; ++i)
            if (balls.ballX[b] <= px[i] + 11 && px[i] <= balls.ballX[b] + 14 && balls.ballY[b] <= py[i] + 11 &&
                py[i] <= balls.ballY[b] + 13)
                return true;
    }
    return false;
}

void SetPumpHook(PumpHook hook) { pointer.pumpHook = hook; }

uint16_t PumpEvents(uint8_t mode) {
    // Runs before the mouse test, so the hook is served for a reader without a mouse too.
    if (pointer.pumpHook) pointer.pumpHook();
    if (!mouseEnabled) return 0;
    bool left = false;
    {
        int16_t x = 0, y = 0;
        bool middle = false, right = false;
        MouseRead(x, y, left, middle, right);
        // Only the horizontal value is scaled: 800 from the driver becomes pixel 160.
        pointer.pointerX = static_cast<int16_t>(x / 5);
        pointer.pointerY = y;
    }
    // After a tap the host shows no pointer, and the magazine draws none, until it moves.
    const bool hide = pc::PointerHidden();
    // kPumpUpdate gets in only after a move or a change of `hidden`; kPumpShow and kPumpHide
    // always do.
    if (mode != kPumpClicksOnly && (pointer.pointerX != pointer.drawnX || pointer.pointerY != pointer.drawnY ||
                                    mode != kPumpUpdate || hide != pointer.hidden)) {
        if (PointerTouchesBalls()) DrawBalls(balls.ballX, balls.ballY, true);
        // Left out for kPumpShow, because the caller has redrawn the screen and the old save-under
        // would paint stale pixels over it.
        if ((mode == kPumpUpdate || mode == kPumpHide) && !pointer.hidden) RestoreUnderPointer();
        // Leaves before the drawn position changes and before any click is looked at. A following
        // kPumpUpdate without a move draws nothing, so kPumpShow is what brings the pointer back.
        if (mode == kPumpHide) return 0;
        pointer.drawnX = pointer.pointerX;
        pointer.drawnY = pointer.pointerY;
        pointer.hidden = hide;
        if (!hide) {
            SaveUnderPointer();
            DrawSprite(PointerBitmap.data(), pointer.drawnX, pointer.drawnY, kPointerSize, kPointerSize);
        }
    }
    // Tests the button's state, not a fresh press: while it is held, each pump that gets this far
    // clicks again.
    if (!left) return 0;
    Click(500);
    uint16_t result = 0;
    const int hx = pointer.pointerX + 5, hy = pointer.pointerY + 5;
    // Keeps the index within the table, whose last entry is kMaxHotspots.
    const std::size_t count = std::min<std::size_t>(pointer.hotspotCount, kMaxHotspots);
    // There is no break: where hotspots overlap, each one hit flashes and clicks, and the last,
    // highest number is returned.
    for (std::size_t i = 1; i <= count; ++i) {
        const Hotspot& h = pointer.HotspotTable[i];
        if (h.x1 <= hx && hx <= h.x2 && h.y1 <= hy && hy <= h.y2) {
            SetDacEntry(kPointerEntry, kFlashWhite, kFlashWhite, kFlashWhite);
            Click(1000);
            result = static_cast<uint16_t>(i);
            // Holds the white long enough to be seen before the grey returns.
            pc::Delay(80);
            SetDacEntry(kPointerEntry, kPointerGrey, kPointerGrey, kPointerGrey);
        }
    }
    return result;
}
