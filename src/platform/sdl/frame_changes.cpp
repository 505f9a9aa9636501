#include "platform/sdl/frame_changes.h"

#include <algorithm>
#include <cstring>

namespace {

// Columns are compared eight at a time; changes fewer than kJoinBlocks blocks apart in a
// row, or touching or overlapping from one row to the next, share a rectangle.
constexpr int kBlock = 8;
constexpr int kJoinBlocks = 2;

bool BlockDiffers(const uint8_t* a, const uint8_t* b, int n) {
    if (n == kBlock) {
        uint64_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x != y;
    }
    return std::memcmp(a, b, static_cast<size_t>(n)) != 0;
}

// Columns [x0, x1) of a row, whose first and last blocks differ, narrowed to the first
// and the last pixel that differ.
void Narrow(const uint8_t* a, const uint8_t* b, int& x0, int& x1) {
    while (a[x0] == b[x0]) ++x0;
    while (a[x1 - 1] == b[x1 - 1]) --x1;
}

// Adds columns [x0, x1) of row y: joins a rectangle that reached the row above and lies
// within reach, merging any others it then reaches too. False when there is no room.
bool AddRun(ChangedRects& out, int x0, int x1, int y) {
    const int reach = kJoinBlocks * kBlock;
    int joined = -1;
    for (int i = 0; i < out.count; ++i) {
        PixelRect& r = out.rects[static_cast<size_t>(i)];
        const int bottom = r.y + r.h;
        if (bottom < y || r.x > x1 + reach || r.x + r.w + reach < x0) continue;
        if (joined < 0) {
            joined = i;
            const int left = std::min(r.x, x0), right = std::max(r.x + r.w, x1);
            r.x = left;
            r.w = right - left;
            r.h = y + 1 - r.y;
            continue;
        }
        // A second rectangle reached by the same run: the two become one.
        PixelRect& j = out.rects[static_cast<size_t>(joined)];
        const int left = std::min(j.x, r.x), right = std::max(j.x + j.w, r.x + r.w), top = std::min(j.y, r.y);
        j = PixelRect{left, top, right - left, y + 1 - top};
        out.rects[static_cast<size_t>(i)] = out.rects[static_cast<size_t>(out.count - 1)];
        --out.count;
        --i;
    }
    if (joined >= 0) return true;
    if (out.count == kMostChangedRects) return false;
    out.rects[static_cast<size_t>(out.count++)] = PixelRect{x0, y, x1 - x0, 1};
    return true;
}

}  // namespace

ChangedRects FindChangedRects(const uint8_t* before, const uint8_t* after, int width, int height) {
    ChangedRects out;
    if (width <= 0 || height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* a = before + row;
        const uint8_t* b = after + row;
        if (std::memcmp(a, b, static_cast<size_t>(width)) == 0) continue;
        int runStart = -1, runEnd = -1;  // the run of changed blocks being gathered
        for (int x = 0; x < width; x += kBlock) {
            const int n = std::min(kBlock, width - x);
            if (!BlockDiffers(a + x, b + x, n)) continue;
            if (runStart >= 0 && x - runEnd >= kJoinBlocks * kBlock) {
                Narrow(a, b, runStart, runEnd);
                if (!AddRun(out, runStart, runEnd, y)) return ChangedRects{{}, 0, true};
                runStart = -1;
            }
            if (runStart < 0) runStart = x;
            runEnd = x + n;
        }
        if (runStart < 0) continue;
        Narrow(a, b, runStart, runEnd);
        if (!AddRun(out, runStart, runEnd, y)) return ChangedRects{{}, 0, true};
    }
    return out;
}
