// The desktop's video: the window, and each present of the virtual PC's screen in it,
// 4:3 and letterboxed with crisp pixels, by the CPU into the window's own pixels or by
// the GPU's textures; Alt+Enter's fullscreen, F12's screenshot and the window's title.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/host_files.h"
#include "platform/program.h"
#include "platform/sdl/crisp_scale.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/frame_changes.h"
#include "platform/sdl/library_chatter.h"
#include "platform/sdl/unused_file.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_title.h"

namespace {

// How a frame reaches the window. Without a GPU the magazine scales its small frame
// itself, straight into the window's own pixels; with one, the renderer's textures do it.
enum class PresentPath { Surface, Renderer };

struct DesktopVideo {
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
    std::vector<uint32_t> frame;  // the screen at its own size in the window's pixel format
    PixelLayout frameLayout;      // the layout `frame` was converted to
    // What the present to come must show anew: the rectangles of the mode 13h frame that
    // changed since the last one, or the whole frame (a palette, mode or window change).
    ChangedRects changes{{}, 0, true};
    SDL_Rect viewport{};
    PresentedScreen presented;
    bool fullscreen = false;
    WindowTitle title;
    std::string titleShown;  // what the window's title says now
    // The title shown is the one `title` gives until `title` changes: no confirmation's
    // end is to come (RefreshTitle, at every wake, then does nothing).
    bool titleSettled = false;
    bool rawScreenshots = false;  // F12 saves the screen's own pixels, not the window's picture
    // CORVANTA_PRESENT_LOG: each present's window pixels and rectangles, for the bench.
    bool presentLogOpened = false;
    std::FILE* presentLog = nullptr;
    int presentsUnflushed = 0;
};

DesktopVideo desktop;

// With CORVANTA_PRESENT_LOG naming a file, each present is a line there: the window
// pixels it handed to the window system and in how many rectangles (the bench's floor
// presents as much). The lines reach the file half a second at a time.
void LogPresent(long pixels, int rects) {
    if (!desktop.presentLogOpened) {
        desktop.presentLogOpened = true;
        if (const char* path = std::getenv("CORVANTA_PRESENT_LOG")) desktop.presentLog = std::fopen(path, "we");
    }
    if (!desktop.presentLog) return;
    char line[48];  // two numbers of at most 20 characters each, a space and a line end
    char* at = std::to_chars(line, line + 20, pixels).ptr;
    *at++ = ' ';
    at = std::to_chars(at, at + 20, rects).ptr;
    *at++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(at - line), desktop.presentLog);
    if (++desktop.presentsUnflushed >= kRetraceHz / 2) {
        std::fflush(desktop.presentLog);
        desktop.presentsUnflushed = 0;
    }
}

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

// The layout of a pixel format with four 8-bit channels; false for another format.
bool LayoutOf(const SDL_PixelFormat* f, PixelLayout& layout) {
    if (f->BytesPerPixel != 4 || f->Rmask != 0xFFu << f->Rshift || f->Gmask != 0xFFu << f->Gshift ||
        f->Bmask != 0xFFu << f->Bshift)
        return false;
    layout = PixelLayout{f->Rshift, f->Gshift, f->Bshift, f->Amask};
    return true;
}

// The screen at its own size (320 x 200 through the DAC, or the text mode at 640 x 400)
// into `frame` in `layout`: only the rectangles in `changes` when it names some and the
// frame before was the same mode in the same layout, else the whole. Leaves `changes`
// saying what was converted.
void ConvertScreen(const PixelLayout& layout, ChangedRects& changes, int& w, int& h) {
    if (!(layout == desktop.frameLayout)) changes.whole = true;
    desktop.frameLayout = layout;
    std::span<const ScreenRect> parts;
    if (!changes.whole) {
        // Written, but as it was (only a mode 13h frame changes in parts).
        if (changes.count == 0 && desktop.frame.size() == pc::kScreenBytes) {
            w = pc::kScreenWidth;
            h = pc::kScreenHeight;
            return;
        }
        parts = std::span<const ScreenRect>(changes.rects.data(), static_cast<size_t>(changes.count));
    }
    if (ScreenPixels(layout, desktop.frame, w, h, parts)) changes.whole = true;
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
    PixelLayout layout = kPixelsArgb;  // else the scratch surface's ARGB8888
    const bool direct = LayoutOf(surface->format, layout);
    if (!direct || !desktop.surfaceCleared) changes.whole = true;
    int w = 0, h = 0;
    ConvertScreen(layout, changes, w, h);
    desktop.viewport = Letterbox(surface->w, surface->h);
    const SDL_Rect& v = desktop.viewport;
    if (v.w <= 0 || v.h <= 0) {
        desktop.surfaceCleared = false;
        return;
    }
    CrispScaler& scaler = desktop.scaler;
    if (scaler.sourceW != w || scaler.sourceH != h || scaler.targetW != v.w || scaler.targetH != v.h)
        changes.whole = true;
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
                const PixelRect t =
                    CrispScaleRect(scaler, desktop.frame.data(), inView, pitch, changes.rects[static_cast<size_t>(k)]);
                if (t.w > 0 && t.h > 0)
                    updated[static_cast<size_t>(count++)] = SDL_Rect{v.x + t.x, v.y + t.y, t.w, t.h};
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
        LogPresent(static_cast<long>(surface->w) * surface->h, 1);
    } else if (changes.whole) {
        SDL_UpdateWindowSurfaceRects(desktop.window, &v, 1);
        LogPresent(static_cast<long>(v.w) * v.h, 1);
    } else if (count > 0) {
        SDL_UpdateWindowSurfaceRects(desktop.window, updated.data(), count);
        long pixels = 0;
        for (int k = 0; k < count; ++k)
            pixels += static_cast<long>(updated[static_cast<size_t>(k)].w) * updated[static_cast<size_t>(k)].h;
        LogPresent(pixels, count);
    }
}

// Renderer path: the frame into a texture at its own size, an integer nearest prescale
// on the GPU, then a smooth scale to the window.
void PresentWithRenderer() {
    int w = 0, h = 0;
    ConvertScreen(kPixelsArgb, desktop.changes, w, h);  // the textures are ARGB8888
    if (!desktop.screen || w != desktop.screenW || h != desktop.screenH) {
        if (desktop.screen) SDL_DestroyTexture(desktop.screen);
        desktop.screen =
            SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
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
        desktop.prescaled =
            SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pw, ph);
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
    LogPresent(static_cast<long>(ww) * wh, 1);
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

// Whether `name` is one of the drivers SDL_VIDEODRIVER asks for (a name or a list of
// them, separated by commas, in any case).
bool VideoDriverAskedFor(const char* name) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    std::string_view rest = asked;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        if (SDL_strcasecmp(item.c_str(), name) == 0) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// SDL falls back to drawing nowhere when it finds no display: its offscreen and dummy
// drivers show nothing to anyone, so they are taken only when asked for by name.
bool UsableVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* unseen : {"offscreen", "dummy"})
        if (SDL_strcasecmp(driver, unseen) == 0 && !VideoDriverAskedFor(unseen)) return false;
    return true;
}

void SetWindowIcon() {
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kWindowIcon.rgba), kWindowIcon.width,
                                           kWindowIcon.height, 32, kWindowIcon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(desktop.window, icon);
    SDL_FreeSurface(icon);
}

// The picture F12 saves: the screen as the window shows it, 4:3 with crisp pixels, at
// four times 320 x 240 (whole pixels across, the rows' seams blended as in the window).
constexpr int kScreenshotWidth = 1280, kScreenshotHeight = 960;

void ScaleToScreenshot(std::vector<uint32_t>& pixels, int& w, int& h) {
    CrispScaler scaler;
    PrepareCrispScale(scaler, w, h, kScreenshotWidth, kScreenshotHeight);
    std::vector<uint32_t> scaled(static_cast<size_t>(kScreenshotWidth) * kScreenshotHeight);
    CrispScale(scaler, pixels.data(), scaled.data(), kScreenshotWidth);
    pixels = std::move(scaled);
    w = kScreenshotWidth;
    h = kScreenshotHeight;
}

// Whether `target` is a name F12 gives (corvanta-DATE-TIME.png, -2.png and on): its
// temporary files' targets.
bool ScreenshotTarget(std::string_view target) {
    return target.size() > 13 && target.substr(0, 9) == "corvanta-" && target.substr(target.size() - 4) == ".png";
}

}  // namespace

bool OpenVideo() {
    // The window's own pixels, not a texture behind them: the surface path draws there.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's class (X11's WM_CLASS, Wayland's app id) is the application's id, the
    // desktop entry's name and its StartupWMClass, so that a desktop groups the window
    // with its launcher and shows the entry's icon and name for it. A class the reader
    // set in the environment stays.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kApplicationId, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kApplicationId, 0);
    CatchRefusedRequests();
    if (WithoutLibraryChatter([] { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }) != 0) {
        std::fprintf(stderr, "corvanta: no display to open the window on: %s\n", SDL_GetError());
        return false;
    }
    if (!UsableVideoDriver()) {
        std::fprintf(stderr, "corvanta: no display to open the window on (check DISPLAY or WAYLAND_DISPLAY)\n");
        SDL_Quit();
        return false;
    }
    desktop.title.name = IssueTitleText();
    desktop.titleShown = TitleText(desktop.title, SDL_GetTicks64());
    desktop.window = SDL_CreateWindow(desktop.titleShown.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                      720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!desktop.window) {
        std::fprintf(stderr, "corvanta: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(desktop.window, kMinimumWindowWidth, kMinimumWindowHeight);
    SetWindowIcon();
    desktop.path = ChoosePresentPath();
    if (desktop.path == PresentPath::Renderer) {
        desktop.renderer =
            SDL_CreateRenderer(desktop.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!desktop.renderer) desktop.path = PresentPath::Surface;
    }
    if (desktop.path == PresentPath::Surface && !SDL_GetWindowSurface(desktop.window)) {
        std::fprintf(stderr, "corvanta: cannot draw in the window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    WatchDisplay(desktop.window);
    return true;
}

void CloseVideo() {
    if (desktop.renderer) SDL_DestroyRenderer(desktop.renderer);
    SDL_DestroyWindow(desktop.window);
    SDL_Quit();
}

void PresentWhole() { Present(); }

void PresentIfChanged() {
    // Only a changed mode 13h frame buffer can be shown in parts: a palette or mode change
    // (or a window's, which marks the screen changed) shows the whole.
    const bool whole = WholeScreenChanged(desktop.presented);
    if (!ScreenChanged(desktop.presented)) return;
    desktop.changes = whole ? ChangedRects{{}, 0, true}
                            : FindChangedRects(desktop.presented.frame.data(), CurrentScreen().frame, pc::kScreenWidth,
                                               pc::kScreenHeight);
    MarkPresented(desktop.presented);
    NoteActivity();
    Present();
}

void RedrawWindow() {
    MarkScreenChanged();
    desktop.surfaceCleared = false;
}

void ToggleFullscreen() {
    desktop.fullscreen = !desktop.fullscreen;
    SDL_SetWindowFullscreen(desktop.window, desktop.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    RedrawWindow();
}

bool WindowToScreen(int wx, int wy, int& sx, int& sy) {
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
    if (ww <= 0 || wh <= 0 || desktop.viewport.w <= 0 || desktop.viewport.h <= 0) return false;
    double px = wx * static_cast<double>(ow) / ww, py = wy * static_cast<double>(oh) / wh;
    sx = std::clamp(static_cast<int>((px - desktop.viewport.x) * pc::kScreenWidth / desktop.viewport.w), 0,
                    pc::kScreenWidth - 1);
    sy = std::clamp(static_cast<int>((py - desktop.viewport.y) * pc::kScreenHeight / desktop.viewport.h), 0,
                    pc::kScreenHeight - 1);
    return true;
}

void SaveRawScreenshots(bool raw) { desktop.rawScreenshots = raw; }

void SaveScreenshot() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ScreenPixels(kPixelsArgb, pixels, w, h);
    if (!desktop.rawScreenshots) ScaleToScreenshot(pixels, w, h);
    char stem[64];
    std::time_t now = std::time(nullptr);
    std::strftime(stem, sizeof stem, "corvanta-%Y%m%d-%H%M%S", std::localtime(&now));
    RemoveStaleTemporaries("", ScreenshotTarget);  // what a killed run left
    // Written whole under a temporary name and then named: a shot cut short (a full disk,
    // a killed run) never stands under a shot's name.
    std::string name, error;
    if (!SaveUnusedFile(
            stem, ".png", [&](std::FILE* out) { return WritePng(out, pixels, kPixelsArgb, w, h); }, name, error)) {
        std::fprintf(stderr, "corvanta: cannot write %s.png: %s\n", stem, error.c_str());
        return;
    }
    SyncFolder("");
    ConfirmSaved(name);
}

void ConfirmSaved(const std::string& name) {
    Confirm(desktop.title, "Saved " + name, SDL_GetTicks64());
    desktop.titleSettled = false;
    RefreshTitle();
}

void ShowClosingTitle() {
    desktop.title.closing = true;
    // A runtime error's screen gives its number and address only: the title says what
    // went wrong, for a reader who has no terminal to read standard error in.
    if (const unsigned code = pc::RuntimeErrorCode())
        desktop.title.error = RuntimeErrorWords(code, RuntimeErrorDetail());
    desktop.titleSettled = false;
    RefreshTitle();
}

int SleepBeforeTitleChange(int mostMs) {
    const uint64_t now = SDL_GetTicks64(), due = TitleChangeDue(desktop.title, now);
    const uint64_t most = static_cast<uint64_t>(std::max(mostMs, 1));
    return static_cast<int>(due == 0 ? most : std::clamp<uint64_t>(due - now, 1, most));
}

void RefreshTitle() {
    if (!desktop.window || desktop.titleSettled) return;
    const uint64_t now = SDL_GetTicks64();
    desktop.titleSettled = TitleChangeDue(desktop.title, now) == 0;
    std::string text = TitleText(desktop.title, now);
    if (text == desktop.titleShown) return;
    desktop.titleShown = std::move(text);
    SDL_SetWindowTitle(desktop.window, desktop.titleShown.c_str());
}
