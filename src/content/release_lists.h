// The release lists of the group and game-type menus, with the groups' statistics.
#pragma once

#include <cstdint>

// Reads "kebissue.idx" and fills the lists for the sort order (1 by group, 2 by type).
void BuildReleaseLists(uint8_t sortType);
