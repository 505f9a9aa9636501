#include "platform/sdl/crisp_scale.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::vector<ScaleTap> CrispTaps(int source, int target) {
    std::vector<ScaleTap> taps(static_cast<size_t>(std::max(target, 0)));
    if (source <= 0 || target <= 0) return taps;
    // Rounded up, so the multiple is never smaller than the target: 200 to 720 gives 4, and wide
    // is 800. A target smaller than the source gives 1.
    const int factor = std::max(1, (target + source - 1) / source);
    const int64_t wide = static_cast<int64_t>(source) * factor;  // the integer multiple
    for (int o = 0; o < target; ++o) {
        // Centre of target place o in the multiple's pixels, in 1/256ths:
        // (o + 0.5) * wide / target - 0.5.
        int64_t at = ((2 * o + 1) * wide * 256 / target - 256) / 2;
        at = std::clamp<int64_t>(at, 0, (wide - 1) * 256);
        const int64_t texel = at / 256;
        const int fraction = static_cast<int>(at % 256);
        // Both pixels of the multiple usually lie in one source pixel, and then nothing is
        // blended. For 200 to 720, place 3 has at = 867: texel 3, fraction 99, from 0 and next 1,
        // so it takes 99/256 of source row 1. The limit on next leaves the last source pixel
        // unblended.
        const int64_t from = texel / factor, next = std::min<int64_t>((texel + 1) / factor, source - 1);
        ScaleTap& tap = taps[static_cast<size_t>(o)];
        tap.from = static_cast<uint16_t>(from);
        tap.weight = next != from ? static_cast<uint16_t>(fraction) : 0;
    }
    return taps;
}

namespace {

// For each source place, the span of target places that read it (empty where none does).
void TargetSpans(const std::vector<ScaleTap>& taps, int source, std::vector<int>& first, std::vector<int>& end) {
    first.assign(static_cast<size_t>(std::max(source, 0)), 0);
    end.assign(first.size(), 0);
    auto reads = [&](int s, int o) {
        auto& f = first[static_cast<size_t>(s)];
        auto& e = end[static_cast<size_t>(s)];
        // Equal ends mean no reader yet. Places arrive in ascending order, so the first sets the
        // start and each later one only moves the end.
        if (f == e) f = o;
        e = o + 1;
    };
    for (size_t o = 0; o < taps.size(); ++o) {
        reads(taps[o].from, static_cast<int>(o));
        if (taps[o].weight != 0) reads(taps[o].from + 1, static_cast<int>(o));
    }
}

// The target span read from source places [from, from + count).
void SpanOf(const std::vector<int>& first, const std::vector<int>& end, int from, int count, int& to, int& toCount) {
    int lo = 0, hi = 0;
    const int last = std::min<int>(from + count, static_cast<int>(first.size()));
    for (int s = std::max(from, 0); s < last; ++s) {
        const int f = first[static_cast<size_t>(s)], e = end[static_cast<size_t>(s)];
        // When shrinking, some source places are read by no target; their empty spans must not
        // pull lo towards 0.
        if (f == e) continue;
        if (lo == hi) {
            lo = f;
            hi = e;
        } else {
            lo = std::min(lo, f);
            hi = std::max(hi, e);
        }
    }
    to = lo;
    toCount = hi - lo;
}

}  // namespace

void PrepareCrispScale(CrispScaler& scaler, int sourceW, int sourceH, int targetW, int targetH) {
    if (scaler.sourceW == sourceW && scaler.sourceH == sourceH && scaler.targetW == targetW &&
        scaler.targetH == targetH)
        return;
    scaler.sourceW = sourceW;
    scaler.sourceH = sourceH;
    scaler.targetW = targetW;
    scaler.targetH = targetH;
    scaler.columns = CrispTaps(sourceW, targetW);
    scaler.rows = CrispTaps(sourceH, targetH);
    TargetSpans(scaler.columns, sourceW, scaler.columnFirst, scaler.columnEnd);
    TargetSpans(scaler.rows, sourceH, scaler.rowFirst, scaler.rowEnd);
    scaler.columnFactor = sourceW > 0 && targetW % sourceW == 0 ? targetW / sourceW : 0;
    for (int o = 0; o < targetW && scaler.columnFactor; ++o) {
        const ScaleTap t = scaler.columns[static_cast<size_t>(o)];
        if (t.weight != 0 || t.from != o / scaler.columnFactor) scaler.columnFactor = 0;
    }
    for (auto& row : scaler.across) row.assign(static_cast<size_t>(std::max(targetW, 0)), 0);
    scaler.mixed.assign(static_cast<size_t>(std::max(sourceW, 0)), 0);
}

namespace {

// Target columns [x0, x1) of a row whose source pixels each make `factor` whole target
// pixels: each source pixel repeated. A factor known when compiling unrolls the repeat.
template <int kFactor>
void Repeat(const uint32_t* __restrict in, uint32_t* __restrict out, int x0, int x1, int factor) {
    const int f = kFactor > 0 ? kFactor : factor;
    // The source pixels whose whole runs lie within [x0, x1); the parts of runs at the
    // ends one pixel at a time.
    const int first = (x0 + f - 1) / f, end = std::max(first, x1 / f);
    if (first >= end) {
        for (int x = x0; x < x1; ++x) out[x] = in[x / f];
        return;
    }
    for (int x = x0; x < first * f; ++x) out[x] = in[x / f];
    uint32_t* o = out + first * f;
    int sx = first;
#ifdef __SSE2__
    // Four source pixels at a time, shuffled into whole runs: 320 to 960 across is the
    // usual window's.
    if constexpr (kFactor == 2 || kFactor == 3 || kFactor == 4) {
        for (; sx + 4 <= end; sx += 4, o += 4 * kFactor) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + sx));
            auto* to = reinterpret_cast<__m128i*>(o);
            if constexpr (kFactor == 2) {
                _mm_storeu_si128(to, _mm_unpacklo_epi32(v, v));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(v, v));
            } else if constexpr (kFactor == 3) {
                _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            } else {
                _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
                _mm_storeu_si128(to + 3, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
    }
#endif
    for (; sx < end; ++sx, o += f)
        for (int k = 0; k < f; ++k) o[k] = in[sx];
    for (int x = end * f; x < x1; ++x) out[x] = in[x / f];
}

// Target columns [x0, x1) of `out` from source row `in`, each source pixel repeated
// `factor` times (a scaler's columnFactor, not 0).
void RepeatRow(int factor, const uint32_t* in, uint32_t* out, int x0, int x1) {
    switch (factor) {
        case 1:
            std::memcpy(out + x0, in + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            break;
        case 2:
            Repeat<2>(in, out, x0, x1, 2);
            break;
        case 3:
            Repeat<3>(in, out, x0, x1, 3);
            break;
        case 4:
            Repeat<4>(in, out, x0, x1, 4);
            break;
        case 5:
            Repeat<5>(in, out, x0, x1, 5);
            break;
        case 6:
            Repeat<6>(in, out, x0, x1, 6);
            break;
        default:
            Repeat<0>(in, out, x0, x1, factor);
            break;
    }
}

// Source row `row` scaled across, target columns [x0, x1) of it filled.
const uint32_t* Across(CrispScaler& s, const uint32_t* source, int row, int x0, int x1) {
    for (int k = 0; k < 2; ++k)
        if (s.acrossRow[k] == row) return s.across[k].data();
    // Rows are asked for in order: the older of the two makes room.
    const int k = s.acrossRow[0] < s.acrossRow[1] ? 0 : 1;
    s.acrossRow[k] = row;
    const uint32_t* in = source + static_cast<size_t>(row) * static_cast<size_t>(s.sourceW);
    uint32_t* out = s.across[k].data();
    if (s.columnFactor > 0) {
        RepeatRow(s.columnFactor, in, out, x0, x1);
        return out;
    }
    const int last = s.sourceW - 1;
    for (int x = x0; x < x1; ++x) {
        const ScaleTap t = s.columns[static_cast<size_t>(x)];
        out[x] = t.weight == 0 ? in[t.from] : MixPixels(in[t.from], in[std::min<int>(t.from + 1, last)], t.weight);
    }
    return out;
}

// On x86-64 the row mix is built twice, for the baseline and for AVX2 (twice as many
// bytes at once), and the processor's own picks one when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define MIX_ROWS_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIX_ROWS_CLONES
#endif

// MixPixels over whole rows, a byte at a time: each channel's mix fits 16 bits, so the
// compiler can work on many bytes at once. Kept apart, with rows that never overlap.
MIX_ROWS_CLONES void MixRows(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t* __restrict out,
                             int n, uint32_t weight) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const auto w = static_cast<uint16_t>(weight), keep = static_cast<uint16_t>(256 - weight);
    const size_t bytes = static_cast<size_t>(n) * sizeof(uint32_t);
    for (size_t i = 0; i < bytes; ++i)
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * keep + pb[i] * w) >> 8);
}

}  // namespace

// Neighbouring parts share seams: from 200 to 720, source row 0 reaches target rows 0 to 3 and row
// 1 reaches 3 to 7, so a change in either redraws row 3.
PixelRect CrispTargetOf(const CrispScaler& s, PixelRect changed) {
    PixelRect to;
    SpanOf(s.columnFirst, s.columnEnd, changed.x, changed.w, to.x, to.w);
    SpanOf(s.rowFirst, s.rowEnd, changed.y, changed.h, to.y, to.h);
    if (to.w <= 0 || to.h <= 0) return PixelRect{};
    return to;
}

PixelRect CrispScaleRect(CrispScaler& s, const uint32_t* source, uint32_t* target, int targetPitch, PixelRect changed) {
    const PixelRect to = CrispTargetOf(s, changed);
    if (to.w <= 0 || to.h <= 0) return to;
    s.acrossRow[0] = s.acrossRow[1] = -1;  // the source changed since the last call
    const int last = s.sourceH - 1;
    const int x0 = to.x, x1 = to.x + to.w;
    auto sourceRow = [&](int row) { return source + static_cast<size_t>(row) * static_cast<size_t>(s.sourceW); };
    for (int y = to.y; y < to.y + to.h; ++y) {
        const ScaleTap t = s.rows[static_cast<size_t>(y)];
        uint32_t* row = target + static_cast<size_t>(y) * static_cast<size_t>(targetPitch);
        const int next = std::min<int>(t.from + 1, last);
        if (s.columnFactor > 0) {
            // Each pixel repeated across, straight into the target; a seam's two rows are
            // mixed first, at the source's width (mixing and repeating commute).
            if (t.weight == 0) {
                RepeatRow(s.columnFactor, sourceRow(t.from), row, x0, x1);
                continue;
            }
            const int sx0 = x0 / s.columnFactor, sx1 = (x1 - 1) / s.columnFactor + 1;
            MixRows(sourceRow(t.from) + sx0, sourceRow(next) + sx0, s.mixed.data() + sx0, sx1 - sx0, t.weight);
            RepeatRow(s.columnFactor, s.mixed.data(), row, x0, x1);
            continue;
        }
        uint32_t* out = row + x0;
        const uint32_t* a = Across(s, source, t.from, x0, x1) + x0;
        if (t.weight == 0) {
            std::memcpy(out, a, static_cast<size_t>(to.w) * sizeof(uint32_t));
            continue;
        }
        MixRows(a, Across(s, source, next, x0, x1) + x0, out, to.w, t.weight);
    }
    return to;
}

void CrispScale(CrispScaler& s, const uint32_t* source, uint32_t* target, int targetPitch) {
    if (s.sourceW <= 0 || s.sourceH <= 0) return;
    CrispScaleRect(s, source, target, targetPitch, PixelRect{0, 0, s.sourceW, s.sourceH});
}
