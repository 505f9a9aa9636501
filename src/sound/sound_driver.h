// The Sound Blaster driver: detection, the timer interrupt that mixes and outputs one
// sample per call through the DSP's direct output, start and stop.
//
// Between StartModule and StopModule the interrupt owns every value of the player and
// of this driver except `masterVolume` (written by the options screen and the shutdown
// fade) and the player's `orderPosition`; both are atomics, so a change is seen by the
// interrupt either before or after it, never half-made.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "sound/shared_value.h"

// The defaults are the power-on state.
struct SoundDriver {
    uint16_t soundPort = 0;                   // DSP write port (base + 0Ch), 0 = none
    SharedValue<uint16_t> masterVolume{256};  // 0..256, read by the interrupt
    uint16_t timerDivisor = 0;                // PIT channel 0 divisor while playing
    uint16_t samplesPerTick = 0;              // interrupts per tracker tick
    uint32_t stepNumerator = 0;               // 768 x timerDivisor; divided by a period gives a step
    uint16_t tickCountdown = 1;               // interrupts left until the next tick
    bool playing = false;
    pc::FarPointer savedTimerVector{};
    uint8_t savedIrqMask = 0;
    uint32_t droppedSamples = 0;  // DSP busy for longer than the interrupt waits
};

extern SoundDriver soundDriver;

void InitSoundDriver();
uint16_t DetectSoundBlaster();
// 0 = playing, 1 = the file cannot be opened, 2 = not enough memory (or no module).
uint8_t StartModule(const char* fileName, uint16_t port, uint16_t rate);
void StopModule();
// Interrupt 08h while the music plays.
void PlayerInterrupt();
// The output byte for a mix of the four channels at that volume.
uint8_t ScaleSample(int8_t mix, uint16_t volume);
// Puts the driver and the module player back to their power-on state, the module's
// buffers freed.
void ResetSoundDriver();
