// The release lists of the group and game-type menus, with the groups' statistics.
#pragma once

#include <array>
#include <cstdint>

#include "content/real6.h"
#include "resources/resources.h"

struct GroupStatsEntry {
    uint8_t releaseCount = 0;
    int32_t meggage = 0;  // sum of zipSize
    Real6 score{};
};
// Groups 1..14 (entry 0 unused).
extern std::array<GroupStatsEntry, kGroupCount + 1> GroupStats;

// Meggage sums as the 32-bit registers add them: wrapping, never undefined.
inline int32_t AddMeggage(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Reads "kebissue.idx" and fills menus 9..23 for the sort order (1 by group, 2 by type),
// points "Reviews" at menu 7 or 8 and rebuilds GroupStats.
void BuildReleaseLists(uint8_t sortType);
