// The options screen: sound, sort order, balls and the music volume.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "input/settings.h"

extern const std::array<std::string_view, 2> OnOffWords;     // "off", "on"
extern const std::array<std::string_view, 3> SortTypeWords;  // 1 "Group", 2 "Game Type"

void OptionsScreen();
void DrawOptionsStatus();
// The status panel's three lines (with their colour codes) and the six buttons' labels.
std::array<std::string, 3> OptionsStatusLines();
std::array<std::string_view, 6> OptionsButtonLabels();
void DrawVolumeGauge(bool withFrame);
