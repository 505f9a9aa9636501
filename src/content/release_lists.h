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

// Reads "kebissue.idx" and fills menus 9..23 for the sort order (1 by group, 2 by type),
// points "Reviews" at menu 7 or 8 and rebuilds GroupStats.
void BuildReleaseLists(uint8_t sortType);
