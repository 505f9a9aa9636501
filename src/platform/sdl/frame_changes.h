// Where a frame of one-byte pixels differs from the one shown before it, as a few
// rectangles, so that a present converts, scales and hands on only those.
#pragma once

#include <array>
#include <cstdint>

#include "platform/sdl/crisp_scale.h"

// More separate changes than this in one frame (a wipe, a page drawn): the whole frame.
constexpr int kMostChangedRects = 24;

struct ChangedRects {
    std::array<PixelRect, kMostChangedRects> rects{};
    int count = 0;
    bool whole = false;  // present the whole frame instead
};

// The rectangles that hold every pixel where `after` differs from `before` (both
// `width` x `height`, rows packed). Changes within a few pixels of each other share a
// rectangle; rectangles may overlap. No rectangles: the frames are equal.
ChangedRects FindChangedRects(const uint8_t* before, const uint8_t* after, int width, int height);
