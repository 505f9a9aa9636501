// What an idle screen of the magazine cannot cost less than: an SDL program that does
// only what that screen must, for the desktop bench to measure beside the magazine in
// the same run. It opens the same 960 x 720 window on the window's own pixels, and:
//   --audio             opens the audio device as the magazine does (48,000 Hz wanted,
//                       32-bit float, mono, 512 frames a buffer), its callback writing
//                       silence;
//   --frames HZ         wakes HZ times a second, each wake a sleep (SDL_Delay) to the next
//                       frame, a look at the window system, and a present of
//   --present whole     the whole window's pixels, new each frame, or of
//   --present PIXELS:N  N rectangles of PIXELS window pixels in all, moving as the balls
//                       do (the area the magazine presents a frame, as measured);
//   --idle-wakes HZ     sleeps until the window system has an event, HZ times a second
//                       (SDL_WaitEventTimeout), as a still screen does, looking at it on
//                       each wake.
// Usage: screen_floor SECONDS [--audio] [--frames HZ --present whole|PIXELS:N] [--idle-wakes HZ]
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;

void Silence(void*, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<size_t>(bytes)); }

int Usage() {
    std::fputs("usage: screen_floor SECONDS [--audio] [--frames HZ --present whole|PIXELS:N] [--idle-wakes HZ]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const double seconds = std::atof(argv[1]);
    bool audio = false, whole = false;
    double frames = 0, idleWakes = 0;
    long pixels = 0;
    int rects = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--audio") {
            audio = true;
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::atof(argv[++i]);
        } else if (a == "--idle-wakes" && i + 1 < argc) {
            idleWakes = std::atof(argv[++i]);
        } else if (a == "--present" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v == "whole") {
                whole = true;
            } else if (std::sscanf(v.c_str(), "%ld:%d", &pixels, &rects) != 2 || pixels < 0 || rects < 1) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (!(seconds > 0) || (frames > 0) == (idleWakes > 0)) return Usage();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (audio ? SDL_INIT_AUDIO : 0)) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("screen floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                          kWindowHeight, SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) return 1;
    SDL_AudioDeviceID device = 0;
    if (audio) {
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = Silence;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) return 1;
        SDL_PauseAudioDevice(device, 0);
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
    const Uint64 end = start + static_cast<Uint64>(seconds * static_cast<double>(frequency));
    if (idleWakes > 0) {
        const int ms = std::max(1, static_cast<int>(std::lround(1000.0 / idleWakes)));
        SDL_Event e;
        while (SDL_GetPerformanceCounter() < end) {
            SDL_WaitEventTimeout(nullptr, ms);
            while (SDL_PollEvent(&e)) {
            }
        }
    } else {
        // Rectangles of about PIXELS / N pixels each, as square as the area allows.
        const int side = rects > 0 ? std::max(1, static_cast<int>(std::lround(std::sqrt(pixels / rects)))) : 0;
        std::vector<SDL_Rect> areas(static_cast<size_t>(std::max(rects, 1)));
        auto* px = static_cast<uint32_t*>(surface->pixels);
        const int pitch = surface->pitch / 4;
        SDL_Event e;
        for (long k = 1;; ++k) {
            const Uint64 due =
                start + static_cast<Uint64>(static_cast<double>(k) * static_cast<double>(frequency) / frames);
            if (due >= end) break;
            const Uint64 now = SDL_GetPerformanceCounter();
            if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency + 1));
            while (SDL_PollEvent(&e)) {
            }
            const uint32_t colour = static_cast<uint32_t>(k * 0x010305) | 0xFF000000u;
            if (whole) {
                for (int y = 0; y < surface->h; ++y) std::fill_n(px + y * pitch, surface->w, colour);
                SDL_UpdateWindowSurface(window);
                continue;
            }
            for (int r = 0; r < rects; ++r) {
                SDL_Rect& a = areas[static_cast<size_t>(r)];
                a.w = std::min(side, surface->w);
                a.h = std::min(side, surface->h);
                a.x = static_cast<int>((k * 3 + r * 200) % std::max(1, surface->w - a.w));
                a.y = static_cast<int>((k * 2 + r * 150) % std::max(1, surface->h - a.h));
                for (int y = a.y; y < a.y + a.h; ++y) std::fill_n(px + y * pitch + a.x, a.w, colour);
            }
            SDL_UpdateWindowSurfaceRects(window, areas.data(), rects);
        }
    }
    if (device) SDL_CloseAudioDevice(device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
