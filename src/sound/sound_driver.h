// The Sound Blaster driver: detection, the timer interrupt, start and stop.
#pragma once

#include <atomic>
#include <cstdint>

extern uint16_t soundPort;                  // DSP write port (base + 0Ch), 0 = none
extern std::atomic<uint16_t> masterVolume;  // 0..256, read by the interrupt

void InitSoundDriver();
uint16_t DetectSoundBlaster();
// 0 = playing, 1 = the file cannot be opened, 2 = not enough memory.
uint8_t StartModule(const char* fileName, uint16_t port, uint16_t rate);
void StopModule();
