// The issue's song stepped tick by tick beside libxmp, and its length beside libopenmpt.
// Everything about the song is read from issue/music/keb.snd at test time.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "test_support.h"

namespace {

const std::string kIssueModule = std::string(CORVANTA_SOURCE_DIR) + "/issue/music/keb.snd";

using Position = std::tuple<int, int, int>;  // order from 0, row, tick within the row

struct ReferenceSong {
    std::vector<Position> ticks;
    std::vector<int> frameSizes;
};

// libxmp at the magazine's rate, one frame (tick) at a time, until the song loops.
ReferenceSong PlayWithXmp(int rate) {
    ReferenceSong song;
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, const_cast<char*>(kIssueModule.c_str())) != 0) return song;
    xmp_start_player(context, rate, XMP_FORMAT_MONO | XMP_FORMAT_8BIT);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    xmp_frame_info info;
    while (xmp_play_frame(context) == 0) {
        xmp_get_frame_info(context, &info);
        if (info.loop_count > 0) break;
        song.ticks.emplace_back(info.pos, info.row, info.frame);
        song.frameSizes.push_back(info.buffer_size);
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return song;
}

// Our player, tick by tick, with the event pump's music-loop step after every tick.
// The first row is read on the sixth tick; the five ticks before it are not counted.
std::vector<Position> PlayOurs(size_t count, Position& next) {
    std::vector<Position> ticks;
    int playingOrder = player.orderPosition.load(), enteredOrder = playingOrder;
    int row = 0;
    for (int i = 0; i < 5; ++i) TrackerTick();
    while (ticks.size() <= count) {
        bool rowTick = player.tickCounter == 1;
        if (rowTick) {
            row = player.noteReader / 16;
            playingOrder = enteredOrder;
        }
        TrackerTick();
        Position here{playingOrder - 1, row, rowTick ? 0 : player.speed - player.tickCounter};
        if (ticks.size() == count) {
            next = here;
            break;
        }
        ticks.push_back(here);
        if (rowTick && player.rowPosition == 1) enteredOrder = player.orderPosition.load();  // the next row's pattern
        if (player.orderPosition.load() >= player.songLength.load()) player.orderPosition.store(0);
    }
    return ticks;
}

double OpenMptSeconds() {
    std::string command = std::string(CORVANTA_OPENMPT123) + " --info '" + kIssueModule + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe)) {
        int h = 0, m = 0;
        double s = 0;
        if (std::sscanf(line, "Duration...: %d:%d:%lf", &h, &m, &s) == 3)
            seconds = h * 3600 + m * 60 + s;
        else if (std::sscanf(line, "Duration...: %d:%lf", &m, &s) == 2)
            seconds = m * 60 + s;
    }
    pclose(pipe);
    return seconds;
}

}  // namespace

TEST(ModuleReference, TheSongRunsAsLibxmpPlaysItTickForTick) {
    TempDirectory dir;
    HeadlessReset();
    ResetSoundDriver();
    InitSoundDriver();
    std::filesystem::copy_file(kIssueModule, "keb.snd");
    ASSERT_EQ(StartModule("keb.snd", DetectSoundBlaster(), 4700), 0);

    const int rate = static_cast<int>(1193180 / soundDriver.timerDivisor);  // 4,716 Hz
    EXPECT_EQ(rate, 4716);
    ReferenceSong xmp = PlayWithXmp(rate);
    ASSERT_GT(xmp.ticks.size(), 1000u);
    for (size_t i = 0; i < xmp.frameSizes.size(); ++i)
        ASSERT_EQ(xmp.frameSizes[i], soundDriver.samplesPerTick) << "tick " << i;

    Position next{};
    std::vector<Position> ours = PlayOurs(xmp.ticks.size(), next);
    for (size_t i = 0; i < xmp.ticks.size(); ++i) {
        const auto& [xo, xr, xt] = xmp.ticks[i];
        const auto& [oo, orow, ot] = ours[i];
        ASSERT_EQ(ours[i], xmp.ticks[i]) << "tick " << i << ": libxmp order " << xo << " row " << xr << " tick " << xt
                                         << ", ours order " << oo << " row " << orow << " tick " << ot;
    }
    // Where libxmp noticed the loop, ours starts the song again.
    EXPECT_EQ(next, Position(0, 0, 0));

    // The song's length in our ticks against libopenmpt's duration.
    double ours_seconds = double(xmp.ticks.size()) * soundDriver.samplesPerTick * soundDriver.timerDivisor / 1193180.0;
    double openmpt = OpenMptSeconds();
    ASSERT_GT(openmpt, 0) << "openmpt123 gave no duration";
    EXPECT_NEAR(ours_seconds / openmpt, 1.0, 0.01) << ours_seconds << " s against " << openmpt << " s";
    StopModule();
}
