// The browser back end's links into the issue and its screen reader's text (links.js).
#pragma once

#include <string>

// The command line for the magazine from the page's address: its fragment's page link
// (such as "#review=Dragonmo"), after "/M" when the device has a fine pointer and "/N"
// otherwise; empty without a fragment.
std::string WebCommandLine();
