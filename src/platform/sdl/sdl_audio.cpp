// The desktop's audio: an SDL audio device whose callback renders the virtual PC's
// output, the timer interrupts running there (RenderAudio); the device's rest while the
// output is silent (audio_rest.h), the program's thread rendering it meanwhile; and the
// callback's timing for the benchmarks.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/sdl/audio_rest.h"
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
    // The rest. The audio thread counts the silence and asks for it; the program's thread
    // closes the device, renders meanwhile and opens it again for the first sound, whose
    // samples the callback plays before its own.
    SilenceCount silence;  // audio thread
    std::atomic<bool> restWanted{false};
    bool resting = false;  // program's thread from here on
    RestClock restClock;
    std::vector<float> chunk;
    std::vector<float> firstSound;  // read by the callback once the device is open again
    size_t firstSoundPlayed = 0;
    int64_t lastReopenTry = 0;  // wall ticks
    bool reopenFailed = false;  // said once on standard error
    // Each rest, for the report: wall seconds, samples rendered, timer interrupts run.
    int64_t restWallStart = 0;
    AudioCounts restCountsStart;
    uint64_t restSamples = 0;
    std::string rests;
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
    auto* out = reinterpret_cast<float*>(stream);
    int taken = 0;
    if (audio.firstSoundPlayed < audio.firstSound.size()) {
        taken =
            static_cast<int>(std::min(audio.firstSound.size() - audio.firstSoundPlayed, static_cast<size_t>(frames)));
        std::copy_n(audio.firstSound.begin() + static_cast<std::ptrdiff_t>(audio.firstSoundPlayed), taken, out);
        audio.firstSoundPlayed += static_cast<size_t>(taken);
    }
    RenderAudio(out + taken, frames - taken);
    CountCallback(start, frames);
    if (RestDue(audio.silence, out, frames, audio.rate)) audio.restWanted.store(true, std::memory_order_relaxed);
}

// With CORVANTA_AUDIO_REPORT set to a file name, the audio timing of the run is written
// there at the end (for the benchmarks).
void WriteAudioReport(double seconds) {
    const char* path = std::getenv("CORVANTA_AUDIO_REPORT");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    const AudioCounts counts = RenderedAudio();
    std::fprintf(f, "rate %.0f\nbuffer_frames %d\nbuffer_ms %.2f\ncallbacks %llu\nlate_callbacks %llu\n", audio.rate,
                 audio.bufferFrames, audio.bufferFrames * 1000.0 / audio.rate,
                 static_cast<unsigned long long>(audio.callbacks),
                 static_cast<unsigned long long>(audio.lateCallbacks));
    std::fprintf(
        f, "longest_gap_ms %.2f\nlongest_work_ms %.3f\ninterrupts %llu\ninterrupt_audio_seconds %.2f\nseconds %.2f\n",
        audio.longestGapMs, audio.longestWorkMs, static_cast<unsigned long long>(counts.interrupts),
        static_cast<double>(counts.samplesWithInterrupts) / audio.rate, seconds);
    std::fputs(audio.rests.c_str(), f);
    std::fclose(f);
}

SDL_AudioDeviceID OpenDevice(SDL_AudioSpec& have, int allowedChanges) {
    SDL_AudioSpec want{};
    want.freq = audio.bufferFrames ? static_cast<int>(audio.rate) : 48000;  // after a rest: as before
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = audio.bufferFrames ? static_cast<Uint16>(audio.bufferFrames) : 512;
    want.callback = AudioCallback;
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowedChanges);
}

// The rest, as a line of the report: its wall seconds, the samples rendered and the timer
// interrupts run meanwhile.
void EndRestReport() {
    const AudioCounts counts = RenderedAudio();
    char line[160];
    std::snprintf(line, sizeof line, "rest %.3f %llu %llu\n", TicksToSeconds(BackendWallTicks() - audio.restWallStart),
                  static_cast<unsigned long long>(audio.restSamples),
                  static_cast<unsigned long long>(counts.interrupts - audio.restCountsStart.interrupts));
    audio.rests += line;
}

void BeginRest() {
    SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    audio.resting = true;
    audio.restWanted.store(false);
    audio.silence = SilenceCount{};
    audio.restClock = RestClock{MachineTime(), 0};
    audio.restWallStart = BackendWallTicks();
    audio.restCountsStart = RenderedAudio();
    audio.restSamples = 0;
}

// The first sound after a rest: the device opened again at the same rate and buffer,
// `sound` played first. False (the rest goes on) when it cannot be opened; it is tried
// again a second later.
bool EndRest(const std::vector<float>& sound) {
    const int64_t now = BackendWallTicks();
    if (audio.lastReopenTry != 0 && now - audio.lastReopenTry < kTimerClock) return false;
    audio.lastReopenTry = now;
    audio.firstSound = sound;
    audio.firstSoundPlayed = 0;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = WithoutLibraryChatter([&] { return OpenDevice(have, 0); });
    if (device == 0) {
        if (!audio.reopenFailed)
            std::fprintf(stderr, "corvanta: the audio output cannot be opened again (%s); the music plays on unheard\n",
                         SDL_GetError());
        audio.reopenFailed = true;
        return false;
    }
    EndRestReport();
    audio.device = device;
    audio.resting = false;
    audio.lastReopenTry = 0;
    audio.lastCallback = 0;  // the rest is no late callback
    SDL_PauseAudioDevice(audio.device, 0);
    return true;
}

}  // namespace

// 512 frames at 48 kHz: 10.7 ms from an interrupt's sample to the device, plus the
// device's own latency.
double OpenAudio() {
    // No thread of SDL's audio posts an event, so that none wakes the idle sleep's wait
    // for the window system (idle_sleep.cpp) through a second connection to the display.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    SDL_AudioSpec have{};
    audio.device = WithoutLibraryChatter([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_AudioDeviceID{0};
        SDL_AudioDeviceID device = OpenDevice(have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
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

void KeepAudioOnTime() {
    // With interrupts disabled the routine may not run, and the audio thread, waiting for
    // their end, could not be stopped: the output waits for the section's end.
    if (!InterruptsEnabled()) return;
    if (audio.device) {
        if (audio.restWanted.load(std::memory_order_relaxed)) BeginRest();
        return;
    }
    if (!audio.resting) return;
    // Machine time's samples in steps of 4 ms, the timer interrupts they span running here.
    const int step = static_cast<int>(audio.rate / 250);
    for (int64_t due = SamplesDue(audio.restClock, MachineTime(), audio.rate); due >= step; due -= step) {
        audio.chunk.resize(static_cast<size_t>(step));
        RenderAudio(audio.chunk.data(), step);
        audio.restClock.rendered += step;
        audio.restSamples += static_cast<uint64_t>(step);
        if (!AllSilent(audio.chunk.data(), step) && EndRest(audio.chunk)) return;
    }
}

void FinishAudio() {
    if (audio.resting) {
        EndRestReport();
        audio.resting = false;
        WriteAudioReport(TicksToSeconds(BackendWallTicks()));
    }
    if (audio.device) {
        // What the device still holds plays out first, so the exit's fade ends in the
        // silence it reached instead of being cut off a buffer or two before.
        SDL_Delay(static_cast<Uint32>(3 * audio.bufferFrames * 1000.0 / audio.rate) + 5);
        SDL_CloseAudioDevice(audio.device);
        WriteAudioReport(TicksToSeconds(BackendWallTicks()));
    }
    audio.device = 0;
}
