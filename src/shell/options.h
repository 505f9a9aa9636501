// The options screen: sound, sort order, balls and the music volume.
#pragma once

#include <array>
#include <string_view>

#include "input/settings.h"

extern const std::array<std::string_view, 2> OnOffWords;     // "off", "on"
extern const std::array<std::string_view, 3> SortTypeWords;  // 1 "Group", 2 "Game Type"

void OptionsScreen();
void DrawOptionsStatus();
void DrawVolumeGauge(bool withFrame);
