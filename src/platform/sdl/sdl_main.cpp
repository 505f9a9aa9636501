// corvanta: the magazine on a desktop, in an SDL2 window with audio, keyboard and mouse.
#include <SDL.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/machine.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/sdl/crisp_scale.h"
#include "platform/sdl/frame_changes.h"

namespace {

// Where a pixel format with four 8-bit channels keeps red, green and blue.
struct ChannelShifts {
    int red = 16, green = 8, blue = 0;
    uint32_t opaque = 0xFF000000u;
};

// How a frame reaches the window. Without a GPU the magazine scales its small frame
// itself, straight into the window's own pixels; with one, the renderer's textures do it.
enum class PresentPath { Surface, Renderer };

struct Desktop {
    SDL_Window* window = nullptr;
    PresentPath path = PresentPath::Surface;
    // Renderer path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;     // the picture at its own size, nearest
    SDL_Texture* prescaled = nullptr;  // an integer multiple of it, smoothed to the window
    int screenW = 0, screenH = 0, prescaledW = 0, prescaledH = 0;
    // Surface path.
    CrispScaler scaler;
    SDL_Surface* surface = nullptr;  // the window's pixels as last obtained
    bool surfaceCleared = false;
    std::vector<uint32_t> frame;     // the screen at its own size in the window's pixel format
    ChannelShifts frameShifts;       // the layout `frame` was converted to
    int frameW = 0, frameH = 0;
    // What the present to come must show anew: the rectangles of the mode 13h frame that
    // changed since the last one, or the whole frame (a palette, mode or window change).
    ChangedRects changes{{}, 0, true};
    SDL_Rect viewport{};
    SDL_AudioDeviceID audio = 0;
    AudioSynth synth;
    int bufferFrames = 0;
    double interruptsOwed = 0.0;
    // Audio timing, written by the audio thread, reported at the end when asked for.
    uint64_t callbacks = 0, lateCallbacks = 0, interruptsRun = 0, framesWithInterrupts = 0;
    double longestGapMs = 0.0, longestWorkMs = 0.0;
    uint64_t lastCallback = 0;
    std::vector<uint8_t> levels;
    uint64_t counterStart = 0;
    int64_t lastInputFrame = -1;  // the displayed frame (by the wall clock) of the last look at the window system
    std::vector<uint8_t> rgb;
    std::array<uint8_t, kScreenBytes> presented{};
    uint8_t presentedMode = 0xFF;
    bool fullscreen = false;
};

Desktop desktop;

// Whether SIGINT or SIGTERM came, kept apart from hostStopRequested, which PowerOn clears.
volatile std::sig_atomic_t stopSignalled = 0;

void OnSignal(int) {
    stopSignalled = 1;
    hostStopRequested = true;
}

// ----- audio: the timer interrupt runs here, one output sample of the card per call.

// Callback timing: the gap since the last call (a gap of more than one and a half
// buffers means the device ran dry) and the time spent filling the buffer.
void CountCallback(uint64_t start, int frames) {
    double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    double bufferMs = frames * 1000.0 / desktop.synth.rate;
    if (desktop.lastCallback != 0) {
        double gap = static_cast<double>(start - desktop.lastCallback) / ticksPerMs;
        desktop.longestGapMs = std::max(desktop.longestGapMs, gap);
        if (gap > 1.5 * bufferMs) ++desktop.lateCallbacks;
    }
    desktop.lastCallback = start;
    double work = static_cast<double>(SDL_GetPerformanceCounter() - start) / ticksPerMs;
    desktop.longestWorkMs = std::max(desktop.longestWorkMs, work);
    ++desktop.callbacks;
}

void AudioCallback(void*, Uint8* stream, int bytes) {
    uint64_t start = SDL_GetPerformanceCounter();
    auto* out = reinterpret_cast<float*>(stream);
    int frames = bytes / static_cast<int>(sizeof(float));
    std::lock_guard interrupts(interruptMutex);
    bool installed;
    double rate;
    {
        std::lock_guard devices(deviceMutex);
        installed = TimerInterruptInstalled();
        rate = static_cast<double>(kTimerClock) / TimerInterruptPeriod();
    }
    desktop.levels.clear();
    if (installed) {
        desktop.interruptsOwed += frames * rate / desktop.synth.rate;
        int n = static_cast<int>(desktop.interruptsOwed);
        desktop.interruptsOwed -= n;
        try {
            for (int i = 0; i < n; ++i) {
                RunTimerInterrupt();
                desktop.levels.push_back(machine.blaster.dacLevel);
            }
            desktop.interruptsRun += static_cast<uint64_t>(n);
            desktop.framesWithInterrupts += static_cast<uint64_t>(frames);
        } catch (...) {
            // An interrupt routine must not end the run from here; the music stops.
            std::lock_guard devices(deviceMutex);
            SetInterruptVector(kTimerVector, kBiosTimerHandler);
        }
    } else {
        desktop.interruptsOwed = 0.0;
    }
    double hz;
    bool speakerOn;
    uint8_t held;
    {
        std::lock_guard devices(deviceMutex);
        hz = SpeakerFrequency();
        speakerOn = machine.blaster.speakerOn;
        held = machine.blaster.dacLevel;
    }
    size_t count = desktop.levels.size();
    for (int i = 0; i < frames; ++i) {
        // Each card sample is held until the next, as the card's DAC holds it.
        uint8_t level = count ? desktop.levels[std::min(count - 1, static_cast<size_t>(i) * count / static_cast<size_t>(frames))] : held;
        out[i] = SynthSample(desktop.synth, level, speakerOn, hz);
    }
    CountCallback(start, frames);
}

// Runs `call` with standard error sent to /dev/null: the audio libraries below SDL
// (ALSA, PulseAudio) print their own complaints when there is no device.
template <typename Call>
auto WithoutLibraryChatter(Call call) {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    auto result = call();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

// 512 frames at 48 kHz: 10.7 ms from an interrupt's sample to the device, plus the
// device's own latency.
void OpenAudio() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = AudioCallback;
    desktop.audio = WithoutLibraryChatter([&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_AudioDeviceID{0};
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its shutdown complains too
        return device;
    });
    if (desktop.audio == 0) {
        std::fprintf(stderr, "corvanta: no audio output found; the magazine runs without a sound card\n");
        return;
    }
    desktop.synth.rate = have.freq;
    desktop.bufferFrames = have.samples;
}

// With CORVANTA_AUDIO_REPORT set to a file name, the audio timing of the run is written
// there at the end (for the benchmarks).
void WriteAudioReport(double seconds) {
    const char* path = std::getenv("CORVANTA_AUDIO_REPORT");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fprintf(f, "rate %.0f\nbuffer_frames %d\nbuffer_ms %.2f\ncallbacks %llu\nlate_callbacks %llu\n",
                 desktop.synth.rate, desktop.bufferFrames, desktop.bufferFrames * 1000.0 / desktop.synth.rate,
                 static_cast<unsigned long long>(desktop.callbacks), static_cast<unsigned long long>(desktop.lateCallbacks));
    std::fprintf(f, "longest_gap_ms %.2f\nlongest_work_ms %.3f\ninterrupts %llu\ninterrupt_audio_seconds %.2f\nseconds %.2f\n",
                 desktop.longestGapMs, desktop.longestWorkMs, static_cast<unsigned long long>(desktop.interruptsRun),
                 static_cast<double>(desktop.framesWithInterrupts) / desktop.synth.rate, seconds);
    std::fclose(f);
}

// ----- video

// The 4:3 picture area of a window ww x wh, letterboxed: 320 x 200 and 640 x 400
// pixels are both taller than wide on the monitors of the time.
SDL_Rect Letterbox(int ww, int wh) {
    int vw = ww, vh = ww * 3 / 4;
    if (vh > wh) {
        vh = wh;
        vw = wh * 4 / 3;
    }
    return SDL_Rect{(ww - vw) / 2, (wh - vh) / 2, vw, vh};
}

bool ShiftsOf(const SDL_PixelFormat* f, ChannelShifts& shifts) {
    if (f->BytesPerPixel != 4 || f->Rmask != 0xFFu << f->Rshift || f->Gmask != 0xFFu << f->Gshift ||
        f->Bmask != 0xFFu << f->Bshift)
        return false;
    shifts = ChannelShifts{f->Rshift, f->Gshift, f->Bshift, f->Amask};
    return true;
}

uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

uint32_t Pack(const ChannelShifts& shifts, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << shifts.red | static_cast<uint32_t>(g) << shifts.green |
           static_cast<uint32_t>(b) << shifts.blue | shifts.opaque;
}

bool SameShifts(const ChannelShifts& a, const ChannelShifts& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.opaque == b.opaque;
}

// The screen at its own size (320 x 200 through the DAC, or the text mode at 640 x 400)
// into `frame` in that pixel layout: only the rectangles in `changes` when it names
// some and the frame before was the same mode in the same layout, else the whole.
// Leaves `changes` saying what was converted.
void ScreenPixels(const ChannelShifts& shifts, ChangedRects& changes, int& w, int& h) {
    if (machine.videoMode == 0x13) {
        std::array<uint32_t, 256> colours;
        {
            std::lock_guard lock(deviceMutex);
            for (size_t i = 0; i < 256; ++i)
                colours[i] = Pack(shifts, Expand6(machine.dac[i * 3]), Expand6(machine.dac[i * 3 + 1]), Expand6(machine.dac[i * 3 + 2]));
        }
        w = kScreenWidth;
        h = kScreenHeight;
        if (desktop.frameW != w || desktop.frameH != h || !SameShifts(shifts, desktop.frameShifts)) changes.whole = true;
        desktop.frame.resize(kScreenBytes);
        desktop.frameShifts = shifts;
        desktop.frameW = w;
        desktop.frameH = h;
        if (changes.whole) {
            for (size_t i = 0; i < kScreenBytes; ++i) desktop.frame[i] = colours[machine.vram[i]];
            return;
        }
        for (int k = 0; k < changes.count; ++k) {
            const PixelRect& r = changes.rects[static_cast<size_t>(k)];
            for (int y = r.y; y < r.y + r.h; ++y) {
                const size_t row = static_cast<size_t>(y) * kScreenWidth;
                for (size_t i = row + static_cast<size_t>(r.x); i < row + static_cast<size_t>(r.x + r.w); ++i)
                    desktop.frame[i] = colours[machine.vram[i]];
            }
        }
        return;
    }
    changes.whole = true;
    RenderScreen(desktop.rgb, w, h);
    desktop.frame.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    desktop.frameShifts = shifts;
    desktop.frameW = w;
    desktop.frameH = h;
    for (size_t i = 0; i < desktop.frame.size(); ++i)
        desktop.frame[i] = Pack(shifts, desktop.rgb[i * 3], desktop.rgb[i * 3 + 1], desktop.rgb[i * 3 + 2]);
}

// Surface path: the frame scaled on the CPU straight into the window's pixels. Only
// the rectangles that changed are converted, scaled and handed to the window system,
// unless the window, its pixel layout or the picture's size changed since the last one.
void PresentOnSurface() {
    ChangedRects changes = desktop.changes;
    SDL_Surface* surface = SDL_GetWindowSurface(desktop.window);
    if (!surface) {
        desktop.surfaceCleared = false;  // the next present that can draw draws it all
        return;
    }
    if (surface != desktop.surface) {
        desktop.surface = surface;
        desktop.surfaceCleared = false;
    }
    ChannelShifts shifts;
    const bool direct = ShiftsOf(surface->format, shifts);
    if (!direct || !desktop.surfaceCleared) changes.whole = true;
    int w = 0, h = 0;
    ScreenPixels(shifts, changes, w, h);
    desktop.viewport = Letterbox(surface->w, surface->h);
    const SDL_Rect& v = desktop.viewport;
    if (v.w <= 0 || v.h <= 0) {
        desktop.surfaceCleared = false;
        return;
    }
    CrispScaler& scaler = desktop.scaler;
    if (scaler.sourceW != w || scaler.sourceH != h || scaler.targetW != v.w || scaler.targetH != v.h) changes.whole = true;
    PrepareCrispScale(scaler, w, h, v.w, v.h);
    if (!desktop.surfaceCleared) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    std::array<SDL_Rect, kMostChangedRects> updated;
    int count = 0;
    if (direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            desktop.surfaceCleared = false;
            return;
        }
        auto* pixels = static_cast<uint32_t*>(surface->pixels);
        const int pitch = surface->pitch / 4;
        uint32_t* inView = pixels + v.y * pitch + v.x;
        if (changes.whole) {
            CrispScale(scaler, desktop.frame.data(), inView, pitch);
        } else {
            for (int k = 0; k < changes.count; ++k) {
                const PixelRect t = CrispScaleRect(scaler, desktop.frame.data(), inView, pitch, changes.rects[static_cast<size_t>(k)]);
                if (t.w > 0 && t.h > 0) updated[static_cast<size_t>(count++)] = SDL_Rect{v.x + t.x, v.y + t.y, t.w, t.h};
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        SDL_Surface* scratch = SDL_CreateRGBSurfaceWithFormat(0, v.w, v.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!scratch) {
            desktop.surfaceCleared = false;
            return;
        }
        CrispScale(scaler, desktop.frame.data(), static_cast<uint32_t*>(scratch->pixels), scratch->pitch / 4);
        SDL_Rect to = v;
        SDL_BlitSurface(scratch, nullptr, surface, &to);
        SDL_FreeSurface(scratch);
    }
    if (!desktop.surfaceCleared) {
        SDL_UpdateWindowSurface(desktop.window);
        desktop.surfaceCleared = true;
    } else if (changes.whole) {
        SDL_UpdateWindowSurfaceRects(desktop.window, &v, 1);
    } else if (count > 0) {
        SDL_UpdateWindowSurfaceRects(desktop.window, updated.data(), count);
    }
}

// Renderer path: the frame into a texture at its own size, an integer nearest prescale
// on the GPU, then a smooth scale to the window.
void PresentWithRenderer() {
    ChannelShifts shifts;  // the textures are ARGB8888
    int w = 0, h = 0;
    ScreenPixels(shifts, desktop.changes, w, h);
    if (!desktop.screen || w != desktop.screenW || h != desktop.screenH) {
        if (desktop.screen) SDL_DestroyTexture(desktop.screen);
        desktop.screen = SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        SDL_SetTextureScaleMode(desktop.screen, SDL_ScaleModeNearest);
        desktop.screenW = w;
        desktop.screenH = h;
    }
    SDL_UpdateTexture(desktop.screen, nullptr, desktop.frame.data(), w * 4);

    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(desktop.renderer, &ww, &wh);
    desktop.viewport = Letterbox(ww, wh);
    const int factor = std::max(1, (desktop.viewport.h + h - 1) / h);
    const int pw = w * factor, ph = h * factor;
    if (!desktop.prescaled || pw != desktop.prescaledW || ph != desktop.prescaledH) {
        if (desktop.prescaled) SDL_DestroyTexture(desktop.prescaled);
        desktop.prescaled = SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pw, ph);
        if (desktop.prescaled) SDL_SetTextureScaleMode(desktop.prescaled, SDL_ScaleModeLinear);
        desktop.prescaledW = pw;
        desktop.prescaledH = ph;
    }
    SDL_SetRenderDrawColor(desktop.renderer, 0, 0, 0, 255);
    if (desktop.prescaled && SDL_SetRenderTarget(desktop.renderer, desktop.prescaled) == 0) {
        SDL_RenderCopy(desktop.renderer, desktop.screen, nullptr, nullptr);
        SDL_SetRenderTarget(desktop.renderer, nullptr);
        SDL_RenderClear(desktop.renderer);
        SDL_RenderCopy(desktop.renderer, desktop.prescaled, nullptr, &desktop.viewport);
    } else {
        SDL_RenderClear(desktop.renderer);
        SDL_RenderCopy(desktop.renderer, desktop.screen, nullptr, &desktop.viewport);
    }
    SDL_RenderPresent(desktop.renderer);
}

void Present() {
    if (desktop.path == PresentPath::Renderer) {
        PresentWithRenderer();
    } else {
        PresentOnSurface();
    }
}

// A renderer drawn by the CPU (Mesa's llvmpipe and softpipe, SDL's own) does the
// prescale's work at the window's full size in software; such a machine gets the
// surface path. CORVANTA_PRESENT=surface or =renderer chooses without asking.
bool SoftwareGlRenderer(const char* name) {
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"};
    for (const char* s : kSoftware)
        if (name && std::strstr(name, s)) return true;
    return false;
}

PresentPath ChoosePresentPath() {
    if (const char* forced = std::getenv("CORVANTA_PRESENT")) {
        if (std::strcmp(forced, "renderer") == 0) return PresentPath::Renderer;
        if (std::strcmp(forced, "surface") == 0) return PresentPath::Surface;
    }
#ifdef __linux__
    // Without a render node there is no GPU to ask, and loading a GL driver only to hear
    // that costs tens of megabytes.
    if (access("/dev/dri", F_OK) != 0) return PresentPath::Surface;
#endif
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!probe) return PresentPath::Surface;
    PresentPath path = PresentPath::Surface;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context) {
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned kGlRenderer = 0x1F01;
        const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
        if (name && !SoftwareGlRenderer(name)) path = PresentPath::Renderer;
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return path;
}

void SaveScreenshot() {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    RenderScreen(rgb, w, h);
    char name[64];
    std::time_t now = std::time(nullptr);
    std::strftime(name, sizeof name, "corvanta-%Y%m%d-%H%M%S.png", std::localtime(&now));
    if (!WritePng(name, rgb, w, h)) std::fprintf(stderr, "corvanta: cannot write %s\n", name);
}

// ----- input

bool KeyForEvent(const SDL_KeyboardEvent& e, KeyStroke& key) {
    SDL_Keycode sym = e.keysym.sym;
    Uint16 mod = e.keysym.mod;
    bool shift = mod & KMOD_SHIFT, alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: key = {13, 0x1C}; return true;
        case SDLK_ESCAPE: key = {27, 0x01}; return true;
        case SDLK_TAB: key = shift ? KeyStroke{0, 0x0F} : KeyStroke{9, 0x0F}; return true;
        case SDLK_BACKSPACE: key = {8, 0x0E}; return true;
        case SDLK_UP: key = {0, 0x48}; return true;
        case SDLK_DOWN: key = {0, 0x50}; return true;
        case SDLK_LEFT: key = {0, 0x4B}; return true;
        case SDLK_RIGHT: key = {0, 0x4D}; return true;
        case SDLK_PAGEUP: key = {0, 0x49}; return true;
        case SDLK_PAGEDOWN: key = {0, 0x51}; return true;
        case SDLK_HOME: key = {0, 0x47}; return true;
        case SDLK_END: key = {0, 0x4F}; return true;
        case SDLK_INSERT: key = {0, 0x52}; return true;
        case SDLK_DELETE: key = {0, 0x53}; return true;
        case SDLK_KP_PLUS: key = {'+', 0x4E}; return true;
        case SDLK_KP_MINUS: key = {'-', 0x4A}; return true;
        case SDLK_PLUS: key = {'+', 0x0D}; return true;
        default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        key = {0, static_cast<uint8_t>(0x3B + (sym - SDLK_F1))};
        return true;
    }
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) {
        char c = sym == SDLK_KP_0 ? '0' : static_cast<char>('1' + (sym - SDLK_KP_1));
        return KeyStrokeForCharacter(c, key);
    }
    if (sym < 32 || sym > 126) return false;
    char c = static_cast<char>(sym);
    KeyStroke plain;
    if (!KeyStrokeForCharacter(c, plain)) return false;
    if (alt) {
        key = {0, plain.scan};  // Alt+key: no character, the key's scan code
        return true;
    }
    if (c >= 'a' && c <= 'z') {
        bool upper = shift != static_cast<bool>(mod & KMOD_CAPS);
        key = ctrl ? KeyStroke{static_cast<uint8_t>(c - 'a' + 1), plain.scan}
                   : KeyStroke{static_cast<uint8_t>(upper ? c - 32 : c), plain.scan};
        return true;
    }
    if (shift) {
        static const char* plainRow = "1234567890-=[];'`\\,./";
        static const char* shiftRow = "!@#$%^&*()_+{}:\"~|<>?";
        if (const char* p = std::strchr(plainRow, c)) c = shiftRow[p - plainRow];
    }
    return KeyStrokeForCharacter(c, key);
}

void MouseToScreen(int wx, int wy) {
    // Window coordinates to renderer output pixels (they differ on high-density screens).
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(desktop.window, &ww, &wh);
    if (desktop.renderer) {
        SDL_GetRendererOutputSize(desktop.renderer, &ow, &oh);
    } else if (desktop.surface) {
        ow = desktop.surface->w;
        oh = desktop.surface->h;
    } else {
        ow = ww;
        oh = wh;
    }
    if (ww <= 0 || wh <= 0 || desktop.viewport.w <= 0 || desktop.viewport.h <= 0) return;
    double px = wx * static_cast<double>(ow) / ww, py = wy * static_cast<double>(oh) / wh;
    int sx = static_cast<int>((px - desktop.viewport.x) * kScreenWidth / desktop.viewport.w);
    int sy = static_cast<int>((py - desktop.viewport.y) * kScreenHeight / desktop.viewport.h);
    SetMouseScreenPosition(std::clamp(sx, 0, kScreenWidth - 1), std::clamp(sy, 0, kScreenHeight - 1));
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: hostStopRequested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) hostStopRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                machine.screenChanged = true;
                desktop.surfaceCleared = false;
            }
            break;
        case SDL_KEYDOWN: {
            const auto& k = e.key.keysym;
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
                if (!e.key.repeat) {
                    desktop.fullscreen = !desktop.fullscreen;
                    SDL_SetWindowFullscreen(desktop.window, desktop.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    machine.screenChanged = true;
                    desktop.surfaceCleared = false;
                }
                break;
            }
            if (k.sym == SDLK_F12) {
                if (!e.key.repeat) SaveScreenshot();
                break;
            }
            if (k.sym == SDLK_c && (k.mod & KMOD_CTRL)) {
                hostStopRequested = true;
                break;
            }
            KeyStroke key;
            if (KeyForEvent(e.key, key)) TypeKeyStroke(key);
            break;
        }
        case SDL_MOUSEMOTION: MouseToScreen(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                MouseToScreen(e.button.x, e.button.y);
                SetMouseButton(e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        default: break;
    }
}

// Handles the events already queued, without asking the window system for more.
void HandleQueuedEvents() {
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
}

// One look at the window system a displayed frame, then the events it had: the first
// caller in each frame of the wall clock asks, the others find the events handled. A
// look costs a dozen system calls, and the program sees input only at its next poll,
// which an idle program makes once a frame, after its sleep to the retrace.
void PollEvents() {
    const int64_t frame = FrameAt(BackendWallTicks());
    if (frame == desktop.lastInputFrame) return;
    desktop.lastInputFrame = frame;
    SDL_PumpEvents();
    HandleQueuedEvents();
}

// Keys still in the BIOS ring are typed into the terminal the program was started
// from, as DOS would find them at its prompt; where the host forbids it they are dropped.
void HandKeysToTerminal() {
    if (!isatty(STDIN_FILENO)) return;
    for (const auto& k : KeysInRing()) {
        if (k.character == 0) continue;
        std::string bytes = Cp437ToUtf8(std::string(1, static_cast<char>(k.character)));
        for (char b : bytes)
            if (ioctl(STDIN_FILENO, TIOCSTI, &b) != 0) return;
    }
}

}  // namespace

// ----- back end hooks

int64_t BackendWallTicks() {
    uint64_t elapsed = SDL_GetPerformanceCounter() - desktop.counterStart;
    return static_cast<int64_t>(static_cast<double>(elapsed) * kTimerClock / static_cast<double>(SDL_GetPerformanceFrequency()));
}

void BackendRetrace() {
    PollEvents();
    // A host too slow to present every frame presents every other one: a present that
    // would begin a whole frame late is left to a later retrace (the screen stays marked
    // as changed), so the clock keeps up with the wall and no retrace is lost.
    if (BackendWallTicks() >= RetraceStart(machine.lastFrame + 1)) return;
    // Only a changed mode 13h frame buffer can be shown in parts: a palette or mode change
    // (or a window's, which marks the screen changed) shows the whole.
    const bool whole = machine.screenChanged || machine.videoMode != 0x13 || desktop.presentedMode != 0x13;
    if (!ScreenChangedSince(desktop.presented, desktop.presentedMode)) return;
    desktop.changes = whole ? ChangedRects{{}, 0, true}
                            : FindChangedRects(desktop.presented.data(), machine.vram.data(), kScreenWidth, kScreenHeight);
    if (desktop.changes.whole) {
        std::memcpy(desktop.presented.data(), machine.vram.data(), kScreenBytes);
    } else {
        for (int k = 0; k < desktop.changes.count; ++k) {
            const PixelRect& r = desktop.changes.rects[static_cast<size_t>(k)];
            for (int y = r.y; y < r.y + r.h; ++y) {
                const size_t at = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(r.x);
                std::memcpy(desktop.presented.data() + at, machine.vram.data() + at, static_cast<size_t>(r.w));
            }
        }
    }
    desktop.presentedMode = machine.videoMode;
    machine.screenChanged = false;
    ++machine.frames;
    Present();
}

// One sleep until wall time t, rounded up to whole milliseconds: a late wake-up costs
// wall time, never a retrace (WallClockCatchUp). A sleep ends at the next retrace at the
// latest, and every wait that sleeps goes on to its end before the program looks at its
// input again, so events that come during it are taken at the first look after it (the
// retrace's); waking for them would only cost the window system's dozen calls a sleep.
void BackendSleepUntil(int64_t t) {
    const int64_t now = BackendWallTicks();
    if (now >= t || hostStopRequested) return;
    const int64_t ms = ((t - now) * 1000 + kTimerClock - 1) / kTimerClock;
    SDL_Delay(static_cast<Uint32>(std::min<int64_t>(ms, 1000)));
}

int64_t BackendNextInput() { return kNever; }

void BackendTakeInput() { PollEvents(); }

void BackendTimerInterruptsDue() {}

void BackendTextFileClosed(const char*) {}

int main(int, char**) {
    // Ctrl+C or SIGTERM ends the run cleanly from here on, even during the start-up.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The window's own pixels, not a texture behind them: the surface path draws there.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "corvanta: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    desktop.window = SDL_CreateWindow("Corvanta  Issue# 2 '93", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!desktop.window) {
        std::fprintf(stderr, "corvanta: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    desktop.path = ChoosePresentPath();
    if (desktop.path == PresentPath::Renderer) {
        desktop.renderer = SDL_CreateRenderer(desktop.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!desktop.renderer) desktop.path = PresentPath::Surface;
    }
    if (desktop.path == PresentPath::Surface && !SDL_GetWindowSurface(desktop.window)) {
        std::fprintf(stderr, "corvanta: cannot draw in the window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    OpenAudio();

    PowerOn(desktop.audio != 0, true, 400 * 1024);
    if (stopSignalled) hostStopRequested = true;  // a signal during the start-up still stops the run
    machine.wallClock = true;
    desktop.counterStart = SDL_GetPerformanceCounter();
    if (desktop.audio) SDL_PauseAudioDevice(desktop.audio, 0);
    Present();

    int status = 0;
    bool stopped = false;
    try {
        InitialiseProgram();
        Main();
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const HostStop&) {
        stopped = true;
    }
    EnableInterrupts();  // a run may end inside a section that disabled them
    if (desktop.audio) {
        // What the device still holds plays out first, so the exit's fade ends in the
        // silence it reached instead of being cut off a buffer or two before.
        SDL_Delay(static_cast<Uint32>(3 * desktop.bufferFrames * 1000.0 / desktop.synth.rate) + 5);
        SDL_CloseAudioDevice(desktop.audio);
        WriteAudioReport(TicksToSeconds(BackendWallTicks()));
    }
    desktop.audio = 0;
    if (stopped) {
        hostStopRequested = false;
        try {
            AbandonRun();
        } catch (...) {
        }
        status = 0;
    }
    std::fflush(stdout);
    HandKeysToTerminal();
    if (desktop.renderer) SDL_DestroyRenderer(desktop.renderer);
    SDL_DestroyWindow(desktop.window);
    SDL_Quit();
    return status;
}
