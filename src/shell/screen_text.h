// The screens told in words (pc::DescribeScreen), from the same lines they draw: for a
// reader who cannot see them. Nothing here draws.
#pragma once

#include <string>
#include <string_view>

// The current menu: its title, its entries with the selected one marked, the group's
// statistics where the list shows them, and the button.
void DescribeMenu();
// The options: the three settings, the volume and the buttons (and the settings as words,
// TellSettings).
void DescribeOptions();
// The settings as command-line words for a host that keeps them (pc::DescribeSettings;
// read back by ReadCommandLine): the prompt's answer, the sound and its volume, the
// balls, the sorting.
void TellSettings();
// A screen of the given lines, each ending in LF, that no link opens.
void DescribeLines(std::string_view lines);
// The same for a screen opened through an entry of the current menu (an advert): it tells
// the way to it from the nearest screen with a link (pc::ScreenPlace::from).
void DescribeOpenedScreen(std::string_view lines);
