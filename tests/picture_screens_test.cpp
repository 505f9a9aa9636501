// The start-up screen, the advert pictures and the backdrop in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "content/backdrop.h"
#include "display/palette.h"
#include "input/mouse.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "resources/implode.h"
#include "resources/resources.h"
#include "shell/picture_screens.h"
#include "test_support.h"
#include "text/text.h"

namespace {

constexpr double kFrame = 1.0 / 70;

void PowerOn(double maxSeconds = 3600, bool mouse = false) {
    HeadlessOptions options;
    options.maxSeconds = maxSeconds;
    options.mouse = mouse;
    ResetMagazine();
    HeadlessReset(options);
    mouseEnabled = mouse;
    settings.soundOn = false;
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
    while (pc::KeyWaiting()) keys += static_cast<char>(pc::ReadKey());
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
    for (const Case& c : {Case{0, 0},
                          {254, 0},
                          {255, 0},
                          {256, 0},
                          {257, 1},
                          {258, 1},
                          {381, 63},
                          {382, 63},
                          {383, 63},
                          {384, 63},
                          {385, 62},
                          {509, 0},
                          {510, 0},
                          {511, 0},
                          {300, 22},
                          {450, 30}})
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

// `colours`, when given, stands in for the built-in StartupColourTable for this run.
StartupRun RunStartup(const std::string& script, double maxSeconds = 3600,
                      const std::array<uint8_t, 768>* colours = nullptr) {
    PowerOn(maxSeconds);
    if (colours) StartupColourTable = *colours;
    Script(script);
    StartupRun run;
    run.status = HeadlessRun(ShowStartupScreen);
    run.seconds = HeadlessSeconds();
    if (!run.status) run.keysLeft = KeysLeft();
    return run;
}

// The screen paces itself by the retrace, so its phases are counted in retraces from
// power-on. On the virtual PC the retrace pulse lasts 76 timer ticks and every port access
// costs one: a retrace wait returns at once while fewer than 19 colour entries (4 accesses
// each) have been written since the retrace began, and otherwise waits for the next one.
// - The first wait comes after entries 1..255 were blackened: it waits for retrace 1.
// - Red fade-in and fade-out: one retrace a level, 64 each (the 5 ms after each level
//   carry the next wait past the pulse).
// - Blue and red cycles: two retraces a frame, 1024 each: the wait before k = 100 comes
//   100 entries after the one before k = 0, and the next frame's 100 entries after that.
//   The red cycle's extra wait takes the retrace; its k = 0 wait, right after, still sees it.
// - Fade-up and fade to black: one a level, 64 (200 entries a level).
// - 500 ms: 35 frames exactly at 70 Hz; the wait after it misses the retrace it lands in.
// - Each wipe: 200 frames and a wait before every 150th write, 134 in all. By the rule
//   above a wait shares the retrace of the wait before it when fewer than 19 entries lie
//   between them (the first small frames; waits before a 150th write near a frame's
//   start or end), and each wipe takes 280 retraces. Both end on
//   their 20,100th write, a single entry after a wait, so the next wait shares that
//   retrace: the loop's first wait after the wipe in, the fade to black's first level
//   after the wipe out.
// The run ends 5 ms after its last retrace, with the red fade-out's last delay.
constexpr int kRedFade = 64, kCycle = 1024, kTableFade = 64, kHalfSecond = 35, kWipe = 280;
constexpr int kBlueEnds = kRedFade + kCycle;                   // 1088
constexpr int kFadeUpEnds = kBlueEnds + kCycle + kTableFade;   // 2176
constexpr int kWipeInEnds = kFadeUpEnds + kWipe;               // 2456
constexpr int kClosing = kTableFade + kHalfSecond + kRedFade;  // fade to black to the end

double EndOfRun(int lastRetrace) { return lastRetrace * kFrame + 0.005; }
// Half a frame past a retrace: the run is then waiting for the next one.
double After(int retrace) { return (retrace + 0.5) * kFrame; }
// Within a quarter frame: any retrace more or less shows.
constexpr double kWithin = kFrame / 4;

TEST(StartupScreen, AKeyHeldFromTheStartEndsItAfterTheBlueCycle) {
    StartupRun held = RunStartup("type abcdefg\n");
    ASSERT_EQ(held.status, std::nullopt);
    EXPECT_NEAR(held.seconds, EndOfRun(kBlueEnds + kClosing), kWithin);  // retrace 1251
    EXPECT_EQ(held.keysLeft, "fg");                                      // five keystrokes taken, no more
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
    // screen ends without the colour phase.
    StartupRun red = RunStartup("wait 20\nkey x\n");
    ASSERT_EQ(red.status, std::nullopt);
    EXPECT_NEAR(red.seconds, EndOfRun(kBlueEnds + kCycle + kClosing), kWithin);  // 2275
    EXPECT_EQ(red.keysLeft, "");
}

// A colour table whose 256 entries all differ, so that each cycled entry tells which
// table entry, and so which turn of the table, it shows.
using ColourTable = std::array<uint8_t, 768>;
ColourTable DistinctTable() {
    ColourTable t{};
    for (int j = 0; j < 256; ++j) {
        t[3 * j] = static_cast<uint8_t>(j % 64);
        t[3 * j + 1] = static_cast<uint8_t>(21 * (j / 64));
        t[3 * j + 2] = static_cast<uint8_t>(63 - j % 64);
    }
    return t;
}
std::array<int, 3> Entry(const ColourTable& t, int j) {
    j = ((j % 256) + 256) % 256;
    return {t[3 * j], t[3 * j + 1], t[3 * j + 2]};
}
// The table entry that cycled entry k + 1 shows, or -1.
int Shown(const ColourTable& t, int k) {
    for (int j = 0; j < 256; ++j)
        if (Dac(k + 1) == Entry(t, j)) return j;
    return -1;
}
// How often StartupColourTable has turned since it held `t`: the first count from `from`
// on that matches (turns are known only modulo 256), or -1.
int Turns(const ColourTable& t, int from = 0) {
    for (int n = from; n < from + 256; ++n) {
        bool match = true;
        for (int j = 0; j < 256 && match; ++j) match = Entry(StartupColourTable, j) == Entry(t, j + n);
        if (match) return n;
    }
    return -1;
}
// One letter a cycled entry k + 1, from entry 200 down or from entry 1 up: `other` for
// table entry `otherEntry`, else 'r' for table entry k as turned `turns` times, 'p' as
// turned once less, '?' for anything else.
std::string Labels(const ColourTable& t, int turns, char other, int otherEntry, bool fromTop) {
    std::string labels;
    for (int i = 0; i < 200; ++i) {
        const int k = fromTop ? 199 - i : i, j = Shown(t, k);
        labels += j == otherEntry ? other : j == (k + turns) % 256 ? 'r' : j == (k + turns + 255) % 256 ? 'p' : '?';
    }
    return labels;
}
// Whether `labels` is a run of order[0], then one of order[1], and so on (runs may be empty).
bool InOrder(const std::string& labels, std::string_view order) {
    size_t i = 0;
    for (char c : order)
        while (i < labels.size() && labels[i] == c) ++i;
    return i == labels.size();
}

TEST(StartupScreen, TheColourPhaseFadesUpAndWipesTheTurningTableInAndOut) {
    const ColourTable table = DistinctTable();
    // A key during the wipe in: it is seen after the wipe and one frame of the loop, so the
    // wipe out starts with the table turned 201 times, and its frame s turns it to 401 - s.
    const std::string key = "wait 33\nkey q\n";
    auto stopAt = [&](double seconds) { EXPECT_NE(RunStartup(key, seconds, &table).status, std::nullopt) << seconds; };

    // Just after the fade-up, in the wipe in's first wait (the table has turned once):
    // entries 1..200 all show table entry 199.
    stopAt(After(kFadeUpEnds));
    EXPECT_EQ(Turns(table), 1);
    for (int k = 0; k < 200; ++k) ASSERT_EQ(Shown(table, k), 199) << "entry " << k + 1;

    // Part-way through the wipe in (in a wait before a 150th write, and in a frame's
    // wait): frame s turned the table to R = s + 1; from entry 200 down, the entries this
    // frame reached show it as turned R times, the rest of those the last frame reached
    // as turned R - 1 times (it reached entries 202 - R .. 200), and the entries below
    // still table entry 199.
    for (int retrace : {kFadeUpEnds + 102, kFadeUpEnds + 50}) {
        stopAt(After(retrace));
        const int turns = Turns(table);
        ASSERT_GE(turns, 1) << retrace;
        ASSERT_LE(turns, 200) << retrace;
        const std::string labels = Labels(table, turns, 'u', 199, true);
        EXPECT_TRUE(InOrder(labels, "rpu")) << retrace << ": " << labels;
        EXPECT_EQ(labels.find('u'), static_cast<size_t>(turns - 1)) << retrace << ": " << labels;
    }

    // The wipe out's first frame, in the wait before its 150th write: entries 1..149 show
    // the table as turned for this frame, 150..200 as the loop's last frame left them.
    stopAt(After(kWipeInEnds + 2));
    EXPECT_EQ(Turns(table, 202), 202);
    EXPECT_EQ(Labels(table, 202, 'c', 401 % 256, false), std::string(149, 'r') + std::string(51, 'p'));
    // Further on: from entry 1 up, the entries of frame s (1..s + 1) show the table as
    // turned for this frame or the last; every entry above keeps the colour its own last
    // frame gave it, which for all of them is table entry 401 mod 256.
    stopAt(After(kWipeInEnds + 150));
    const int turns = Turns(table, 202), s = 401 - turns;
    ASSERT_GE(s, 0);
    ASSERT_LE(s, 199);
    const std::string labels = Labels(table, turns, 'c', 401 % 256, false);
    EXPECT_TRUE(InOrder(labels, "rpc")) << labels;
    EXPECT_EQ(labels.find('c'), static_cast<size_t>(s + 1)) << labels;

    // The fade to black from table entry 0 as turned, 401 times: entry 145 of the fixture,
    // (17, 42, 46), at level 43 after 21 levels.
    stopAt(After(kWipeInEnds + 1 + kWipe + 20));
    for (int e = 1; e <= 200; ++e) ASSERT_EQ(Dac(e), (std::array<int, 3>{17, 42, 43})) << e;

    // Whole runs: a key in the wipe in, and one in the loop at 7017.5 frames, seen after
    // the frame of retraces 7018 and 7019.
    struct Case {
        const char* script;
        int lastRetrace;
    };
    for (const Case& c : {Case{"wait 33\nkey q\n", kWipeInEnds + 1 + kWipe + kClosing - 1},  // 2899
                          Case{"wait 100.25\nkey q\n", 7019 + kWipe + kClosing - 1}}) {      // 7461
        StartupRun run = RunStartup(c.script, 3600, &table);
        ASSERT_EQ(run.status, std::nullopt) << c.script;
        EXPECT_NEAR(run.seconds, EndOfRun(c.lastRetrace), kWithin) << c.script;
    }

    // Without a key the loop keeps running: every frame turns the table and writes entries
    // 1..200 in order, so entries show it as turned this frame or, not yet rewritten, the
    // last.
    EXPECT_NE(RunStartup("", 60, &table).status, std::nullopt);
    const int loopTurns = Turns(table);
    ASSERT_GE(loopTurns, 0);
    EXPECT_TRUE(InOrder(Labels(table, loopTurns, '-', -1, false), "rp"));
}

TEST(StartupScreen, EveryRunStartsFromTheBuiltInColours) {
    // The screen turns StartupColourTable in place; after ResetMagazine a second run in
    // the same process shows, at the same moment of the colour phase, what the first did.
    std::vector<std::array<int, 3>> first;
    for (int run = 0; run < 2; ++run) {
        ASSERT_NE(RunStartup("", 40).status, std::nullopt);
        std::vector<std::array<int, 3>> shown;
        for (int e = 1; e <= 200; ++e) shown.push_back(Dac(e));
        if (run == 0)
            first = shown;
        else
            EXPECT_EQ(shown, first);
    }
}

TEST(StartupScreen, DrawsThePromptInTheCycledEntriesAndEndsBlack) {
    PowerOn(3600);
    Script("type a\n");
    ASSERT_EQ(HeadlessRun(ShowStartupScreen), std::nullopt);
    // The picture, with the prompt over it in entries 194..198 (rows 191..195).
    std::vector<uint8_t> picture(pc::kScreenBytes);
    if (StartupPicture.stream != nullptr)
        ImplodeDecode(StartupPicture.stream, picture.data(), StartupPicture.packedSize, pc::kScreenBytes);
    int prompt = 0;
    for (int i = 0; i < pc::kScreenBytes; ++i) {
        uint8_t v = pc::VideoMemory()[i];
        if (v == picture[i]) continue;
        const int row = i / 320, column = i % 320;
        ASSERT_TRUE(row >= 191 && row <= 195 && column >= 151 && column <= 300) << column << "," << row;
        ASSERT_EQ(v, 193 + (row - 190));
        ++prompt;
    }
    EXPECT_GT(prompt, 100);
    EXPECT_EQ(textState.styledTextMode, 3);
    for (int e = 1; e <= 255; ++e) EXPECT_EQ(Dac(e), (std::array<int, 3>{0, 0, 0})) << e;

    // The prompt's pixels are exactly the expected words in font 1, style 3.
    const std::vector<uint8_t> shown(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
    std::memcpy(pc::VideoMemory(), picture.data(), pc::kScreenBytes);
    DrawStyledText(150, 190, 1, "Press any key to continue", 3);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), pc::VideoMemory())) << "the prompt's text differs";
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
                ASSERT_EQ(Dac(j / 3)[j % 3], std::min<int>(L, palette[j]))
                    << "advert " << int(n) << " level " << L << " byte " << j;
        }
    }
}

TEST(AdvertPicture, TheShowKeepsTheBottomRowBlackAndRegistersOneHotspot) {
    for (uint8_t n : {2, 0, 5}) {
        PowerOn(2.0);
        std::memset(pc::VideoMemory(), 55, pc::kScreenBytes);
        EXPECT_NE(HeadlessRun([n] { ShowAdvertPicture(n); }), std::nullopt);  // waiting for a key
        for (int x = 0; x < pc::kScreenWidth; ++x) ASSERT_EQ(pc::VideoMemory()[199 * 320 + x], 0) << x;
        if (n < 1 || n > 4 || AdvertPicture[n].stream == nullptr) {
            for (int i = 0; i < pc::kScreenBytes; ++i) ASSERT_EQ(pc::VideoMemory()[i], 0) << i;
        }
        const uint8_t last = n >= 1 && n <= 4 ? PicturePalette[n][767] : 0;
        EXPECT_EQ(Dac(255)[2], last);
        EXPECT_EQ(pointer.hotspotCount, 1);
        const Hotspot& h = pointer.HotspotTable[1];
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
        {"wait 1\nkey Up\nkey z\n", false, "z"},     // both codes of the extended key taken
        {"wait 1\nmouse 5 190\npress\n", true, ""},  // any click
        {"wait 1\nclick 160 10\n", true, ""},        // the script's click: press, a frame, release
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
        EXPECT_EQ(0, std::memcmp(pc::VideoMemory(), MenuBackdrop.data(), pc::kScreenBytes));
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
        std::memset(pc::VideoMemory(), 88, pc::kScreenBytes);
        HeadlessMouse(105, 194);  // the pointer over rows 189..199
        PumpEvents(kPumpShow);
        std::vector<uint8_t> withPointer(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
        DrawBackdrop(1, c.part);
        for (int y = 0; y < pc::kScreenHeight; ++y)
            for (int x = 0; x < pc::kScreenWidth; ++x) {
                int i = y * pc::kScreenWidth + x;
                uint8_t expected = y < c.rows ? PageBackdrop[i] : c.hidesPointer ? 88 : withPointer[i];
                ASSERT_EQ(pc::VideoMemory()[i], expected) << "part " << int(c.part) << " at " << x << "," << y;
            }
        for (uint8_t v : pointer.pointerSaveUnder) ASSERT_EQ(v, 0);
    }
    // The menu backdrop covers the whole screen and leaves the save-under.
    PowerOn();
    std::memset(pc::VideoMemory(), 88, pc::kScreenBytes);
    pointer.pointerSaveUnder.fill(7);
    DrawBackdrop(0, 1);
    EXPECT_EQ(0, std::memcmp(pc::VideoMemory(), MenuBackdrop.data(), pc::kScreenBytes));
    EXPECT_EQ(pointer.pointerSaveUnder[60], 7);
}

}  // namespace
