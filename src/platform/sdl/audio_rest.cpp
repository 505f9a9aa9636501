/*
 * Tells when output has been silent long enough to rest, and how many samples fall due during the
 * rest. RestDue puts a block through AllSilent and keeps the streak in the caller's SilenceCount;
 * SamplesDue works from the caller's RestClock.
 */
#include "platform/sdl/audio_rest.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "platform/core/backend_services.h"

namespace {

constexpr float kSilentLevel = 1.0f / 32768;

}  // namespace

bool AllSilent(const float* samples, int count) {
    int i = 0;
#ifdef __SSE2__
    // Sixteen samples at a time, four to a comparison (false for NaN, as fabs(NaN) >=
    // kSilentLevel is), with no early way out of a block.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), level = _mm_set1_ps(kSilentLevel);
    for (; i + 16 <= count; i += 16) {
        __m128 heard = _mm_setzero_ps();
        for (int k = 0; k < 16; k += 4)
            heard = _mm_or_ps(heard, _mm_cmpge_ps(_mm_and_ps(_mm_loadu_ps(samples + i + k), magnitude), level));
        if (_mm_movemask_ps(heard) != 0) return false;
    }
#endif
    for (; i < count; ++i)
        if (std::fabs(samples[i]) >= kSilentLevel) return false;
    return true;
}

bool RestDue(SilenceCount& silence, const float* samples, int count, double rate) {
    // One audible sample anywhere in the block sets the count to zero, even when silence follows
    // it.
    silence.frames = AllSilent(samples, count) ? silence.frames + count : 0;
    return static_cast<double>(silence.frames) >= kRestAfterSeconds * rate;
}

int64_t SamplesDue(RestClock& clock, int64_t now, double rate) {
    const auto passed = static_cast<int64_t>(TicksToSeconds(now - clock.start) * rate);
    const auto most = static_cast<int64_t>(kMostRestCatchUpSeconds * rate);
    // At 48,000 Hz, 96,000 passed and none rendered moves rendered to 84,000, leaving 12,000 due.
    // Those are not added here: the caller counts them once rendered.
    if (passed - clock.rendered > most) clock.rendered = passed - most;
    return passed > clock.rendered ? passed - clock.rendered : 0;
}
