// The group rankings: by score and by meggage, for this issue and cumulated.
#pragma once

#include <cstdint>
#include <string>

void BuildScoreRankings();     // PageLines 1..44; CurrentRelease's gameName emptied
void BuildMeggageRankings();
std::string PadSpaces(int width, int length);  // width - length spaces, or none
