// Crisp scaling of a small picture to a window in one pass, on the CPU: each axis is
// scaled as if by the smallest integer nearest-neighbour multiple at least as large as
// the target and then smoothly down to the target, so that whole source pixels stay
// sharp and only the seams between two of them are blended, and a stretch such as
// 200 rows to 720 leaves no row taller than the others.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/backend_services.h"

// One target column or row: source pixel `from`, blended with the next one by
// `weight` / 256 (0: `from` alone).
struct ScaleTap {
    uint16_t from = 0;
    uint16_t weight = 0;
};

// A rectangle of pixels: columns x .. x + w - 1, rows y .. y + h - 1.
using PixelRect = ScreenRect;

struct CrispScaler {
    int sourceW = 0, sourceH = 0, targetW = 0, targetH = 0;
    std::vector<ScaleTap> columns, rows;
    // For each source column (row), the target columns (rows) made from it, at least in
    // part: first, and one past the last.
    std::vector<int> columnFirst, columnEnd, rowFirst, rowEnd;
    // When each source column makes exactly `columnFactor` whole target columns (a
    // window an integer multiple of the picture across), else 0: rows are then scaled
    // across by repeating pixels instead of through the taps.
    int columnFactor = 0;
    // Source rows scaled across, the last two used.
    std::vector<uint32_t> across[2];
    int acrossRow[2] = {-1, -1};
    std::vector<uint32_t> mixed;  // with columnFactor: two source rows mixed, at the source's width
};

// The taps of one axis: `target` places from `source` pixels.
std::vector<ScaleTap> CrispTaps(int source, int target);

// Prepares the scaler for those sizes; cheap when they are unchanged.
void PrepareCrispScale(CrispScaler& scaler, int sourceW, int sourceH, int targetW, int targetH);

// Scales `source` (sourceW x sourceH pixels of four 8-bit channels, any order) into
// `target`, whose rows lie `targetPitch` pixels apart.
void CrispScale(CrispScaler& scaler, const uint32_t* source, uint32_t* target, int targetPitch);

// The target pixels that part `changed` of the source goes into: whole scaled pixels
// with the seams they share with their neighbours. Empty for an empty part.
PixelRect CrispTargetOf(const CrispScaler& scaler, PixelRect changed);

// Scales only what part `changed` of the source goes into (CrispTargetOf), leaving the
// rest of `target` as it is; returns that target rectangle. The pixels written are
// those CrispScale would write there.
PixelRect CrispScaleRect(CrispScaler& scaler, const uint32_t* source, uint32_t* target, int targetPitch,
                         PixelRect changed);

// The mix of two pixels of four 8-bit channels, `weight` / 256 of b.
inline uint32_t MixPixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
    const uint32_t alphaGreen = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
    return (redBlue & 0x00FF00FFu) | (alphaGreen & 0xFF00FF00u);
}
