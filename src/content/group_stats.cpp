// This totals per group: releases, meggage and score, written by the release
// list builder and read by the menus' statistics panel and the rankings.
#include "content/group_stats.h"

std::array<GroupStatsEntry, kGroupCount + 1> GroupStats{};

void ResetGroupStats() { GroupStats.fill(GroupStatsEntry{}); }
