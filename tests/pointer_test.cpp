// The pointer, the hotspots and the event pump over the virtual PC's mouse, screen,
// speaker and colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/balls.h"
#include "display/palette.h"
#include "display/sprites.h"
#include "input/mouse.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "test_support.h"

namespace {

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    void Start(bool mouse, double maxSeconds = 3600) {
        HeadlessOptions options;
        options.mouse = mouse;
        options.maxSeconds = maxSeconds;
        ResetMagazine();
        HeadlessReset(options);
        mouseEnabled = mouse;
        if (mouse) {
            MouseSetHorizontalRange(0, 1550);
            MouseSetVerticalRange(10, 189);
        }
        soundDriver.soundPort = 0;
        for (int i = 0; i < pc::kScreenBytes; ++i) pc::VideoMemory()[i] = static_cast<uint8_t>(140 + i % 97);
        SetDacEntry(31, 1, 2, 3);  // a colour no flash leaves behind
        tonesBefore = HeadlessToneLog().size();
    }
    inline static size_t tonesBefore = 0;
    static std::vector<uint8_t> Screen() { return {pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes}; }
    static void AddHotspot(int x1, int y1, int x2, int y2, KeyCode key = 0) {
        Hotspot& h = pointer.HotspotTable[++pointer.hotspotCount];
        h.x1 = static_cast<int16_t>(x1);
        h.y1 = static_cast<int16_t>(y1);
        h.x2 = static_cast<int16_t>(x2);
        h.y2 = static_cast<int16_t>(y2);
        h.keyCode = key;
    }
    // The tones started since the set-up, and whether the speaker is silent now.
    static std::vector<uint16_t> Tones() {
        std::vector<uint16_t> hz;
        const auto& log = HeadlessToneLog();
        for (size_t i = tonesBefore; i < log.size(); ++i)
            if (log[i].second != 0) hz.push_back(log[i].second);
        return hz;
    }
    // How long each tone started since the set-up lasted until the silence after it; -1
    // when none followed.
    static std::vector<double> ToneLengths() {
        std::vector<double> lengths;
        const auto& log = HeadlessToneLog();
        for (size_t i = tonesBefore; i < log.size(); ++i)
            if (log[i].second != 0)
                lengths.push_back(i + 1 < log.size() && log[i + 1].second == 0 ? log[i + 1].first - log[i].first : -1);
        return lengths;
    }
    static bool Silent() { return HeadlessToneLog().empty() || HeadlessToneLog().back().second == 0; }
    static std::array<int, 3> Dac(uint8_t i) {
        uint8_t r, g, b;
        HeadlessDac(i, r, g, b);
        return {r, g, b};
    }
    // The screen with the pointer drawn with its corner at (x, y) over `under`.
    static std::vector<uint8_t> WithPointer(std::vector<uint8_t> under, int x, int y) {
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 11; ++c)
                if (PointerBitmap[r * 11 + c]) under[(y + r) * pc::kScreenWidth + x + c] = 31;
        return under;
    }
};

TEST_F(PointerTest, TheBitmapIsAGunSight) {
    const char* rows[11] = {".....#.....", "...#####...", "..#..#..#..", ".#...#...#.", ".#..#.#..#.", "####...####",
                            ".#..#.#..#.", ".#...#...#.", "..#..#..#..", "...#####...", ".....#....."};
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) EXPECT_EQ(PointerBitmap[r * 11 + c], rows[r][c] == '#' ? 31 : 0) << c << "," << r;
}

TEST_F(PointerTest, WithoutAMouseNothingIsDrawnOrReported) {
    Start(false);
    AddHotspot(0, 0, 319, 199, 1);
    HeadlessButton(true);
    auto before = Screen();
    for (uint8_t mode : {0, 1, 2, 3, 1, 0}) EXPECT_EQ(PumpEvents(mode), 0) << int(mode);
    EXPECT_EQ(Screen(), before);
    EXPECT_TRUE(Tones().empty());
}

TEST_F(PointerTest, ShowDrawsTheBitmapAndHideRestoresEvenWithTheButtonDown) {
    auto background = Screen();
    HeadlessMouse(105, 105);
    AddHotspot(0, 0, 319, 199, 1);
    EXPECT_EQ(PumpEvents(kPumpShow), 0);
    EXPECT_EQ(Screen(), WithPointer(background, 100, 100));
    EXPECT_EQ((std::array<int, 2>{pointer.drawnX, pointer.drawnY}), (std::array<int, 2>{100, 100}));
    HeadlessButton(true);
    EXPECT_EQ(PumpEvents(kPumpHide), 0);
    EXPECT_EQ(Screen(), background);
    EXPECT_TRUE(Tones().empty());
    EXPECT_EQ(Dac(31), (std::array<int, 3>{1, 2, 3}));
}

TEST_F(PointerTest, UpdateMovesThePointerOnlyWhenItMoved) {
    auto background = Screen();
    HeadlessMouse(105, 105);
    PumpEvents(kPumpShow);
    PumpEvents(kPumpUpdate);
    EXPECT_EQ(Screen(), WithPointer(background, 100, 100));
    // Idle: a second update draws nothing, even over a changed screen.
    std::memset(pc::VideoMemory(), 9, pc::kScreenBytes);
    PumpEvents(kPumpUpdate);
    EXPECT_EQ(Screen(), std::vector<uint8_t>(pc::kScreenBytes, 9));
    // Moved: the old place gets its save-under back, the new one the pointer.
    std::memcpy(pc::VideoMemory(), WithPointer(background, 100, 100).data(), pc::kScreenBytes);
    HeadlessMouse(205, 65);
    PumpEvents(kPumpUpdate);
    EXPECT_EQ(Screen(), WithPointer(background, 200, 60));
    // Clicks only: neither drawn nor erased.
    HeadlessMouse(45, 45);
    auto shown = Screen();
    PumpEvents(kPumpClicksOnly);
    EXPECT_EQ(Screen(), shown);
    EXPECT_EQ((std::array<int, 4>{pointer.pointerX, pointer.pointerY, pointer.drawnX, pointer.drawnY}),
              (std::array<int, 4>{40, 40, 200, 60}));
}

TEST_F(PointerTest, AClickOutsideEveryHotspotOnlyClicks) {
    AddHotspot(0, 0, 50, 50, 27);
    HeadlessMouse(105, 105);
    HeadlessButton(true);
    double start = HeadlessSeconds();
    EXPECT_EQ(PumpEvents(kPumpClicksOnly), 0);
    EXPECT_EQ(Tones(), (std::vector<uint16_t>{500}));
    EXPECT_TRUE(Silent());
    EXPECT_EQ(Dac(31), (std::array<int, 3>{1, 2, 3}));
    EXPECT_LT(HeadlessSeconds() - start, 0.08);
    // Sound off: no click at all.
    settings.soundOn = false;
    EXPECT_EQ(PumpEvents(kPumpClicksOnly), 0);
    EXPECT_EQ(Tones().size(), 1u);
}

TEST_F(PointerTest, OverlappingHotspotsAllFlashAndTheHighestIsReturned) {
    AddHotspot(90, 90, 120, 120, 'A');
    AddHotspot(0, 0, 10, 10, 'B');
    AddHotspot(100, 100, 110, 110, 'C');
    HeadlessMouse(105, 105);
    HeadlessButton(true);
    double start = HeadlessSeconds();
    EXPECT_EQ(PumpEvents(kPumpUpdate), 3);
    EXPECT_EQ(Tones(), (std::vector<uint16_t>{500, 1000, 1000}));
    for (double length : ToneLengths()) EXPECT_NEAR(length, 0.010, 0.0001);  // each click 10 ms
    EXPECT_TRUE(Silent());
    EXPECT_GE(HeadlessSeconds() - start, 0.01 + 2 * (0.01 + 0.08));
    EXPECT_EQ(Dac(31), (std::array<int, 3>{40, 40, 40}));
    // The click is level-triggered: held down, the next call reports it again.
    EXPECT_EQ(PumpEvents(kPumpUpdate), 3);
    HeadlessButton(false);
    EXPECT_EQ(PumpEvents(kPumpUpdate), 0);
}

TEST_F(PointerTest, TheFlashTurnsThePointerWhite) {
    Start(true, 0.04);  // the run stops 40 ms in, inside the 80 ms flash
    settings.soundOn = false;
    AddHotspot(0, 0, 319, 199, 1);
    HeadlessMouse(105, 105);
    HeadlessButton(true);
    EXPECT_NE(HeadlessRun([] { PumpEvents(kPumpClicksOnly); }), std::nullopt);
    EXPECT_EQ(Dac(31), (std::array<int, 3>{63, 63, 63}));
    EXPECT_TRUE(Tones().empty());
}

TEST_F(PointerTest, HotspotEdgesAreInclusiveAroundTheHotSpot) {
    AddHotspot(100, 60, 140, 80, 13);
    HeadlessButton(true);
    struct Case {
        int hx, hy;
        uint16_t result;
    };
    const Case cases[] = {
        {100, 60, 1}, {140, 80, 1}, {140, 60, 1}, {100, 80, 1}, {120, 70, 1},
        {99, 70, 0},  {141, 70, 0}, {120, 59, 0}, {120, 81, 0},
    };
    settings.soundOn = false;
    for (const Case& c : cases) {
        HeadlessMouse(c.hx, c.hy);
        EXPECT_EQ(PumpEvents(kPumpClicksOnly), c.result) << c.hx << "," << c.hy;
    }
    // The pointer's corner at (100, 100) hits a rectangle that holds (105, 105) only.
    ClearHotspots();
    AddHotspot(105, 105, 105, 105);
    AddHotspot(100, 100, 104, 104);
    HeadlessMouse(105, 105);
    PumpEvents(kPumpClicksOnly);
    EXPECT_EQ((std::array<int, 2>{pointer.pointerX, pointer.pointerY}), (std::array<int, 2>{100, 100}));
    ClearHotspots();
    AddHotspot(100, 100, 104, 104);
    AddHotspot(105, 105, 105, 105);
    EXPECT_EQ(PumpEvents(kPumpClicksOnly), 2);
    ClearHotspots();
    AddHotspot(100, 100, 104, 104);
    EXPECT_EQ(PumpEvents(kPumpClicksOnly), 0);
}

TEST_F(PointerTest, TouchingBallsAreErasedBeforeThePointerMoves) {
    struct Case {
        int px, py;  // pointer corner; drawn far away
        bool touches;
    };
    // A ball at (120, 100): the boxes 11 x 11 and 14 x 13, each one pixel wider.
    const Case cases[] = {
        {109, 100, true}, {108, 100, false}, {134, 100, true}, {135, 100, false},
        {120, 89, true},  {120, 88, false},  {120, 113, true}, {120, 114, false},
    };
    balls.ballX = {-1, 120, -1, -1};
    balls.ballY = {-1, 100, -1, -1};
    pointer.drawnX = 10;
    pointer.drawnY = 10;
    for (const Case& c : cases) {
        pointer.pointerX = static_cast<int16_t>(c.px);
        pointer.pointerY = static_cast<int16_t>(c.py);
        EXPECT_EQ(PointerTouchesBalls(), c.touches) << c.px << "," << c.py;
    }
    pointer.pointerX = 0;
    pointer.pointerY = 150;
    EXPECT_FALSE(PointerTouchesBalls());
    pointer.drawnX = 125;  // the drawn position counts as well
    pointer.drawnY = 105;
    EXPECT_TRUE(PointerTouchesBalls());
    balls.ballY[1] = -1;
    EXPECT_FALSE(PointerTouchesBalls());

    // In the pump: balls that touch the pointer go before its save-under goes back or is
    // taken, so that neither save-under keeps pixels of the other sprite. What is left is
    // the background with the pointer at its new place (none when hidden); the animation
    // draws the balls again at its next step.
    struct Scene {
        int fromX, fromY;  // pointer corner when shown
        int ballX, ballY;  // the ball drawn after it
        int toX, toY;      // pointer corner at the pump call
        uint8_t mode;
    };
    const Scene scenes[] = {
        {10, 10, 120, 100, 123, 103, kPumpUpdate},   // moved onto a ball
        {100, 100, 105, 100, 200, 60, kPumpUpdate},  // moved away from a ball drawn over it
        {100, 100, 105, 100, 100, 100, kPumpHide},   // hidden under a ball drawn over it
    };
    for (const Scene& c : scenes) {
        Start(true);
        const auto background = Screen();
        HeadlessMouse(c.fromX + 5, c.fromY + 5);
        PumpEvents(kPumpShow);
        balls.ballX = {-1, static_cast<int16_t>(c.ballX), -1, -1};
        balls.ballY = {-1, static_cast<int16_t>(c.ballY), -1, -1};
        DrawBalls(balls.ballX, balls.ballY, false);
        HeadlessMouse(c.toX + 5, c.toY + 5);
        EXPECT_EQ(PumpEvents(c.mode), 0);
        EXPECT_TRUE(AllBallsOff(ballLayer.drawnBallX, ballLayer.drawnBallY)) << "mode " << int(c.mode);
        const auto expected = c.mode == kPumpHide ? background : WithPointer(background, c.toX, c.toY);
        const auto screen = Screen();
        int wrong = 0;
        for (int i = 0; i < pc::kScreenBytes; ++i) wrong += screen[i] != expected[i];
        EXPECT_EQ(wrong, 0) << "pixels wrong; mode " << int(c.mode) << ", to " << c.toX << "," << c.toY;
    }
}

TEST_F(PointerTest, TheMusicStartsAgainAtTheEndOfTheSong) {
    struct Case {
        uint16_t port;
        uint16_t position;
        uint8_t length;
        bool mouse;
        uint16_t after;
    };
    const Case cases[] = {
        {0x22C, 5, 5, true, 0},
        {0x22C, 9, 5, false, 0},
        {0x22C, 4, 5, true, 4},
        {0, 5, 5, true, 5},
    };
    for (const Case& c : cases) {
        Start(c.mouse);
        soundDriver.soundPort = c.port;
        player.orderPosition = c.position;
        player.songLength = c.length;
        PumpEvents(kPumpClicksOnly);
        EXPECT_EQ(player.orderPosition.load(), c.after) << c.port << " " << c.position << "/" << int(c.length);
    }
    soundDriver.soundPort = 0;
}

}  // namespace

// The start-up's driver calls: the pointer reaches columns 0..1550 (the driver's
// coordinates, five per pixel) and rows 10..189, never the top rows.
TEST(MouseRanges, TheStartUpChoiceSetsBothRangesAtTheDriver) {
    HeadlessReset();
    ASSERT_TRUE(HeadlessKey("m"));
    ASSERT_EQ(HeadlessRun(ChooseInputDevice), std::nullopt);
    ASSERT_TRUE(mouseEnabled);
    struct Case {
        int screenX, screenY;
        int16_t x, y;
    };
    const Case corners[] = {{0, 0, 0, 10}, {319, 199, 1550, 189}, {0, 199, 0, 189}, {319, 0, 1550, 10}};
    for (const Case& c : corners) {
        HeadlessMouse(c.screenX, c.screenY);
        int16_t x, y;
        bool left, middle, right;
        MouseRead(x, y, left, middle, right);
        EXPECT_EQ(x, c.x) << c.screenX << "," << c.screenY;
        EXPECT_EQ(y, c.y) << c.screenX << "," << c.screenY;
    }
}
