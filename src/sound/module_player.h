// The tracker-module player: a four-channel, 31-sample Amiga module ("M.K.") loaded
// into memory and sequenced and mixed sample by sample from the timer interrupt.
//
// Once the driver has installed its interrupt, everything here except LoadModule and
// FreeModule runs inside that interrupt. The foreground shares only the player's
// `orderPosition` (the event pump sets it to 0 when the song has reached its end) and
// reads its `songLength`; both are atomics (SharedValue), each read and written whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/shared_value.h"

constexpr int kSampleCount = 31;
constexpr int kChannelCount = 4;
constexpr int kPatternBytes = 1024;
constexpr int kOrderCount = 128;
constexpr uint16_t kPatternEnd = 1023;  // rowPosition at or beyond it: the pattern is done

// One sample as loaded. Byte indices count from the first byte of `data`; lengths are
// 32-bit, so samples of 32,768 words and more keep their whole length.
struct SampleInfo {
    uint32_t end = 0;        // length in bytes
    uint8_t volume = 0;      // 0..64
    uint32_t loopStart = 0;  // 0: the sample does not loop
    uint32_t loopEnd = 0;    // byte after the loop's last byte
    int8_t* data = nullptr;  // none: an empty sample
};

struct ChannelState {
    uint8_t sample = 0;  // last sample number given to the channel, 0 = none yet
    uint8_t volume = 0;
    uint8_t defaultVolume = 0;
    uint16_t period = 0;
    uint16_t step = 0;  // advance per output sample in 1/256 byte
    uint8_t fraction = 0;
    uint32_t position = 0;
    uint32_t start = 0;
    uint32_t end = 0, loopStart = 0, loopEnd = 0;
    const int8_t* data = nullptr;  // none: the channel is silent
    const int8_t* savedData = nullptr;
    uint8_t effect = 0, parameter = 0;
};

// The defaults are the power-on state.
struct ModulePlayer {
    SharedValue<uint16_t> orderPosition{1};  // 1-based order being played
    SharedValue<uint8_t> songLength{1};
    uint8_t* headerBuffer = nullptr;  // the file's first 4,096 bytes
    std::array<uint8_t, kOrderCount> orderTable{};
    std::array<uint8_t*, kOrderCount> patternTable{};
    uint16_t patternCount = 0;                               // patterns loaded
    std::array<SampleInfo, kSampleCount + 1> samples{};      // 1..31
    std::array<ChannelState, kChannelCount + 1> channels{};  // 1..4
    uint16_t rowPosition = 1;                                // 1 + the note bytes of the current pattern read so far
    uint8_t notePattern = 0;                                 // the pattern `noteReader` walks
    uint16_t noteReader = 0;                                 // byte offset of the next note in it
    uint8_t speed = 6;                                       // ticks per row
    uint8_t tickCounter = 6;                                 // ticks left in the current row
};

extern ModulePlayer player;

// Loads the module: 0 = ready to play, 1 = the file cannot be opened, 2 = not enough
// memory or not a module this player reads (everything allocated is freed again).
uint8_t LoadModule(const char* fileName);
// 1 + the highest of all 128 order entries.
uint16_t CountPatterns(const uint8_t* orders);
// One tracker tick: a new row every `speed` ticks, the per-tick effects between.
void TrackerTick();
void ProcessRow();
// Channels are numbered 1..4, as they index `channels`.
void StartNote(std::size_t channel, const uint8_t* note);
void TickEffects(std::size_t channel);
// The channel's signed contribution to one output sample, -32..31.
int8_t MixChannel(std::size_t channel);
// Frees the patterns, the samples and the header buffer.
void FreeModule();
// Frees the module and puts every player value back to its power-on state.
void ResetModulePlayer();
