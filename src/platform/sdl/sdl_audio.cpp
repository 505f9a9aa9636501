// The desktop's audio: an SDL audio device whose callback renders the virtual PC's
// output, the timer interrupts running there (RenderAudio), and the callback's timing
// for the benchmarks.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/backend.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/library_chatter.h"

namespace {

struct DesktopAudio {
    SDL_AudioDeviceID device = 0;
    double rate = 44100.0;  // the device's samples a second
    int bufferFrames = 0;
    // Callback timing, written by the audio thread, reported at the end when asked for.
    uint64_t callbacks = 0, lateCallbacks = 0;
    double longestGapMs = 0.0, longestWorkMs = 0.0;
    uint64_t lastCallback = 0;
};

DesktopAudio audio;

// Callback timing: the gap since the last call (a gap of more than one and a half
// buffers means the device ran dry) and the time spent filling the buffer.
void CountCallback(uint64_t start, int frames) {
    double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    double bufferMs = frames * 1000.0 / audio.rate;
    if (audio.lastCallback != 0) {
        double gap = static_cast<double>(start - audio.lastCallback) / ticksPerMs;
        audio.longestGapMs = std::max(audio.longestGapMs, gap);
        if (gap > 1.5 * bufferMs) ++audio.lateCallbacks;
    }
    audio.lastCallback = start;
    double work = static_cast<double>(SDL_GetPerformanceCounter() - start) / ticksPerMs;
    audio.longestWorkMs = std::max(audio.longestWorkMs, work);
    ++audio.callbacks;
}

void AudioCallback(void*, Uint8* stream, int bytes) {
    uint64_t start = SDL_GetPerformanceCounter();
    int frames = bytes / static_cast<int>(sizeof(float));
    RenderAudio(reinterpret_cast<float*>(stream), frames);
    CountCallback(start, frames);
}

// With CORVANTA_AUDIO_REPORT set to a file name, the audio timing of the run is written
// there at the end (for the benchmarks).
void WriteAudioReport(double seconds) {
    const char* path = std::getenv("CORVANTA_AUDIO_REPORT");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    const AudioCounts counts = RenderedAudio();
    std::fprintf(f, "rate %.0f\nbuffer_frames %d\nbuffer_ms %.2f\ncallbacks %llu\nlate_callbacks %llu\n",
                 audio.rate, audio.bufferFrames, audio.bufferFrames * 1000.0 / audio.rate,
                 static_cast<unsigned long long>(audio.callbacks), static_cast<unsigned long long>(audio.lateCallbacks));
    std::fprintf(f, "longest_gap_ms %.2f\nlongest_work_ms %.3f\ninterrupts %llu\ninterrupt_audio_seconds %.2f\nseconds %.2f\n",
                 audio.longestGapMs, audio.longestWorkMs, static_cast<unsigned long long>(counts.interrupts),
                 static_cast<double>(counts.samplesWithInterrupts) / audio.rate, seconds);
    std::fclose(f);
}

}  // namespace

// 512 frames at 48 kHz: 10.7 ms from an interrupt's sample to the device, plus the
// device's own latency.
double OpenAudio() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = AudioCallback;
    audio.device = WithoutLibraryChatter([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_AudioDeviceID{0};
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its shutdown complains too
        return device;
    });
    if (audio.device == 0) {
        std::fprintf(stderr, "corvanta: no audio output found; the magazine runs without a sound card\n");
        return 0.0;
    }
    audio.rate = have.freq;
    audio.bufferFrames = have.samples;
    return audio.rate;
}

void StartAudio() {
    if (audio.device) SDL_PauseAudioDevice(audio.device, 0);
}

void FinishAudio() {
    if (audio.device) {
        // What the device still holds plays out first, so the exit's fade ends in the
        // silence it reached instead of being cut off a buffer or two before.
        SDL_Delay(static_cast<Uint32>(3 * audio.bufferFrames * 1000.0 / audio.rate) + 5);
        SDL_CloseAudioDevice(audio.device);
        WriteAudioReport(TicksToSeconds(BackendWallTicks()));
    }
    audio.device = 0;
}
