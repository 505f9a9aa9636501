// The release lists of the group and game-type menus, with the groups' statistics.
#pragma once

#include <cstdint>

#include "content/group_stats.h"

// Reads "kebissue.idx" and fills menus 9..23 for the sort order (1 by group, 2 by type),
// points "Reviews" at menu 7 or 8 and rebuilds GroupStats.
void BuildReleaseLists(uint8_t sortType);
