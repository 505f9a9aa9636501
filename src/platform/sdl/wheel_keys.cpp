/*
 * Reduces a signed notch count to one key and its repeat count: -5 unflipped gives Down three
 * times.
 */
#include "platform/sdl/wheel_keys.h"

#include <algorithm>

WheelKeys KeysForWheel(int notches, bool flipped) {
    if (flipped) notches = -notches;
    if (notches == 0) return {HostKey::Up, 0};
    const int count = notches > 0 ? std::min(notches, kMostWheelKeys) : -std::max(notches, -kMostWheelKeys);
    return {notches > 0 ? HostKey::Up : HostKey::Down, count};
}
