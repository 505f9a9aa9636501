// When the desktop's audio output rests. After a second of nothing but silence (the
// sound switched off, no music yet) the device is closed, so that no audio thread wakes
// for it, and the program's own thread renders the output instead at machine time's
// pace, the timer routine running there on time, and drops it; the first sound opens the
// device again. Holds no SDL.
#pragma once

#include <cstdint>

constexpr double kRestAfterSeconds = 1.0;
constexpr double kMostRestCatchUpSeconds = 0.25;  // a longer stall is not made up

// Every sample below the least step of 16-bit output.
bool AllSilent(const float* samples, int count);

struct SilenceCount {
    int64_t frames = 0;  // samples in a row that were silent
};
// Counts `count` samples of output at `rate`: true once the output has been silent for
// kRestAfterSeconds.
bool RestDue(SilenceCount& silence, const float* samples, int count, double rate);

struct RestClock {
    int64_t start = 0;     // machine ticks when the rest began
    int64_t rendered = 0;  // samples rendered since
};
// The samples machine time `now` has passed since the rest began and that are not yet
// rendered. After a stall of more than kMostRestCatchUpSeconds only that much is made
// up: the rest of it is dropped, as a device that ran dry would.
int64_t SamplesDue(RestClock& clock, int64_t now, double rate);
