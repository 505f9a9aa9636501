// The module player on small modules built in the test: notes, effects, the order of
// patterns, loops, loading and its memory checks, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "sound_module_fixture.h"
#include "test_support.h"

namespace {

constexpr uint32_t kStepNumerator = 194304;  // 768 x 253

// Powers the PC on and loads `module`; the driver's step numerator is the magazine's.
uint8_t Load(const ModuleFixture& module, HeadlessOptions options = {}, size_t keep = SIZE_MAX) {
    HeadlessReset(options);
    ResetSoundDriver();
    soundDriver.stepNumerator = kStepNumerator;
    EXPECT_TRUE(module.Write("m.mod", keep));
    return LoadModule("m.mod");
}

// Runs ticks until `rows` rows have been read (the first row is read on the sixth tick).
void PlayRows(int rows) {
    for (int read = 0; read < rows;) {
        bool rowTick = player.tickCounter == 1;
        TrackerTick();
        if (rowTick) ++read;
    }
}

// Runs the ticks of the row being played, up to the next row tick (not included).
void FinishRow() {
    while (player.tickCounter != 1) TrackerTick();
}

const ChannelState& Channel(int c) { return player.channels[c]; }

}  // namespace

// Each test leaves the heap as it found it.
class ModulePlayerTest : public ::testing::Test {
protected:
    void TearDown() override { ResetSoundDriver(); }
};

struct NoteCase {
    const char* name;
    std::function<void(ModuleFixture&)> build;
    int rows;  // rows read before the check
    std::function<void()> check;
};

TEST_F(ModulePlayerTest, NotesAndEffectsOfARow) {
    const NoteCase cases[] = {
        {"a period without a sample restarts the current sample at the current volume",
         [](ModuleFixture& m) {
             m.Sample(1, 100, 40);
             m.Note(0, 0, 1, 428, 1);
             m.Note(0, 1, 1, 0, 0, 0xC, 20);
             m.Note(0, 2, 1, 214, 0);
         },
         2,
         [] {
             for (int i = 0; i < 50; ++i) MixChannel(1);
             EXPECT_GT(Channel(1).position, 0u);
             PlayRows(1);
             EXPECT_EQ(Channel(1).position, 0u);
             EXPECT_EQ(Channel(1).volume, 20);
             EXPECT_EQ(Channel(1).period, 214);
             EXPECT_EQ(Channel(1).data, player.samples[1].data);
         }},
        {"a sample without a period resets the volume; a silent channel stays silent",
         [](ModuleFixture& m) {
             m.Sample(1, 100, 40);
             m.Note(0, 0, 1, 428, 1);
             m.Note(0, 1, 1, 0, 0, 0xA, 0x02);
             m.Note(0, 2, 1, 0, 1);
             m.Note(0, 2, 2, 0, 1);
         },
         2,
         [] {
             FinishRow();
             EXPECT_EQ(Channel(1).volume, 30);  // five ticks of the slide
             for (int i = 0; i < 50; ++i) MixChannel(1);
             uint32_t position = Channel(1).position;
             PlayRows(1);
             EXPECT_EQ(Channel(1).volume, 40);
             EXPECT_EQ(Channel(1).position, position);
             EXPECT_EQ(Channel(2).sample, 1);
             EXPECT_EQ(Channel(2).data, nullptr);
             EXPECT_EQ(MixChannel(2), 0);
         }},
        {"C with 70 gives 64", [](ModuleFixture& m) { m.Note(0, 0, 3, 0, 0, 0xC, 70); }, 1,
         [] {
             EXPECT_EQ(Channel(3).volume, 64);
             EXPECT_EQ(Channel(3).defaultVolume, 64);
         }},
        {"F with 0 is ignored", [](ModuleFixture& m) { m.Note(0, 0, 1, 0, 0, 0xF, 0); }, 1,
         [] { EXPECT_EQ(player.speed, 6); }},
        {"F with 125 makes a row 125 ticks", [](ModuleFixture& m) { m.Note(0, 0, 1, 0, 0, 0xF, 125); }, 1,
         [] {
             int ticks = 1;
             while (player.tickCounter != 1) {
                 TrackerTick();
                 ++ticks;
             }
             EXPECT_EQ(ticks, 125);
             EXPECT_EQ(player.rowPosition, 17);
         }},
        {"D in channel 2 leaves channels 3 and 4 unread; the next pattern starts at row 0",
         [](ModuleFixture& m) {
             m.patterns.resize(2, {});
             m.Order(1, 1);
             m.SongLength(2);
             m.Note(0, 0, 3, 0, 0, 0xA, 0x01);
             m.Note(0, 0, 4, 0, 0, 0x1, 0x01);
             m.Note(0, 1, 2, 0, 0, 0xD, 0x20);
             m.Note(0, 1, 3, 0, 0, 0xC, 5);
             m.Note(0, 1, 4, 0, 0, 0xC, 6);
             m.Note(1, 0, 1, 0, 0, 0xC, 33);
         },
         2,
         [] {
             EXPECT_EQ(Channel(3).effect, 0xA);
             EXPECT_EQ(Channel(4).effect, 0x1);
             EXPECT_EQ(player.orderPosition.load(), 2);
             EXPECT_EQ(player.rowPosition, 1);
             FinishRow();
             EXPECT_EQ(Channel(3).volume, 64 - 10);  // the slide ran through both rows
             PlayRows(1);
             EXPECT_EQ(Channel(1).volume, 33);  // row 0 of the second pattern
             EXPECT_EQ(player.rowPosition, 17);
         }},
        {"B with 0 continues at the first order",
         [](ModuleFixture& m) {
             m.patterns.resize(3, {});
             m.Order(1, 2);
             m.Order(2, 1);
             m.SongLength(3);
             m.Note(0, 63, 1, 0, 0, 0x0, 0);
             m.Note(2, 0, 1, 0, 0, 0xB, 0);
             m.Note(0, 0, 2, 0, 0, 0xC, 11);
         },
         65,
         [] {
             EXPECT_EQ(player.orderPosition.load(), 1);
             EXPECT_EQ(player.notePattern, 0);
             EXPECT_EQ(player.rowPosition, 1);
             PlayRows(1);
             EXPECT_EQ(Channel(2).volume, 11);
         }},
        {"a position jump beyond the order table starts the song again",
         [](ModuleFixture& m) {
             m.patterns.resize(2, {});
             m.Order(1, 1);
             m.Note(0, 0, 1, 0, 0, 0xB, 0xFF);
         },
         1,
         [] {
             EXPECT_EQ(player.orderPosition.load(), 1);
             EXPECT_EQ(player.notePattern, 0);
         }},
        {"slide up from 116 by 4 stops at 113", [](ModuleFixture& m) { m.Note(0, 0, 1, 116, 0, 0x1, 4); }, 1,
         [] {
             TrackerTick();
             EXPECT_EQ(Channel(1).period, 113);
             EXPECT_EQ(Channel(1).step, kStepNumerator / 113);
             TrackerTick();
             EXPECT_EQ(Channel(1).period, 113);
         }},
        {"slide down from 850 by 8 stops at 856", [](ModuleFixture& m) { m.Note(0, 0, 1, 850, 0, 0x2, 8); }, 1,
         [] {
             TrackerTick();
             EXPECT_EQ(Channel(1).period, 856);
             EXPECT_EQ(Channel(1).step, kStepNumerator / 856);
         }},
        {"A with 12h lowers by 2 a tick", [](ModuleFixture& m) { m.Note(0, 0, 1, 0, 0, 0xA, 0x12); }, 1,
         [] {
             TrackerTick();
             EXPECT_EQ(Channel(1).volume, 62);
             TrackerTick();
             EXPECT_EQ(Channel(1).volume, 60);
         }},
        {"A with 20h raises by 2 up to 64",
         [](ModuleFixture& m) {
             m.Note(0, 0, 1, 0, 0, 0xC, 59);
             m.Note(0, 1, 1, 0, 0, 0xA, 0x20);
         },
         2,
         [] {
             TrackerTick();
             EXPECT_EQ(Channel(1).volume, 61);
             TrackerTick();
             EXPECT_EQ(Channel(1).volume, 63);
             TrackerTick();
             EXPECT_EQ(Channel(1).volume, 64);
         }},
        {"a period below 3 plays at the fastest step inside the sample",
         [](ModuleFixture& m) {
             m.Sample(1, 40000, 64, 0, 40000);
             m.Note(0, 0, 1, 1, 1);
         },
         1,
         [] {
             EXPECT_EQ(Channel(1).step, 0xFFFF);
             for (int i = 0; i < 2000; ++i) MixChannel(1);
             EXPECT_LT(Channel(1).position, Channel(1).end);
             EXPECT_NE(Channel(1).data, nullptr);  // looped, from byte 1
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ModuleFixture module;
        c.build(module);
        ASSERT_EQ(Load(module), 0);
        PlayRows(c.rows);
        c.check();
        ResetSoundDriver();
    }
}

TEST_F(ModulePlayerTest, LoopsPlayTheWholeSampleThenRepeat) {
    TempDirectory dir;
    ModuleFixture module;
    module.Sample(1, 20, 64, 0, 1);    // one word: too short to loop
    module.Sample(2, 20, 64, 0, 10);   // from byte 0: repeats from byte 1
    module.Sample(3, 20, 64, 30, 10);  // starts beyond the sample's end: no loop
    module.Note(0, 0, 1, 768, 1);      // step 253: about one byte per output sample
    module.Note(0, 0, 2, 768, 2);
    module.Note(0, 0, 3, 768, 3);
    ASSERT_EQ(Load(module), 0);
    EXPECT_EQ(player.samples[1].loopStart, 0u);
    EXPECT_EQ(player.samples[2].loopStart, 1u);
    EXPECT_EQ(player.samples[2].loopEnd, 20u);
    EXPECT_EQ(player.samples[3].loopStart, 0u);
    PlayRows(1);
    ASSERT_EQ(Channel(1).step, 253);
    uint32_t lowest = 40;
    for (int i = 0; i < 200; ++i) {
        MixChannel(1);
        MixChannel(2);
        MixChannel(3);
        if (i > 45) lowest = std::min(lowest, Channel(2).position);
    }
    EXPECT_EQ(Channel(1).data, nullptr);
    EXPECT_EQ(Channel(3).data, nullptr);
    ASSERT_NE(Channel(2).data, nullptr);
    EXPECT_EQ(Channel(2).end, 20u);
    EXPECT_EQ(lowest, 1u);  // never back to byte 0
}

TEST_F(ModulePlayerTest, CountPatternsReadsAllOrderEntries) {
    std::array<uint8_t, 128> orders{};
    orders[0] = 2;
    EXPECT_EQ(CountPatterns(orders.data()), 3);
    orders[127] = 9;
    EXPECT_EQ(CountPatterns(orders.data()), 10);
}

TEST_F(ModulePlayerTest, TheOrderTableBeyondTheSongLengthIsPlayedWithoutAPump) {
    TempDirectory dir;
    ModuleFixture module(2);
    module.SongLength(1);
    module.Order(1, 1);
    module.Note(1, 0, 1, 0, 0, 0xC, 22);
    ASSERT_EQ(Load(module), 0);
    PlayRows(65);
    EXPECT_EQ(player.orderPosition.load(), 2);
    EXPECT_EQ(Channel(1).volume, 22);
    // Past the last of the 128 entries the song starts again at the first.
    player.orderPosition = 128;
    player.rowPosition = kPatternEnd;
    ProcessRow();
    EXPECT_EQ(player.orderPosition.load(), 1);
}

TEST_F(ModulePlayerTest, LoadingRefusesWhatItCannotPlayAndFreesEverything) {
    TempDirectory dir;
    HeadlessOptions options;
    const uint32_t budget = options.heapBytes;

    HeadlessReset(options);
    ResetSoundDriver();
    EXPECT_EQ(LoadModule("none.mod"), 1);
    EXPECT_EQ(pc::LargestFreeBlock(), budget);

    struct Refused {
        const char* name;
        std::function<void(ModuleFixture&)> build;
        uint32_t heap;
        size_t keep;
    } refused[] = {
        // The file and 10,240 bytes besides do not fit.
        {"the file", [](ModuleFixture&) {}, 4096 + 2108 + 10240 - 1, SIZE_MAX},
        // A sample longer than the heap can give (the file is shorter than it says).
        {"a sample", [](ModuleFixture& m) { m.Sample(1, 10000, 64); }, 4096 + 2108 + 10240, 2108},
        // Twelve of the 21 patterns its orders name fit; the file holds only one.
        {"the patterns", [](ModuleFixture& m) { m.Order(5, 20); }, 4096 + 2108 + 10240, 2108},
        {"no tag", [](ModuleFixture& m) { m.head[1080] = m.head[1081] = 0; }, budget, SIZE_MAX},
        {"an order beyond pattern 127", [](ModuleFixture& m) { m.Order(3, 200); }, budget, SIZE_MAX},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        ModuleFixture module;
        r.build(module);
        HeadlessOptions small;
        small.heapBytes = r.heap;
        EXPECT_EQ(Load(module, small, r.keep), 2);
        EXPECT_EQ(pc::LargestFreeBlock(), r.heap);
        EXPECT_EQ(player.headerBuffer, nullptr);
    }

    // With room enough each of them but the untagged and the broken order table loads.
    ModuleFixture fits;
    fits.Sample(1, 10000, 64);
    EXPECT_EQ(Load(fits), 0);
    EXPECT_EQ(player.samples[1].end, 20000u);
}

TEST_F(ModulePlayerTest, AFileShorterThanItsHeaderClaimsPlaysWhatItHas) {
    TempDirectory dir;
    ModuleFixture module(2);
    module.Order(1, 1);
    module.SongLength(2);
    module.Sample(1, 2000, 64, 0, 2000, 50);
    module.Sample(2, 40000, 64, 0, 0, 60);  // 80,000 bytes, more than 16 bits can count
    module.Note(0, 0, 1, 428, 1);
    module.Note(0, 0, 2, 113, 2);
    // The file ends in the middle of the first sample.
    ASSERT_EQ(Load(module, {}, 1084 + 2048 + 1000), 0);
    EXPECT_EQ(player.samples[2].end, 80000u);
    PlayRows(1);
    int nonZero = 0;
    for (int i = 0; i < 40000; ++i) {
        if (MixChannel(1) != 0) ++nonZero;
        MixChannel(2);
    }
    EXPECT_GT(nonZero, 0);        // what the file holds is heard
    EXPECT_EQ(MixChannel(2), 0);  // the missing rest is silence
}
