// The reader's settings, held in memory for the run.
#pragma once

#include <cstdint>

struct Settings {
    bool soundOn = true;
    uint8_t sortType = 1;  // 1 = by group, 2 = by game type
    bool ballsOn = true;
};

extern Settings settings;
void ResetSettings();  // the values at program start
