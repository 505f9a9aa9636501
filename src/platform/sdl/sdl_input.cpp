// The desktop's input: the window system's events, the keys as the PC's keyboard gives
// them, the pointer on the picture, the wheel as Up and Down, the window's own keys
// (Alt+Enter, F12, Ctrl+C), and the wait at the closing screen.
#include <SDL.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/wheel_keys.h"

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
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyStrokeByName("Enter", key);
        case SDLK_ESCAPE:
            return KeyStrokeByName("Escape", key);
        case SDLK_TAB:
            return KeyStrokeByName(shift ? "ShiftTab" : "Tab", key);
        case SDLK_BACKSPACE:
            return KeyStrokeByName("Backspace", key);
        case SDLK_UP:
            return KeyStrokeByName("Up", key);
        case SDLK_DOWN:
            return KeyStrokeByName("Down", key);
        case SDLK_LEFT:
            return KeyStrokeByName("Left", key);
        case SDLK_RIGHT:
            return KeyStrokeByName("Right", key);
        case SDLK_PAGEUP:
            return KeyStrokeByName("PageUp", key);
        case SDLK_PAGEDOWN:
            return KeyStrokeByName("PageDown", key);
        case SDLK_HOME:
            return KeyStrokeByName("Home", key);
        case SDLK_END:
            return KeyStrokeByName("End", key);
        case SDLK_INSERT:
            return KeyStrokeByName("Insert", key);
        case SDLK_DELETE:
            return KeyStrokeByName("Delete", key);
        case SDLK_KP_PLUS:
            return KeyStrokeByName("KeypadPlus", key);
        case SDLK_KP_MINUS:
            return KeyStrokeByName("KeypadMinus", key);
        case SDLK_PLUS:
            return KeyStrokeForCharacter('+', key);
        default:
            break;
    }
    // (The name appended, not "F" + std::to_string: GCC 12 warns of an overlapping copy there.)
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return KeyStrokeByName(std::string("F").append(std::to_string(sym - SDLK_F1 + 1)), key);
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

// The wheel's notches as the Up or Down key, whether or not the reader chose the mouse
// at the start-up prompt: a wheel turned over the window is a plain request to move.
void TypeWheel(const SDL_MouseWheelEvent& wheel) {
    const WheelKeys keys = KeysForWheel(wheel.y, wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
    KeyStroke key;
    if (!keys.name || !KeyStrokeByName(keys.name, key)) return;
    for (int i = 0; i < keys.count; ++i) TypeKeyStroke(key);
}

bool ClosesWindow(const SDL_Event& e) {
    return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

bool RedrawsWindow(const SDL_Event& e) {
    return e.type == SDL_WINDOWEVENT &&
           (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED);
}

// The window's own keys, which never reach the magazine: Alt+Enter and F12. True when
// `e` was one of them.
bool WindowKey(const SDL_KeyboardEvent& e) {
    const auto& k = e.keysym;
    if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
        if (!e.repeat) ToggleFullscreen();
        return true;
    }
    if (k.sym == SDLK_F12) {
        if (!e.repeat) SaveScreenshot();
        return true;
    }
    return false;
}

// A key that is only a modifier (Shift, Ctrl, Alt, the system key, the locks), pressed
// on its own or as the start of a combination such as Alt+Enter.
bool ModifierKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

void HandleEvent(const SDL_Event& e) {
    if (ClosesWindow(e)) {
        RequestStop();
        return;
    }
    if (RedrawsWindow(e)) {
        RedrawWindow();
        return;
    }
    switch (e.type) {
        case SDL_KEYDOWN: {
            const auto& k = e.key.keysym;
            if (WindowKey(e.key)) break;
            if (k.sym == SDLK_c && (k.mod & KMOD_CTRL)) {
                RequestStop();
                break;
            }
            KeyStroke key;
            if (KeyForEvent(e.key, key)) TypeKeyStroke(key);
            break;
        }
        case SDL_MOUSEMOTION:
            MouseToScreen(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            TypeWheel(e.wheel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                MouseToScreen(e.button.x, e.button.y);
                SetMouseButton(e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        default:
            break;
    }
}

// Handles the events already queued, without asking the window system for more.
void HandleQueuedEvents() {
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        NoteActivity();
        HandleEvent(e);
    }
}

}  // namespace

// One look at the window system a displayed frame, then the events it had: the first
// caller in each frame of the wall clock asks, the others find the events handled. A
// look costs a dozen system calls, and the program sees input only at its next poll,
// which an idle program makes once a frame, after its sleep to the retrace. After a long
// sleep at a still screen the events wait until machine time has caught up.
void PollEvents() {
    if (CatchingUp()) return;
    const int64_t frame = FrameAt(BackendWallTicks());
    if (frame == input.lastInputFrame) return;
    input.lastInputFrame = frame;
    SDL_PumpEvents();
    HandleQueuedEvents();
    RefreshTitle();
}

void HoldClosingScreen() {
    RedrawWindow();
    PresentIfChanged();
    // What came before the closing screen showed: a close still closes, but a key or a
    // click was the reader's answer to the run, not to this screen.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (ClosesWindow(e)) return;
    // From here on a key closes the window; the title says so.
    ShowClosingTitle();
    // The wait sleeps until the window system has an event, and looks up every tenth of
    // a second for a stop signal and for the end of a confirmation in the title. SDL's
    // wait is woken early by an event another thread posts, sent to the window over a
    // second connection that can reach the X server after the window is gone (Xlib then
    // ends the program at SDL_Quit); no other thread posts one here: the audio device is
    // closed and its device events are ignored (OpenAudio), and the stop signals are the
    // program's own (CatchStopSignals). A driver that cannot wait is looked at every
    // 20 ms instead.
    while (!StopRequested()) {
        RefreshTitle();
        if (!WindowSystemWaits()) {
            if (!SDL_PollEvent(&e)) {
                SDL_Delay(20);
                continue;
            }
        } else if (!SDL_WaitEventTimeout(&e, 100)) {
            continue;
        }
        if (ClosesWindow(e)) return;
        if (RedrawsWindow(e)) {
            RedrawWindow();
            PresentIfChanged();
            continue;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN) return;
        if (e.type != SDL_KEYDOWN || e.key.repeat || ModifierKey(e.key.keysym.sym)) continue;
        if (!WindowKey(e.key)) return;
        PresentIfChanged();  // after a change to or from fullscreen
    }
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
