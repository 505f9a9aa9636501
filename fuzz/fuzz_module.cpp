// LoadModule on arbitrary files, then three seconds of playing whatever loaded: the
// tracker tick every 94 samples, the four channels mixed every sample, and the event
// pump's music-loop step every tick. Samples, patterns and the header buffer sit in
// allocations of their exact sizes, so a read or a write outside them is caught; after
// each input the heap must be whole again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kRate = 4716;
constexpr int kSeconds = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!EnterFuzzScratchFolder("fuzz-module")) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen("keb.snd", "wb");
    if (!f) __builtin_trap();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    HeadlessOptions options;
    HeadlessReset(options);
    ResetSoundDriver();
    InitSoundDriver();
    soundDriver.stepNumerator = 768u * 253u;
    soundDriver.samplesPerTick = 94;
    uint8_t result = LoadModule("keb.snd");
    if (result > 2) __builtin_trap();
    if (result == 0) {
        for (int i = 0; i < kRate * kSeconds; ++i) {
            int8_t mix = 0;
            for (int c = 1; c <= kChannelCount; ++c) {
                int8_t v = MixChannel(c);
                if (v < -32 || v > 31) __builtin_trap();
                mix = static_cast<int8_t>(mix + v);
            }
            (void)ScaleSample(mix, 255);
            if (--soundDriver.tickCountdown == 0) {
                soundDriver.tickCountdown = soundDriver.samplesPerTick;
                TrackerTick();
                if (player.orderPosition.load() >= player.songLength.load()) player.orderPosition.store(0);
            }
        }
    }
    ResetSoundDriver();
    if (pc::LargestFreeBlock() != options.heapBytes) __builtin_trap();
    return 0;
}
