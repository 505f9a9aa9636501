// The module player's cost: the whole song of a module mixed at the magazine's rate
// (4,716 samples a second, a tracker tick every 94), as the timer interrupt does it
// minus the port writes, beside libxmp rendering the same module at the same rate
// (8-bit mono, no interpolation). Prints seconds of song, CPU time and the share of one
// core that one second of song takes.
// Usage: player_bench MODULE [ROUNDS]
#include <xmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kRate = 1193180 / 253;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One pass through the song; returns the samples mixed.
long PlayOurs() {
    ResetSoundDriver();
    InitSoundDriver();
    soundDriver.stepNumerator = 768u * 253u;
    soundDriver.samplesPerTick = 94;
    if (LoadModule("keb.snd") != 0) return 0;
    long samples = 0;
    unsigned checksum = 0;
    bool reachedEnd = false;
    for (;;) {
        int8_t mix = 0;
        for (int c = 1; c <= kChannelCount; ++c) mix = static_cast<int8_t>(mix + MixChannel(c));
        checksum += ScaleSample(mix, 255);
        ++samples;
        if (--soundDriver.tickCountdown == 0) {
            soundDriver.tickCountdown = soundDriver.samplesPerTick;
            TrackerTick();
            if (player.orderPosition.load() >= player.songLength.load()) {
                reachedEnd = true;
                player.orderPosition.store(0);
            }
            if (reachedEnd && player.orderPosition.load() == 1) break;
        }
    }
    if (checksum == 1) std::puts("");  // keeps the mix from being optimised away
    ResetSoundDriver();
    return samples;
}

// The same through the virtual PC: the timer interrupt as the desktop's audio thread
// runs it, with its DSP polls and writes, the end of interrupt and the device locks.
long PlayInterrupts(long samples) {
    ResetSoundDriver();
    InitSoundDriver();
    if (StartModule("keb.snd", DetectSoundBlaster(), 4700) != 0) return 0;
    for (long i = 0; i < samples; ++i) {
        RunTimerInterrupt();
        if (player.orderPosition.load() >= player.songLength.load()) player.orderPosition.store(0);
    }
    StopModule();
    return samples;
}

long PlayXmp(const std::string& path) {
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, const_cast<char*>(path.c_str())) != 0) return 0;
    xmp_start_player(context, kRate, XMP_FORMAT_MONO | XMP_FORMAT_8BIT);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    long samples = 0;
    xmp_frame_info info;
    while (xmp_play_frame(context) == 0) {
        xmp_get_frame_info(context, &info);
        if (info.loop_count > 0) break;
        samples += info.buffer_size;
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return samples;
}

void Report(const char* name, long samples, double seconds, int rounds) {
    double song = double(samples) / kRate;
    double perSecond = seconds / rounds / song;
    std::printf("  %-46s %7.1f s of song  %8.2f ms CPU a pass  %7.1f us a second of song  %6.3f %% of a core\n", name,
                song, seconds / rounds * 1000, perSecond * 1e6, perSecond * 100);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_bench MODULE [ROUNDS]\n");
        return 64;
    }
    const std::string module = std::filesystem::absolute(argv[1]).string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto scratch = std::filesystem::temp_directory_path() / "corvanta-player-bench";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    std::filesystem::copy_file(module, "keb.snd", std::filesystem::copy_options::overwrite_existing);
    HeadlessReset();

    long ours = 0, theirs = 0;
    double start = Now();
    for (int i = 0; i < rounds; ++i) ours = PlayOurs();
    double oursSeconds = Now() - start;
    long interrupts = 0;
    start = Now();
    for (int i = 0; i < rounds; ++i) interrupts = PlayInterrupts(ours);
    double interruptSeconds = Now() - start;
    start = Now();
    for (int i = 0; i < rounds; ++i) theirs = PlayXmp(module);
    double xmpSeconds = Now() - start;
    if (ours == 0 || theirs == 0 || interrupts == 0) {
        std::fprintf(stderr, "player_bench: the module did not load\n");
        return 1;
    }
    std::printf("Mixing the whole song at %d Hz (the mean of %d passes):\n", kRate, rounds);
    Report("our player (MixChannel x 4, tick every 94)", ours, oursSeconds, rounds);
    Report("the timer interrupt on the virtual PC", interrupts, interruptSeconds, rounds);
    Report("libxmp (8-bit mono, nearest)", theirs, xmpSeconds, rounds);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(scratch);
    return 0;
}
