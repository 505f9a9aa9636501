#include "platform/sdl/crisp_scale.h"

#include <algorithm>
#include <cstring>

std::vector<ScaleTap> CrispTaps(int source, int target) {
    std::vector<ScaleTap> taps(static_cast<size_t>(std::max(target, 0)));
    if (source <= 0 || target <= 0) return taps;
    const int factor = std::max(1, (target + source - 1) / source);
    const int64_t wide = static_cast<int64_t>(source) * factor;  // the integer multiple
    for (int o = 0; o < target; ++o) {
        // Centre of target place o in the multiple's pixels, in 1/256ths:
        // (o + 0.5) * wide / target - 0.5.
        int64_t at = ((2 * o + 1) * wide * 256 / target - 256) / 2;
        at = std::clamp<int64_t>(at, 0, (wide - 1) * 256);
        const int64_t texel = at / 256;
        const int fraction = static_cast<int>(at % 256);
        const int64_t from = texel / factor, next = std::min<int64_t>((texel + 1) / factor, source - 1);
        ScaleTap& tap = taps[static_cast<size_t>(o)];
        tap.from = static_cast<uint16_t>(from);
        tap.weight = next != from ? static_cast<uint16_t>(fraction) : 0;
    }
    return taps;
}

void PrepareCrispScale(CrispScaler& scaler, int sourceW, int sourceH, int targetW, int targetH) {
    if (scaler.sourceW == sourceW && scaler.sourceH == sourceH && scaler.targetW == targetW && scaler.targetH == targetH)
        return;
    scaler.sourceW = sourceW;
    scaler.sourceH = sourceH;
    scaler.targetW = targetW;
    scaler.targetH = targetH;
    scaler.columns = CrispTaps(sourceW, targetW);
    scaler.rows = CrispTaps(sourceH, targetH);
    for (auto& row : scaler.across) row.assign(static_cast<size_t>(std::max(targetW, 0)), 0);
}

namespace {

const uint32_t* Across(CrispScaler& s, const uint32_t* source, int row) {
    for (int k = 0; k < 2; ++k)
        if (s.acrossRow[k] == row) return s.across[k].data();
    // Rows are asked for in order: the older of the two makes room.
    const int k = s.acrossRow[0] < s.acrossRow[1] ? 0 : 1;
    s.acrossRow[k] = row;
    const uint32_t* in = source + static_cast<size_t>(row) * static_cast<size_t>(s.sourceW);
    uint32_t* out = s.across[k].data();
    const int last = s.sourceW - 1;
    for (int x = 0; x < s.targetW; ++x) {
        const ScaleTap t = s.columns[static_cast<size_t>(x)];
        out[x] = t.weight == 0 ? in[t.from] : MixPixels(in[t.from], in[std::min<int>(t.from + 1, last)], t.weight);
    }
    return out;
}

// Kept apart, with rows that never overlap, so that the compiler can vectorise it.
void MixRows(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t* __restrict out, int n,
             uint32_t weight) {
    for (int x = 0; x < n; ++x) out[x] = MixPixels(a[x], b[x], weight);
}

}  // namespace

void CrispScale(CrispScaler& s, const uint32_t* source, uint32_t* target, int targetPitch) {
    if (s.sourceW <= 0 || s.sourceH <= 0) return;
    s.acrossRow[0] = s.acrossRow[1] = -1;  // the source changed since the last call
    const int last = s.sourceH - 1;
    for (int y = 0; y < s.targetH; ++y) {
        const ScaleTap t = s.rows[static_cast<size_t>(y)];
        uint32_t* out = target + static_cast<size_t>(y) * static_cast<size_t>(targetPitch);
        const uint32_t* a = Across(s, source, t.from);
        if (t.weight == 0) {
            std::memcpy(out, a, static_cast<size_t>(s.targetW) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = Across(s, source, std::min<int>(t.from + 1, last));
        MixRows(a, b, out, s.targetW, t.weight);
    }
}
