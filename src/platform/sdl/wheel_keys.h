// The mouse wheel as keys: the magazine's mouse driver has no wheel, so a notch turned
// away from the reader is the Up key and one turned towards the reader is Down, as
// DOS-era ports give it (in the menus they move the selection, in a page they page).
// Holds no SDL.
#pragma once

#include "platform/core/backend_services.h"

// A fast flick reported as many notches at once types no more than this many keys.
constexpr int kMostWheelKeys = 3;

struct WheelKeys {
    HostKey key;  // Up or Down
    int count;    // 0: none
};

// `notches` as the window system reports them: positive away from the reader, unless
// `flipped` (the system's "natural" scrolling, which reports them the other way round).
WheelKeys KeysForWheel(int notches, bool flipped);
