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
//   web_present(rgba, w, h, top, bottom, left, right)
//                              a new picture for the canvas (painted at the next frame), in
//                              which only rows top..bottom - 1 and columns left..right - 1
//                              differ from the one before
//   web_audio_rate()           the output's sample rate, 0 without audio
//   web_audio_wanted()         output samples to make now to keep the queue full
//   web_audio_queue(data, n)   n samples (float, mono) to play after those queued
//   web_audio_rest() / wake()  suspends the output while it is silent / resumes it
//   web_offer_download(...)    a saved file, offered to the reader under its name
//   web_run_ended(status)      the run is over; the page offers to start it again
//   web_page_hidden()          the page is not shown (another tab, a minimised window); later
//                              changes come through corvanta_page_hidden (below)
//   web_mouse_reading(on)      whether the program follows the pointer now (see MouseFollowed)
//
// Before the run the page may open an issue file in place of the carried one
// (corvanta_open_issue) and reads the open issue's title (corvanta_issue_title).
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/program.h"
#include "platform/web/web_links.h"

// ----- the page's side

EM_JS(double, web_now, (), { return performance.now(); });
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.corvantaSleep(ms); });
EM_JS(int, web_next_event, (int* out), { return Module.corvantaNextEvent(out); });
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height, int top, int bottom, int left, int right),
      { Module.corvantaPresent(rgba, width, height, top, bottom, left, right); });
EM_JS(double, web_audio_rate, (), { return Module.corvantaAudioRate(); });
EM_JS(int, web_audio_wanted, (), { return Module.corvantaAudioWanted(); });
EM_JS(void, web_audio_queue, (const float* samples, int count), { Module.corvantaAudioQueue(samples, count); });
EM_JS(void, web_audio_rest, (), { Module.corvantaAudioRest(); });
EM_JS(void, web_audio_wake, (), { Module.corvantaAudioWake(); });
EM_JS(void, web_offer_download, (const char* name, const uint8_t* data, int size),
      { Module.corvantaOfferDownload(UTF8ToString(name), data, size); });
EM_JS(void, web_run_ended, (int status), { Module.corvantaRunEnded(status); });
EM_JS(int, web_page_hidden, (), { return Module.corvantaPageHidden ? 1 : 0; });
EM_JS(void, web_mouse_reading, (int on), { Module.corvantaMouseReading(on); });

namespace {

// Input events as the page queues them: out[0..4]. kPointerHidden: out[1] 1 when a finger
// lifted (the magazine then draws no pointer), 0 when the pointer moves or touches again.
enum WebEvent { kNoEvent = 0, kKeyEvent = 1, kPointerMove = 2, kButtonDown = 3, kButtonUp = 4, kPointerHidden = 5 };
// A key event: out[1] the key's character (1..126) or a named key below, out[2] the
// modifiers (1 Shift, 2 Ctrl, 4 Alt).
enum NamedKeyCode {
    kKeyEnter = 256,
    kKeyEscape,
    kKeyTab,
    kKeyBackspace,
    kKeyUp,
    kKeyDown,
    kKeyLeft,
    kKeyRight,
    kKeyPageUp,
    kKeyPageDown,
    kKeyHome,
    kKeyEnd,
    kKeyInsert,
    kKeyDelete,
    kKeyPadPlus,
    kKeyPadMinus,
};
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

struct WebState {
    PresentedScreen presented;
    std::vector<uint32_t> rgba;
    double pageStartMs = 0.0;
    int64_t lastInputLook = 0;    // wall ticks of the last look at the input queue
    int64_t lastAudioLook = 0;    // wall ticks of the last look at the audio queue
    int64_t lastActivity = 0;     // wall ticks of the last present, input event or speaker change
    uint64_t speakerChanges = 0;  // the speaker changes seen (SpeakerChanges)
    // Audio.
    bool audio = false;
    double audioRate = 0.0;  // output samples a second
    // A silent output rests (its context suspended, which costs the browser nothing);
    // meanwhile the interrupts go on at the wall clock's pace, and the first sound
    // wakes it.
    int64_t silentFrames = 0;
    bool resting = false;
    int64_t restStart = 0;   // wall ticks when it began resting
    int64_t restFrames = 0;  // output samples made (and dropped) since
    std::vector<float> chunk;
    // The page around the picture: what it is told, and the counts its tests read.
    bool pageHidden = false;     // the page is not shown: no picture is converted
    uint64_t mouseReads = 0;     // MouseReads() when last looked at
    int64_t lastMouseRead = -1;  // wall ticks when they last grew; -1: never
    bool mouseReading = false;   // as last told to the page
    uint64_t retraces = 0;       // BackendRetrace calls
    uint64_t converted = 0;      // pictures converted for the canvas (Present)
};

WebState web;

// ----- video

// The part of a mode 13h frame that differs from the one presented: rows top..bottom - 1,
// columns left..right - 1 (all zero when none differs). With the balls moving, a present
// paints a few small boxes' worth of the canvas instead of all of it.
struct ChangedBox {
    int top = 0, bottom = pc::kScreenHeight, left = 0, right = pc::kScreenWidth;
};
ChangedBox ChangedPart(const uint8_t* before, const uint8_t* now) {
    ChangedBox box{pc::kScreenHeight, 0, pc::kScreenWidth, 0};
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        const uint8_t* a = before + y * pc::kScreenWidth;
        const uint8_t* b = now + y * pc::kScreenWidth;
        if (std::memcmp(a, b, pc::kScreenWidth) == 0) continue;
        int x0 = 0, x1 = pc::kScreenWidth;
        while (a[x0] == b[x0]) ++x0;
        while (a[x1 - 1] == b[x1 - 1]) --x1;
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
        box.left = std::min(box.left, x0);
        box.right = std::max(box.right, x1);
    }
    if (box.bottom == 0) return ChangedBox{0, 0, 0, 0};
    return box;
}

// The screen into the canvas, as ImageData holds pixels (red, green, blue, alpha in
// memory): only `box` of a mode 13h frame when the canvas holds the frame before it.
void Present(ChangedBox box = {}) {
    ++web.converted;
    int w = 0, h = 0;
    const ScreenRect part{box.left, box.top, box.right - box.left, box.bottom - box.top};
    if (ScreenPixels(kPixelsRgbaBytes, web.rgba, w, h, std::span(&part, 1))) box = ChangedBox{0, h, 0, w};
    web_present(reinterpret_cast<const uint8_t*>(web.rgba.data()), w, h, box.top, box.bottom, box.left, box.right);
}

// While the page is hidden nothing is converted or painted: the screen stays marked as
// changed, so the first retrace once it is shown again presents it.
void PresentIfChanged() {
    if (web.pageHidden) return;
    if (!ScreenChanged(web.presented)) return;
    ChangedBox box;
    if (!WholeScreenChanged(web.presented) && web.presented.mode == 0x13) {
        box = ChangedPart(web.presented.frame.data(), CurrentScreen().frame);
        if (box.bottom == 0) {  // written, but as it was
            MarkPresented(web.presented);
            return;
        }
    }
    MarkPresented(web.presented);
    web.lastActivity = BackendWallTicks();
    Present(box);
}

// ----- input

// The PC's keys for the page's named keys, in NamedKeyCode's order.
constexpr std::array<HostKey, kKeyPadMinus - kKeyEnter + 1> kPageHostKeys{
    HostKey::Enter,  HostKey::Escape, HostKey::Tab,        HostKey::Backspace,   HostKey::Up,   HostKey::Down,
    HostKey::Left,   HostKey::Right,  HostKey::PageUp,     HostKey::PageDown,    HostKey::Home, HostKey::End,
    HostKey::Insert, HostKey::Delete, HostKey::KeypadPlus, HostKey::KeypadMinus,
};

// A key of the page as the BIOS would have stored it; false for keys the PC lacks.
bool KeyForPageKey(int code, int modifiers, KeyStroke& key) {
    const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
    if (code >= kKeyEnter && code <= kKeyPadMinus) {
        const HostKey named = kPageHostKeys[static_cast<size_t>(code - kKeyEnter)];
        key = HostKeyStroke(named == HostKey::Tab && shift ? HostKey::ShiftTab : named);
        return true;
    }
    if (code < 32 || code > 126) return false;
    return TypedKeyStroke(static_cast<char>(code), alt, ctrl, key);  // the page gives the character shifted as typed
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
            case kPointerMove:
                SetMouseScreenPosition(out[1], out[2]);
                break;
            case kButtonDown:
            case kButtonUp:
                SetMouseScreenPosition(out[1], out[2]);
                SetMouseButton(kind == kButtonDown);
                break;
            case kPointerHidden:
                SetPointerHidden(out[1] != 0);
                break;
            default:
                break;
        }
    }
}

// Whether the program follows the pointer: it read the mouse in the last half second.
// Then the page's taps are clicks and the system pointer is hidden over the canvas;
// otherwise (the keyboard chosen, the start-up screen) a tap is a key and the pointer shows.
constexpr int64_t kMouseFollowedTicks = kTimerClock / 2;

void TellMouseFollowed(int64_t now) {
    const uint64_t reads = MouseReads();
    if (reads != web.mouseReads) {
        web.mouseReads = reads;
        web.lastMouseRead = now;
    }
    const bool reading = web.lastMouseRead >= 0 && now - web.lastMouseRead < kMouseFollowedTicks;
    if (reading == web.mouseReading) return;
    web.mouseReading = reading;
    web_mouse_reading(reading ? 1 : 0);
}

// ----- audio: the timer interrupt runs here, one card sample per call, as many calls
// as the samples the audio output asks for.

constexpr int kChunkFrames = 1024;

constexpr float kSilence = 1.0f / 32768;  // below the least step of 16-bit output
constexpr double kRestAfterSeconds = 1.0;
constexpr double kMostRestCatchUpSeconds = 0.25;

// Renders `frames` output samples into web.chunk (the interrupts run there); true when
// every sample is silent.
bool MakeAudioChunk(int frames) {
    web.chunk.resize(static_cast<size_t>(frames));
    RenderAudio(web.chunk.data(), frames);
    return std::all_of(web.chunk.begin(), web.chunk.end(), [](float v) { return std::fabs(v) < kSilence; });
}

// Output samples wanted now: what the page's queue lacks, or while resting what the
// wall clock has passed.
int AudioWanted() {
    if (!web.resting) return web_audio_wanted();
    const double rate = web.audioRate;
    const auto due = static_cast<int64_t>(TicksToSeconds(BackendWallTicks() - web.restStart) * rate);
    if (due - web.restFrames > static_cast<int64_t>(kMostRestCatchUpSeconds * rate))
        web.restFrames = due - kChunkFrames;
    return static_cast<int>(std::max<int64_t>(0, due - web.restFrames));
}

void FeedAudio() {
    if (!web.audio) return;
    // With interrupts disabled the routine may not run: the output waits for the
    // section's end (a few samples later) rather than playing without it.
    if (!InterruptsEnabled() && TimerInterruptInstalled()) return;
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
        if (web.silentFrames >= static_cast<int64_t>(kRestAfterSeconds * web.audioRate)) {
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
    ++web.retraces;
    TakePageEvents();
    web.lastInputLook = BackendWallTicks();
    TellMouseFollowed(web.lastInputLook);
    PresentIfChanged();
}

// Returns to the browser until wall time t (longer while idle), or until an input
// event: its events and the canvas's paint run meanwhile. Rounded up to whole
// milliseconds; a late return costs wall time, never a retrace (WallClockCatchUp).
void BackendSleepUntil(int64_t t) {
    const int64_t now = BackendWallTicks();
    if (now >= t) return;
    // A tone's length is timed by the program's waits: the speaker counts as activity.
    if (SpeakerChanges() != web.speakerChanges || SpeakerFrequency() > 0.0) {
        web.speakerChanges = SpeakerChanges();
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

void BackendProgramEnded() {}

int main() {
    web.audioRate = web_audio_rate();
    web.audio = web.audioRate > 0.0;
    MachineSettings settings;
    settings.soundCard = web.audio;
    settings.wallClock = true;
    settings.mirrorConsole = false;
    if (web.audio) settings.audioRate = web.audioRate;
    settings.commandLine = WebCommandLine();  // a link into the issue (web_links.cpp)
    PowerOn(settings);
    web.pageStartMs = web_now();
    web.pageHidden = web_page_hidden();
    Present();

    const RunEnd end = RunProgram();
    // The closing screen, hidden page or not: no retrace comes after it.
    MarkScreenChanged();
    MarkPresented(web.presented);
    Present();
    web.mouseReading = false;
    web_mouse_reading(0);
    web_run_ended(end.status);
    return end.status;
}

// An issue file opened before the run in place of the carried one (program.h): 1 when it
// opened, else 0 with the loader's line in corvanta_issue_refusal, the carried issue kept.
namespace {
std::string issueRefusal, issueTitle;
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE int corvanta_open_issue(const uint8_t* bytes, int size) {
    issueRefusal.clear();
    if (size < 0) return 0;
    return OpenIssue(bytes, static_cast<size_t>(size), issueRefusal) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* corvanta_issue_refusal() { return issueRefusal.c_str(); }
// The open issue's title line, UTF-8: the page's title and the canvas's name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* corvanta_issue_title() {
    issueTitle = IssueTitleText();
    return issueTitle.c_str();
}

// The page is hidden or shown again (its visibilitychange).
extern "C" EMSCRIPTEN_KEEPALIVE void corvanta_page_hidden(int hidden) { web.pageHidden = hidden != 0; }

// For the page's tests: the program's retraces, and the pictures converted for the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE double corvanta_retraces() { return static_cast<double>(web.retraces); }
extern "C" EMSCRIPTEN_KEEPALIVE double corvanta_frames_converted() { return static_cast<double>(web.converted); }
