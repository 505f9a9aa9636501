// The tracker-module player's values that the rest of the magazine reads or writes.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint16_t> orderPosition;  // 1-based order being played
extern std::atomic<uint8_t> songLength;
