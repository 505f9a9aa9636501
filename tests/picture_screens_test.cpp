// The start-up screen, the advert pictures and the backdrop in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "input/mouse.h"
#include "input/pointer.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "resources/implode.h"
#include "resources/picture_screens.h"
#include "resources/resources.h"
#include "shell/backdrop.h"
#include "shell/settings.h"
#include "text/text.h"

namespace {

constexpr double kFrame = 1.0 / 70;

void PowerOn(double maxSeconds = 3600, bool mouse = false) {
    HeadlessOptions options;
    options.maxSeconds = maxSeconds;
    options.mouse = mouse;
    HeadlessReset(options);
    mouseEnabled = mouse;
    settings.soundOn = false;
    ClearHotspots();
    pointerSaveUnder.fill(0);
    BuildFontTable();
    InitText();
    SetVideoMode(0x13);
}

void Script(const std::string& text) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript(text, events, error)) << error;
    HeadlessSetScript(std::move(events));
}

std::string KeysLeft() {
    std::string keys;
    while (KeyWaiting()) keys += static_cast<char>(ReadKey());
    return keys;
}

std::array<int, 3> Dac(int i) {
    uint8_t r, g, b;
    HeadlessDac(static_cast<uint8_t>(i), r, g, b);
    return {r, g, b};
}

TEST(CycleRamp, RisesFallsAndRotates) {
    BuildCycleRamp();
    struct Case {
        int k, value;
    };
    for (const Case& c : {Case{0, 0}, {254, 0}, {255, 0}, {256, 0}, {257, 1}, {258, 1}, {381, 63}, {382, 63},
                          {383, 63}, {384, 63}, {385, 62}, {509, 0}, {510, 0}, {511, 0}, {300, 22}, {450, 30}})
        EXPECT_EQ(CycleRamp[c.k], c.value) << c.k;
    auto before = CycleRamp;
    RotateCycleRamp();
    EXPECT_EQ(CycleRamp[256], before[257]);
    EXPECT_EQ(CycleRamp[511], before[0]);
    for (int i = 1; i < 512; ++i) RotateCycleRamp();
    EXPECT_EQ(CycleRamp, before);
}

struct StartupRun {
    std::optional<int> status;
    double seconds;
    std::string keysLeft;
};

StartupRun RunStartup(const std::string& script, double maxSeconds = 3600) {
    PowerOn(maxSeconds);
    Script(script);
    StartupRun run;
    run.status = HeadlessRun(ShowStartupScreen);
    run.seconds = HeadlessSeconds();
    if (!run.status) run.keysLeft = KeysLeft();
    return run;
}

TEST(StartupScreen, AKeyHeldFromTheStartEndsItAfterTheBlueCycle) {
    StartupRun held = RunStartup("type abcdefg\n");
    ASSERT_EQ(held.status, std::nullopt);
    // Every phase waits at least one retrace a frame: the red fade-in, the 512 frames of
    // the blue cycle, the fade to black and the red fade-out, and the half second between.
    EXPECT_GE(held.seconds, (64 + 512 + 64 + 64) * kFrame + 0.5);
    EXPECT_EQ(held.keysLeft, "fg");  // five keystrokes taken, no more
    // Late in that run the cycled entries are still blue, never red: the red cycle never
    // started. Two looks, some frames apart, so that one finds the ramp in the window.
    bool someBlue = false;
    for (double when : {0.7, 0.8}) {
        EXPECT_NE(RunStartup("type abcdefg\n", when * held.seconds).status, std::nullopt);
        for (int e = 1; e <= 200; ++e) {
            EXPECT_EQ(Dac(e)[0], 0) << "entry " << e << " at " << when;
            someBlue = someBlue || Dac(e)[2] > 0;
        }
    }
    EXPECT_TRUE(someBlue);

    // A key that arrives during the red cycle: the red cycle runs to its end, and then the
    // screen ends without the colour phase (whose fades and wipes alone would take longer
    // than the whole first run).
    StartupRun red = RunStartup("wait " + std::to_string(held.seconds) + "\nkey x\n");
    ASSERT_EQ(red.status, std::nullopt);
    EXPECT_GE(red.seconds - held.seconds, 512 * kFrame);
    EXPECT_LT(red.seconds - held.seconds, held.seconds);
    EXPECT_EQ(red.keysLeft, "");
}

TEST(StartupScreen, WithoutAKeyTheColourPhaseKeepsRunning) {
    const auto table = StartupColourTable;
    StartupRun open = RunStartup("", 120);
    EXPECT_NE(open.status, std::nullopt);  // stopped by the time limit, still waiting
    // The table turned once a frame of the phase, never put back: entries 1..200 of the
    // colour table show its entries 0..199 as rotated so far.
    int turned = -1;
    for (int n = 0; n < 256 && turned < 0; ++n) {
        bool match = true;
        for (int j = 0; j < 768 && match; ++j) match = StartupColourTable[j] == table[(j + 3 * n) % 768];
        if (match) turned = n;
    }
    EXPECT_GE(turned, 0);
    // The run stopped somewhere in a frame: each entry shows this frame's colour or, not
    // yet rewritten, the last frame's (table entry k - 1 now).
    auto entry = [](int k) {
        k = (k + 256) % 256;
        return std::array<int, 3>{StartupColourTable[3 * k], StartupColourTable[3 * k + 1], StartupColourTable[3 * k + 2]};
    };
    int shown = 0;
    for (int k = 0; k < 200; ++k) shown += Dac(k + 1) == entry(k) || Dac(k + 1) == entry(k - 1);
    EXPECT_GE(shown, 199);

    // A key in the colour phase ends it after the wipe out and the fades.
    StartupColourTable = table;
    StartupRun late = RunStartup("wait 100\nkey q\n");
    EXPECT_EQ(late.status, std::nullopt);
    EXPECT_GT(late.seconds, 100 + (200 + 64 + 64) * kFrame + 0.5);
    StartupColourTable = table;
}

TEST(StartupScreen, DrawsThePromptInTheCycledEntriesAndEndsBlack) {
    PowerOn(3600);
    Script("type a\n");
    ASSERT_EQ(HeadlessRun(ShowStartupScreen), std::nullopt);
    // The picture, with the prompt over it in entries 194..198 (rows 191..195).
    std::vector<uint8_t> picture(kScreenBytes);
    if (StartupPicture.stream != nullptr)
        ImplodeDecode(StartupPicture.stream, picture.data(), StartupPicture.packedSize, kScreenBytes);
    int prompt = 0;
    for (int i = 0; i < kScreenBytes; ++i) {
        uint8_t v = VideoMemory()[i];
        if (v == picture[i]) continue;
        const int row = i / 320, column = i % 320;
        ASSERT_TRUE(row >= 191 && row <= 195 && column >= 151 && column <= 300) << column << "," << row;
        ASSERT_EQ(v, 193 + (row - 190));
        ++prompt;
    }
    EXPECT_GT(prompt, 100);
    EXPECT_EQ(styledTextMode, 3);
    for (int e = 1; e <= 255; ++e) EXPECT_EQ(Dac(e), (std::array<int, 3>{0, 0, 0})) << e;
}

TEST(StartupScreen, TheRedGlowRisesToItsLevels) {
    // Stopped at the end of the red fade-in: entry 230 at red 63 down to 255 at 13.
    PowerOn(64 * kFrame + 0.03);
    Script("type a\n");
    EXPECT_NE(HeadlessRun(ShowStartupScreen), std::nullopt);
    for (int e = 230; e <= 255; ++e) EXPECT_EQ(Dac(e), (std::array<int, 3>{63 - 2 * (e - 230), 0, 0})) << e;
}

// ----- advert pictures

// The virtual time at which a fade starts after PowerOn, and how long it takes.
struct Fade {
    double start, seconds;
};
Fade TimeFade(uint8_t n) {
    PowerOn();
    Fade f{HeadlessSeconds(), 0};
    DrawAdvertPicture(n);
    f.seconds = HeadlessSeconds() - f.start;
    return f;
}

TEST(AdvertPicture, FadesItsPaletteInOverSixtyFourLevels) {
    for (uint8_t n = 1; n <= 4; ++n) {
        const Fade fade = TimeFade(n);
        EXPECT_GE(fade.seconds, 0.512) << "advert " << int(n);
        const auto& palette = PicturePalette[n];
        for (int j = 0; j < 768; ++j) ASSERT_EQ(Dac(j / 3)[j % 3], palette[j]) << "advert " << int(n) << " byte " << j;
        // Stopped inside the wait after level L: every value is min(L, v), so a value v
        // has reached its final value at level v and stays there.
        const double level = fade.seconds / 64;
        for (int L : {0, 1, 17, 40, 62}) {
            PowerOn(fade.start + (L + 0.6) * level);
            EXPECT_NE(HeadlessRun([n] { DrawAdvertPicture(n); }), std::nullopt);
            for (int j = 0; j < 768; ++j)
                ASSERT_EQ(Dac(j / 3)[j % 3], std::min<int>(L, palette[j])) << "advert " << int(n) << " level " << L << " byte " << j;
        }
    }
}

TEST(AdvertPicture, TheShowKeepsTheBottomRowBlackAndRegistersOneHotspot) {
    for (uint8_t n : {2, 0, 5}) {
        PowerOn(2.0);
        std::memset(VideoMemory(), 55, kScreenBytes);
        EXPECT_NE(HeadlessRun([n] { ShowAdvertPicture(n); }), std::nullopt);  // waiting for a key
        for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(VideoMemory()[199 * 320 + x], 0) << x;
        if (n < 1 || n > 4 || AdvertPicture[n].stream == nullptr) {
            for (int i = 0; i < kScreenBytes; ++i) ASSERT_EQ(VideoMemory()[i], 0) << i;
        }
        const uint8_t last = n >= 1 && n <= 4 ? PicturePalette[n][767] : 0;
        EXPECT_EQ(Dac(255)[2], last);
        EXPECT_EQ(hotspotCount, 1);
        const Hotspot& h = HotspotTable[1];
        EXPECT_EQ((std::array<int, 5>{h.x1, h.y1, h.x2, h.y2, h.keyCode}), (std::array<int, 5>{0, 0, 319, 199, 1}));
    }
}

TEST(AdvertPicture, AKeyOrAClickReturnsToTheMenuBackdrop) {
    struct Case {
        const char* script;
        bool mouse;
        std::string keysLeft;
    };
    const Case cases[] = {
        {"wait 1\nkey Up\nkey z\n", false, "z"},        // both codes of the extended key taken
        {"wait 1\nmouse 5 190\npress\n", true, ""},     // any click
        {"wait 1\nkey Escape\n", true, ""},
    };
    for (const Case& c : cases) {
        PowerOn(60, c.mouse);
        if (c.mouse) {
            MouseSetHorizontalRange(0, 1550);
            MouseSetVerticalRange(10, 189);
        }
        Script(c.script);
        ASSERT_EQ(HeadlessRun([] { ShowAdvertPicture(3); }), std::nullopt) << c.script;
        EXPECT_GE(HeadlessSeconds(), 1.0);
        EXPECT_LT(HeadlessSeconds(), 3.0);
        EXPECT_EQ(KeysLeft(), c.keysLeft);
        EXPECT_EQ(0, std::memcmp(VideoMemory(), MenuBackdrop.data(), kScreenBytes));
        for (int e = 130; e <= 255; ++e)
            EXPECT_EQ(Dac(e), (std::array<int, 3>{MenuPalette[3 * e], MenuPalette[3 * e + 1], MenuPalette[3 * e + 2]}));
        EXPECT_EQ(Dac(32), (std::array<int, 3>{63, 63, 63}));
    }
}

// ----- the backdrop

TEST(Backdrop, PageBackdropPartsKeepTheRowsBelowAndHideThePointerFirst) {
    struct Case {
        uint8_t part;
        int rows;           // rows copied from the page backdrop
        bool hidesPointer;  // the pointer's save-under goes back first
    };
    for (const Case& c : {Case{0, 188, true}, Case{1, 200, false}, Case{2, 168, true}}) {
        PowerOn(3600, true);
        MouseSetHorizontalRange(0, 1550);
        MouseSetVerticalRange(10, 189);
        std::memset(VideoMemory(), 88, kScreenBytes);
        HeadlessMouse(105, 194);  // the pointer over rows 189..199
        PumpEvents(kPumpShow);
        std::vector<uint8_t> withPointer(VideoMemory(), VideoMemory() + kScreenBytes);
        DrawBackdrop(1, c.part);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                int i = y * kScreenWidth + x;
                uint8_t expected = y < c.rows ? PageBackdrop[i] : c.hidesPointer ? 88 : withPointer[i];
                ASSERT_EQ(VideoMemory()[i], expected) << "part " << int(c.part) << " at " << x << "," << y;
            }
        for (uint8_t v : pointerSaveUnder) ASSERT_EQ(v, 0);
    }
    // The menu backdrop covers the whole screen and leaves the save-under.
    PowerOn();
    std::memset(VideoMemory(), 88, kScreenBytes);
    pointerSaveUnder.fill(7);
    DrawBackdrop(0, 1);
    EXPECT_EQ(0, std::memcmp(VideoMemory(), MenuBackdrop.data(), kScreenBytes));
    EXPECT_EQ(pointerSaveUnder[60], 7);
}

}  // namespace
