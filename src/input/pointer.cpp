// The pointer with its save-under, the hotspot table and the event pump.
#include "input/pointer.h"

#include "display/balls.h"
#include "display/palette.h"
#include "display/sprites.h"
#include "display/widgets.h"
#include "input/mouse.h"
#include "input/settings.h"
#include "platform/pc.h"

namespace {

constexpr uint8_t P = 31;
constexpr uint8_t kPointerGrey = 40;
constexpr uint8_t kFlashWhite = 63;

void RestoreUnderPointer() {
    for (int r = 0; r < kPointerSize; ++r)
        for (int c = 0; c < kPointerSize; ++c)
            PutPixel(drawnX + c, drawnY + r, pointerSaveUnder[r * kPointerSize + c]);
}

void SaveUnderPointer() {
    for (int r = 0; r < kPointerSize; ++r)
        for (int c = 0; c < kPointerSize; ++c) pointerSaveUnder[r * kPointerSize + c] = GetPixel(drawnX + c, drawnY + r);
}

void Click(uint16_t hz) {
    if (!settings.soundOn) return;
    Tone(hz);
    Delay(10);
    Silence();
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

int16_t pointerX = 160, pointerY = 100;
int16_t drawnX = 160, drawnY = 100;
std::array<uint8_t, kPointerSize * kPointerSize> pointerSaveUnder{};

std::array<Hotspot, kMaxHotspots + 1> HotspotTable{};
uint8_t hotspotCount = 0;
namespace {
PumpHook pumpHook = nullptr;
}  // namespace

void ResetPointer() {
    pointerX = drawnX = 160;
    pointerY = drawnY = 100;
    pointerSaveUnder.fill(0);
}

void ClearHotspots() {
    HotspotTable.fill(Hotspot{});
    hotspotCount = 0;
}

bool PointerTouchesBalls() {
    const int16_t px[2] = {pointerX, drawnX};
    const int16_t py[2] = {pointerY, drawnY};
    for (int b = 1; b <= 3; ++b) {
        if (ballX[b] == -1 || ballY[b] == -1) continue;
        for (int i = 0; i < 2; ++i)
            if (ballX[b] <= px[i] + 11 && px[i] <= ballX[b] + 14 && ballY[b] <= py[i] + 11 && py[i] <= ballY[b] + 13)
                return true;
    }
    return false;
}

void SetPumpHook(PumpHook hook) { pumpHook = hook; }

uint16_t PumpEvents(uint8_t mode) {
    if (pumpHook) pumpHook();
    bool left = false;
    if (mouseEnabled) {
        int16_t x = 0, y = 0;
        bool middle = false, right = false;
        MouseRead(x, y, left, middle, right);
        pointerX = static_cast<int16_t>(x / 5);
        pointerY = y;
    }
    if (!mouseEnabled) return 0;
    if (mode != kPumpClicksOnly && (pointerX != drawnX || pointerY != drawnY || mode != kPumpUpdate)) {
        if (PointerTouchesBalls()) DrawBalls(ballX, ballY, true);
        if (mode == kPumpUpdate || mode == kPumpHide) RestoreUnderPointer();
        if (mode == kPumpHide) return 0;
        drawnX = pointerX;
        drawnY = pointerY;
        SaveUnderPointer();
        DrawSprite(PointerBitmap.data(), drawnX, drawnY, kPointerSize, kPointerSize);
    }
    if (!left) return 0;
    Click(500);
    uint16_t result = 0;
    const int hx = pointerX + 5, hy = pointerY + 5;
    const int count = hotspotCount < kMaxHotspots ? hotspotCount : kMaxHotspots;
    for (int i = 1; i <= count; ++i) {
        const Hotspot& h = HotspotTable[i];
        if (h.x1 <= hx && hx <= h.x2 && h.y1 <= hy && hy <= h.y2) {
            SetDacEntry(P, kFlashWhite, kFlashWhite, kFlashWhite);
            Click(1000);
            result = static_cast<uint16_t>(i);
            Delay(80);
            SetDacEntry(P, kPointerGrey, kPointerGrey, kPointerGrey);
        }
    }
    return result;
}
