// corvanta in a browser: the magazine on a page, drawing on a canvas, playing through
// Web Audio, with the page's keyboard and mouse. One thread: every wait of the program
// returns to the browser's event loop (through Asyncify), and the timer
// interrupt runs inside the program's platform calls, as many times as the audio
// clock asks for (see the interrupt contract in platform/pc.h).
//
// The page's side (page.js) keeps the canvas, the AudioContext and a queue of input
// events; this file asks it for them through the few functions below.
//   web_now()                  milliseconds since the page loaded (performance.now)
//   web_sleep(ms)              returns to the browser for that long, or until an input event
//   web_next_event(out)        the next queued input event, 0 when none (see Input)
//   web_present(rgba, w, h)    a new picture for the canvas (painted at the next frame)
//   web_audio_rate()           the output's sample rate, 0 without audio
//   web_audio_wanted()         output samples to make now to keep the queue full
//   web_audio_queue(data, n)   n samples (float, mono) to play after those queued
//   web_audio_rest() / wake()  suspends the output while it is silent / resumes it
//   web_offer_download(...)    a saved file, offered to the reader under its name
//   web_run_ended(status)      the run is over; the page offers to start it again
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/machine.h"
#include "platform/program.h"

// ----- the page's side

EM_JS(double, web_now, (), { return performance.now(); });
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.corvantaSleep(ms); });
EM_JS(int, web_next_event, (int* out), { return Module.corvantaNextEvent(out); });
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height),
      { Module.corvantaPresent(rgba, width, height); });
EM_JS(double, web_audio_rate, (), { return Module.corvantaAudioRate(); });
EM_JS(int, web_audio_wanted, (), { return Module.corvantaAudioWanted(); });
EM_JS(void, web_audio_queue, (const float* samples, int count), { Module.corvantaAudioQueue(samples, count); });
EM_JS(void, web_audio_rest, (), { Module.corvantaAudioRest(); });
EM_JS(void, web_audio_wake, (), { Module.corvantaAudioWake(); });
EM_JS(void, web_offer_download, (const char* name, const uint8_t* data, int size),
      { Module.corvantaOfferDownload(UTF8ToString(name), data, size); });
EM_JS(void, web_run_ended, (int status), { Module.corvantaRunEnded(status); });

namespace {

// Input events as the page queues them: out[0..4].
enum WebEvent { kNoEvent = 0, kKeyEvent = 1, kPointerMove = 2, kButtonDown = 3, kButtonUp = 4 };
// A key event: out[1] the key's character (1..126) or a named key below, out[2] the
// modifiers (1 Shift, 2 Ctrl, 4 Alt).
enum NamedKeyCode {
    kKeyEnter = 256, kKeyEscape, kKeyTab, kKeyBackspace, kKeyUp, kKeyDown, kKeyLeft, kKeyRight,
    kKeyPageUp, kKeyPageDown, kKeyHome, kKeyEnd, kKeyInsert, kKeyDelete, kKeyPadPlus, kKeyPadMinus,
};
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

struct WebState {
    std::array<uint8_t, kScreenBytes> presented{};
    uint8_t presentedMode = 0xFF;
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> rgba;
    double pageStartMs = 0.0;
    int64_t lastInputLook = 0;   // wall ticks of the last look at the input queue
    int64_t lastAudioLook = 0;   // wall ticks of the last look at the audio queue
    int64_t lastActivity = 0;    // wall ticks of the last present, input event or speaker change
    size_t speakerChanges = 0;   // entries of the machine's tone log seen
    // Audio.
    bool audio = false;
    AudioSynth synth;
    double interruptsOwed = 0.0;
    // A silent output rests (its context suspended, which costs the browser nothing);
    // meanwhile the interrupts go on at the wall clock's pace, and the first sound
    // wakes it.
    int64_t silentFrames = 0;
    bool resting = false;
    int64_t restStart = 0;       // wall ticks when it began resting
    int64_t restFrames = 0;      // output samples made (and dropped) since
    std::vector<uint8_t> levels;
    std::vector<float> chunk;
};

WebState web;

uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// ----- video

void Present() {
    int w = kScreenWidth, h = kScreenHeight;
    if (machine.videoMode == 0x13) {
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | static_cast<uint32_t>(Expand6(machine.dac[i * 3 + 2])) << 16 |
                         static_cast<uint32_t>(Expand6(machine.dac[i * 3 + 1])) << 8 | Expand6(machine.dac[i * 3]);
        web.rgba.resize(kScreenBytes);
        for (size_t i = 0; i < kScreenBytes; ++i) web.rgba[i] = colours[machine.vram[i]];
    } else {
        RenderScreen(web.rgb, w, h);
        web.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (size_t i = 0; i < web.rgba.size(); ++i)
            web.rgba[i] = 0xFF000000u | static_cast<uint32_t>(web.rgb[i * 3 + 2]) << 16 |
                          static_cast<uint32_t>(web.rgb[i * 3 + 1]) << 8 | web.rgb[i * 3];
    }
    web_present(reinterpret_cast<const uint8_t*>(web.rgba.data()), w, h);
}

void PresentIfChanged() {
    if (!ScreenChangedSince(web.presented, web.presentedMode)) return;
    std::memcpy(web.presented.data(), machine.vram.data(), kScreenBytes);
    web.presentedMode = machine.videoMode;
    machine.screenChanged = false;
    ++machine.frames;
    web.lastActivity = BackendWallTicks();
    Present();
}

// ----- input

// A key of the page as the BIOS would have stored it; false for keys the PC lacks.
bool KeyForPageKey(int code, int modifiers, KeyStroke& key) {
    const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
    switch (code) {
        case kKeyEnter: return KeyStrokeByName("Enter", key);
        case kKeyEscape: return KeyStrokeByName("Escape", key);
        case kKeyTab: return KeyStrokeByName(shift ? "ShiftTab" : "Tab", key);
        case kKeyBackspace: return KeyStrokeByName("Backspace", key);
        case kKeyUp: return KeyStrokeByName("Up", key);
        case kKeyDown: return KeyStrokeByName("Down", key);
        case kKeyLeft: return KeyStrokeByName("Left", key);
        case kKeyRight: return KeyStrokeByName("Right", key);
        case kKeyPageUp: return KeyStrokeByName("PageUp", key);
        case kKeyPageDown: return KeyStrokeByName("PageDown", key);
        case kKeyHome: return KeyStrokeByName("Home", key);
        case kKeyEnd: return KeyStrokeByName("End", key);
        case kKeyInsert: key = {0, 0x52}; return true;
        case kKeyDelete: key = {0, 0x53}; return true;
        case kKeyPadPlus: return KeyStrokeByName("KeypadPlus", key);
        case kKeyPadMinus: return KeyStrokeByName("KeypadMinus", key);
        default: break;
    }
    if (code < 32 || code > 126) return false;
    const char c = static_cast<char>(code);  // the page gives the character shifted as typed
    KeyStroke typed;
    if (!KeyStrokeForCharacter(c, typed)) return false;
    if (alt) {
        key = {0, typed.scan};  // Alt+key: no character, the key's scan code
        return true;
    }
    if (ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        key = {static_cast<uint8_t>((c | 0x20) - 'a' + 1), typed.scan};
        return true;
    }
    key = typed;
    return true;
}

void TakePageEvents() {
    int out[5];
    while (int kind = web_next_event(out)) {
        web.lastActivity = BackendWallTicks();
        switch (kind) {
            case kKeyEvent: {
                KeyStroke key;
                if (KeyForPageKey(out[1], out[2], key)) TypeKeyStroke(key);
                break;
            }
            case kPointerMove: SetMouseScreenPosition(out[1], out[2]); break;
            case kButtonDown:
            case kButtonUp:
                SetMouseScreenPosition(out[1], out[2]);
                SetMouseButton(kind == kButtonDown);
                break;
            default: break;
        }
    }
}

// ----- audio: the timer interrupt runs here, one card sample per call, as many calls
// as the samples the audio output asks for.

constexpr int kChunkFrames = 1024;

constexpr float kSilence = 1.0f / 32768;  // below the least step of 16-bit output
constexpr double kRestAfterSeconds = 1.0;
constexpr double kMostRestCatchUpSeconds = 0.25;

// Runs the interrupts for `frames` output samples and renders them into web.chunk;
// true when every sample is silent.
bool MakeAudioChunk(int frames) {
    const bool installed = TimerInterruptInstalled();
    web.levels.clear();
    if (installed && machine.interruptsEnabled) {
        const double rate = static_cast<double>(kTimerClock) / TimerInterruptPeriod();
        web.interruptsOwed += frames * rate / web.synth.rate;
        const int n = static_cast<int>(web.interruptsOwed);
        web.interruptsOwed -= n;
        for (int i = 0; i < n; ++i) {
            RunTimerInterrupt();
            web.levels.push_back(machine.blaster.dacLevel);
        }
    } else if (!installed) {
        web.interruptsOwed = 0.0;
    }
    const double hz = SpeakerFrequency();
    const size_t count = web.levels.size();
    web.chunk.resize(static_cast<size_t>(frames));
    bool silent = true;
    for (int i = 0; i < frames; ++i) {
        // Each card sample is held until the next, as the card's DAC holds it.
        const uint8_t level = count ? web.levels[std::min(count - 1, static_cast<size_t>(i) * count / static_cast<size_t>(frames))]
                                    : machine.blaster.dacLevel;
        const float v = SynthSample(web.synth, level, machine.blaster.speakerOn, hz);
        web.chunk[static_cast<size_t>(i)] = v;
        silent = silent && std::fabs(v) < kSilence;
    }
    return silent;
}

// Output samples wanted now: what the page's queue lacks, or while resting what the
// wall clock has passed.
int AudioWanted() {
    if (!web.resting) return web_audio_wanted();
    const double rate = web.synth.rate;
    const auto due = static_cast<int64_t>(TicksToSeconds(BackendWallTicks() - web.restStart) * rate);
    if (due - web.restFrames > static_cast<int64_t>(kMostRestCatchUpSeconds * rate)) web.restFrames = due - kChunkFrames;
    return static_cast<int>(std::max<int64_t>(0, due - web.restFrames));
}

void FeedAudio() {
    if (!web.audio) return;
    // With interrupts disabled the routine may not run: the output waits for the
    // section's end (a few samples later) rather than playing without it.
    if (!machine.interruptsEnabled && TimerInterruptInstalled()) return;
    for (int wanted = AudioWanted(); wanted > 0; wanted -= kChunkFrames) {
        const bool silent = MakeAudioChunk(kChunkFrames);
        if (web.resting) {
            web.restFrames += kChunkFrames;
            if (silent) continue;
            web.resting = false;
            web_audio_wake();
        }
        web_audio_queue(web.chunk.data(), kChunkFrames);
        web.silentFrames = silent ? web.silentFrames + kChunkFrames : 0;
        if (web.silentFrames >= static_cast<int64_t>(kRestAfterSeconds * web.synth.rate)) {
            web.silentFrames = 0;
            web.resting = true;
            web.restStart = BackendWallTicks();
            web.restFrames = 0;
            web_audio_rest();
            return;
        }
    }
}

// ----- files

// A review saved by the reader reaches them as a download under its own name.
void OfferFile(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return;
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + got);
    std::fclose(f);
    web_offer_download(name, bytes.data(), static_cast<int>(bytes.size()));
}

// How often the program's polls look at the page's queues: input every 2 ms, audio every
// 4 ms (the output keeps about 120 ms queued).
constexpr int64_t kInputLookTicks = kTimerClock / 500;
constexpr int64_t kAudioLookTicks = kTimerClock / 250;
// A screen that has not changed for this long, with no input and a quiet speaker, is idle: a wait may then
// return to the browser for up to kIdleSleepTicks at once (an input event ends it at
// once). The program's retraces are not lost: on return, machine time goes through the
// ones passed in a quick run of passes (WallClockCatchUp). With sound playing, a sleep
// stays short enough for the output's queue.
constexpr int64_t kIdleAfterTicks = kTimerClock / 5;
constexpr int64_t kIdleSleepTicks = kTimerClock / 10;
constexpr int64_t kIdleSleepWithSoundTicks = kTimerClock / 25;

}  // namespace

// ----- back end hooks

int64_t BackendWallTicks() { return static_cast<int64_t>((web_now() - web.pageStartMs) * (kTimerClock / 1000.0)); }

void BackendRetrace() {
    TakePageEvents();
    web.lastInputLook = BackendWallTicks();
    PresentIfChanged();
}

// Returns to the browser until wall time t (longer while idle), or until an input
// event: its events and the canvas's paint run meanwhile. Rounded up to whole
// milliseconds; a late return costs wall time, never a retrace (WallClockCatchUp).
void BackendSleepUntil(int64_t t) {
    const int64_t now = BackendWallTicks();
    if (now >= t) return;
    // A tone's length is timed by the program's waits: the speaker counts as activity.
    if (machine.toneLog.size() != web.speakerChanges || SpeakerFrequency() > 0.0) {
        web.speakerChanges = machine.toneLog.size();
        web.lastActivity = now;
    }
    if (now - web.lastActivity > kIdleAfterTicks) {
        const bool sounding = web.audio && !web.resting;
        t = std::max(t, now + (sounding ? kIdleSleepWithSoundTicks : kIdleSleepTicks));
    }
    const int64_t ms = ((t - now) * 1000 + kTimerClock - 1) / kTimerClock;
    web_sleep(static_cast<double>(std::min<int64_t>(ms, 1000)));
}

int64_t BackendNextInput() { return kNever; }

void BackendTakeInput() {
    const int64_t now = BackendWallTicks();
    if (now - web.lastInputLook < kInputLookTicks) return;
    web.lastInputLook = now;
    TakePageEvents();
}

void BackendTimerInterruptsDue() {
    const int64_t now = BackendWallTicks();
    if (now - web.lastAudioLook < kAudioLookTicks) return;
    web.lastAudioLook = now;
    FeedAudio();
}

void BackendTextFileClosed(const char* name) { OfferFile(name); }

int main() {
    web.synth.rate = web_audio_rate();
    web.audio = web.synth.rate > 0.0;
    PowerOn(web.audio, true, 400 * 1024);
    machine.wallClock = true;
    machine.mirrorToStdout = false;
    web.pageStartMs = web_now();
    Present();

    int status = 0;
    try {
        InitialiseProgram();
        Main();
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const HostStop&) {
        status = 0;
    }
    EnableInterrupts();
    machine.screenChanged = true;
    PresentIfChanged();
    web_run_ended(status);
    return status;
}
