// The group rankings: by score and by meggage, for this issue and cumulated.
#pragma once

#include <cstdint>
#include <string>

// The line where each ranking page's second table, the cumulative one, begins: the
// first line of its second screen.
constexpr int kCumulativeRankingsLine = 27;

void BuildScoreRankings();  // PageLines 1..44; CurrentRelease's gameName emptied
void BuildMeggageRankings();
std::string PadSpaces(int width, int length);  // width - length spaces, or none
