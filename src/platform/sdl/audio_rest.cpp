#include "platform/sdl/audio_rest.h"

#include <cmath>

#include "platform/core/backend.h"

namespace {

constexpr float kSilentLevel = 1.0f / 32768;

}  // namespace

bool AllSilent(const float* samples, int count) {
    // Sixteen samples at a time with no early way out of a block, which the compiler can
    // then look at all at once.
    constexpr int kBlock = 16;
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        bool loud = false;
        for (int k = 0; k < kBlock; ++k) loud |= std::fabs(samples[i + k]) >= kSilentLevel;
        if (loud) return false;
    }
    for (; i < count; ++i)
        if (std::fabs(samples[i]) >= kSilentLevel) return false;
    return true;
}

bool RestDue(SilenceCount& silence, const float* samples, int count, double rate) {
    silence.frames = AllSilent(samples, count) ? silence.frames + count : 0;
    return static_cast<double>(silence.frames) >= kRestAfterSeconds * rate;
}

int64_t SamplesDue(RestClock& clock, int64_t now, double rate) {
    const auto passed = static_cast<int64_t>(TicksToSeconds(now - clock.start) * rate);
    const auto most = static_cast<int64_t>(kMostRestCatchUpSeconds * rate);
    if (passed - clock.rendered > most) clock.rendered = passed - most;
    return passed > clock.rendered ? passed - clock.rendered : 0;
}
