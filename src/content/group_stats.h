// This totals per group: releases, meggage and score.
#pragma once

#include <array>
#include <cstdint>

#include "resources/resources.h"
#include "text/real6.h"

struct GroupStatsEntry {
    uint8_t releaseCount = 0;
    int32_t meggage = 0;  // sum of zipSize
    Real6 score{};
};
// Groups 1..14 (entry 0 unused).
extern std::array<GroupStatsEntry, kGroupCount + 1> GroupStats;
void ResetGroupStats();  // every entry 0, as at program start

// Meggage sums as the 32-bit registers add them: wrapping, never undefined.
inline int32_t AddMeggage(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
