// The desktop's input: the window system's events, the keys as the PC's keyboard gives
// them, the pointer on the picture, and the window's own keys (Alt+Enter, F12, Ctrl+C).
#include <SDL.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/sdl/desktop.h"

namespace {

struct DesktopInput {
    int64_t lastInputFrame = -1;  // the displayed frame (by the wall clock) of the last look at the window system
};

DesktopInput input;

// A key of the window as the BIOS would have stored it; false for keys the PC lacks.
bool KeyForEvent(const SDL_KeyboardEvent& e, KeyStroke& key) {
    SDL_Keycode sym = e.keysym.sym;
    Uint16 mod = e.keysym.mod;
    bool shift = mod & KMOD_SHIFT, alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return KeyStrokeByName("Enter", key);
        case SDLK_ESCAPE: return KeyStrokeByName("Escape", key);
        case SDLK_TAB: return KeyStrokeByName(shift ? "ShiftTab" : "Tab", key);
        case SDLK_BACKSPACE: return KeyStrokeByName("Backspace", key);
        case SDLK_UP: return KeyStrokeByName("Up", key);
        case SDLK_DOWN: return KeyStrokeByName("Down", key);
        case SDLK_LEFT: return KeyStrokeByName("Left", key);
        case SDLK_RIGHT: return KeyStrokeByName("Right", key);
        case SDLK_PAGEUP: return KeyStrokeByName("PageUp", key);
        case SDLK_PAGEDOWN: return KeyStrokeByName("PageDown", key);
        case SDLK_HOME: return KeyStrokeByName("Home", key);
        case SDLK_END: return KeyStrokeByName("End", key);
        case SDLK_INSERT: return KeyStrokeByName("Insert", key);
        case SDLK_DELETE: return KeyStrokeByName("Delete", key);
        case SDLK_KP_PLUS: return KeyStrokeByName("KeypadPlus", key);
        case SDLK_KP_MINUS: return KeyStrokeByName("KeypadMinus", key);
        case SDLK_PLUS: return KeyStrokeForCharacter('+', key);
        default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return KeyStrokeByName("F" + std::to_string(sym - SDLK_F1 + 1), key);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) {
        char c = sym == SDLK_KP_0 ? '0' : static_cast<char>('1' + (sym - SDLK_KP_1));
        return KeyStrokeForCharacter(c, key);
    }
    if (sym < 32 || sym > 126) return false;
    // The key's character as typed: SDL names the key by its unshifted character.
    char c = static_cast<char>(sym);
    if (c >= 'a' && c <= 'z') {
        if (shift != static_cast<bool>(mod & KMOD_CAPS)) c = static_cast<char>(c - 32);
    } else if (shift) {
        static const char* plainRow = "1234567890-=[];'`\\,./";
        static const char* shiftRow = "!@#$%^&*()_+{}:\"~|<>?";
        if (const char* p = std::strchr(plainRow, c)) c = shiftRow[p - plainRow];
    }
    return TypedKeyStroke(c, alt, ctrl, key);
}

void MouseToScreen(int wx, int wy) {
    int sx = 0, sy = 0;
    if (WindowToScreen(wx, wy, sx, sy)) SetMouseScreenPosition(sx, sy);
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: RequestStop(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) RequestStop();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) RedrawWindow();
            break;
        case SDL_KEYDOWN: {
            const auto& k = e.key.keysym;
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
                if (!e.key.repeat) ToggleFullscreen();
                break;
            }
            if (k.sym == SDLK_F12) {
                if (!e.key.repeat) SaveScreenshot();
                break;
            }
            if (k.sym == SDLK_c && (k.mod & KMOD_CTRL)) {
                RequestStop();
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

}  // namespace

// One look at the window system a displayed frame, then the events it had: the first
// caller in each frame of the wall clock asks, the others find the events handled. A
// look costs a dozen system calls, and the program sees input only at its next poll,
// which an idle program makes once a frame, after its sleep to the retrace.
void PollEvents() {
    const int64_t frame = FrameAt(BackendWallTicks());
    if (frame == input.lastInputFrame) return;
    input.lastInputFrame = frame;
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
