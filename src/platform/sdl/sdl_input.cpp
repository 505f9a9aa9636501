// The desktop's input: the window system's events, the keys as the PC's keyboard gives
// them (the characters as the reader's keyboard layout types them, from SDL's text
// events; the keys without one from the key events), the pointer on the picture, the wheel as Up and Down, the window's
// own keys (Alt+Enter, F12, Ctrl+C), and the wait at the closing screen.
#include <SDL.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/wheel_keys.h"

namespace {

struct DesktopInput {
    int64_t lastInputFrame = -1;  // the displayed frame (by the wall clock) of the last look at the window system
    // The key pressed last, for the text event that follows it: a key typed from its key
    // event gives no text (`textTaken`); a character key waits for its text, which with
    // the right Alt held tells Alt+key (its own character) from AltGr's character.
    bool textTaken = false;
    SDL_Keycode characterKey = 0;
    bool rightAlt = false;
    // CORVANTA_KEY_LOG: every keystroke typed into the PC, for the tests.
    bool keyLogOpened = false;
    std::FILE* keyLog = nullptr;
};

DesktopInput input;

// What a key event gives the PC.
enum class KeyEventGives {
    Nothing,    // a key the PC lacks, or one that only modifies
    Keystroke,  // `key`, typed from the key event: a key without a character (Enter, the
                // arrows, F1..F10, the keypad), or a character key with Ctrl or the left Alt
    Text,       // a character: its text event follows, typed as the layout gives it
};

KeyEventGives ForKeyEvent(const SDL_KeyboardEvent& e, KeyStroke& key) {
    const SDL_Keycode sym = e.keysym.sym;
    const Uint16 mod = e.keysym.mod;
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, leftAlt = mod & KMOD_LALT;
    auto named = [&](HostKey k) {
        key = HostKeyStroke(k);
        return KeyEventGives::Keystroke;
    };
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return named(HostKey::Enter);
        case SDLK_ESCAPE:
            return named(HostKey::Escape);
        case SDLK_TAB:
            return named(shift ? HostKey::ShiftTab : HostKey::Tab);
        case SDLK_BACKSPACE:
            return named(HostKey::Backspace);
        case SDLK_UP:
            return named(HostKey::Up);
        case SDLK_DOWN:
            return named(HostKey::Down);
        case SDLK_LEFT:
            return named(HostKey::Left);
        case SDLK_RIGHT:
            return named(HostKey::Right);
        case SDLK_PAGEUP:
            return named(HostKey::PageUp);
        case SDLK_PAGEDOWN:
            return named(HostKey::PageDown);
        case SDLK_HOME:
            return named(HostKey::Home);
        case SDLK_END:
            return named(HostKey::End);
        case SDLK_INSERT:
            return named(HostKey::Insert);
        case SDLK_DELETE:
            return named(HostKey::Delete);
        case SDLK_KP_PLUS:
            return named(HostKey::KeypadPlus);
        case SDLK_KP_MINUS:
            return named(HostKey::KeypadMinus);
        default:
            break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return named(static_cast<HostKey>(static_cast<int>(HostKey::F1) + (sym - SDLK_F1)));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) {
        const char c = sym == SDLK_KP_0 ? '0' : static_cast<char>('1' + (sym - SDLK_KP_1));
        return KeyStrokeForCharacter(c, key) ? KeyEventGives::Keystroke : KeyEventGives::Nothing;
    }
    if ((sym & SDLK_SCANCODE_MASK) || sym < 32 || sym == 127) return KeyEventGives::Nothing;
    // A character key. With Ctrl or the left Alt the PC's keyboard gives a control code
    // or the key's scan code alone, found from the key's own character in the reader's
    // layout (SDL names the key by it); otherwise the text event says what was typed.
    if (ctrl || leftAlt) {
        if (sym > 126) return KeyEventGives::Nothing;
        char c = static_cast<char>(sym);
        if (c >= 'a' && c <= 'z' && shift != static_cast<bool>(mod & KMOD_CAPS)) c = static_cast<char>(c - 32);
        return TypedKeyStroke(c, leftAlt, ctrl && !leftAlt, key) ? KeyEventGives::Keystroke : KeyEventGives::Nothing;
    }
    return KeyEventGives::Text;
}

// Code page 437's byte for one character of UTF-8 text, 0 for one it lacks.
uint8_t Cp437Byte(std::string_view character) {
    static const auto table = [] {
        std::array<std::string, 256> utf8;
        for (int b = 128; b < 256; ++b)
            utf8[static_cast<size_t>(b)] = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
        return utf8;
    }();
    if (character.size() == 1) {
        const auto c = static_cast<uint8_t>(character[0]);
        return c >= 32 && c < 127 ? c : 0;
    }
    for (size_t b = 128; b < 256; ++b)
        if (table[b] == character) return static_cast<uint8_t>(b);
    return 0;
}

void TypeKey(KeyStroke key) {
    if (!input.keyLogOpened) {
        input.keyLogOpened = true;
        if (const char* path = std::getenv("CORVANTA_KEY_LOG")) input.keyLog = std::fopen(path, "ae");
    }
    if (input.keyLog) {
        std::fprintf(input.keyLog, "%02X %02X\n", key.character, key.scan);
        std::fflush(input.keyLog);
    }
    TypeKeyStroke(key);
}

// Typed text: each character as the PC's keyboard gives it, the scan code of its place
// on the PC's own keyboard; a character of code page 437 that keyboard lacks (an umlaut)
// comes with scan code 0, as one typed with Alt and the keypad does.
void TypeText(const char* text) {
    const std::string_view all = text;
    for (size_t i = 0; i < all.size();) {
        size_t length = 1;
        const auto lead = static_cast<uint8_t>(all[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        const std::string_view character = all.substr(i, length);
        i += length;
        const uint8_t c = Cp437Byte(character);
        if (c == 0) continue;
        // With the right Alt held, the key's own character is Alt+key; another is AltGr's.
        const bool alt = input.rightAlt && input.characterKey < 127 &&
                         std::tolower(c) == std::tolower(static_cast<int>(input.characterKey));
        KeyStroke key{c, 0};
        if (c < 128 && !TypedKeyStroke(static_cast<char>(c), alt, false, key)) continue;
        TypeKey(key);
    }
}

void MouseToScreen(int wx, int wy) {
    int sx = 0, sy = 0;
    if (WindowToScreen(wx, wy, sx, sy)) SetMouseScreenPosition(sx, sy);
}

// The wheel's notches as the Up or Down key, whether or not the reader chose the mouse
// at the start-up prompt: a wheel turned over the window is a plain request to move.
void TypeWheel(const SDL_MouseWheelEvent& wheel) {
    const WheelKeys keys = KeysForWheel(wheel.y, wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
    for (int i = 0; i < keys.count; ++i) TypeKey(HostKeyStroke(keys.key));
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
            input.textTaken = true;
            input.characterKey = 0;
            if (WindowKey(e.key)) break;
            if (k.sym == SDLK_c && (k.mod & KMOD_CTRL)) {
                RequestStop();
                break;
            }
            KeyStroke key;
            switch (ForKeyEvent(e.key, key)) {
                case KeyEventGives::Keystroke:
                    TypeKey(key);
                    break;
                case KeyEventGives::Text:
                    input.textTaken = false;
                    input.characterKey = k.sym;
                    input.rightAlt = (k.mod & KMOD_RALT) && !(k.mod & KMOD_MODE);
                    break;
                case KeyEventGives::Nothing:
                    input.textTaken = false;  // what it types, if anything (the keypad's /), is text
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT:
            // The text of a key typed from its key event (the keypad's +) is not typed
            // again; text without a key event before it (an input method's) is.
            if (!input.textTaken) TypeText(e.text.text);
            input.textTaken = false;
            input.characterKey = 0;
            break;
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
void PollEvents(int64_t wallTicks) {
    if (CatchingUp()) return;
    const int64_t frame = FrameAt(wallTicks);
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
    // a second for a stop signal, and at the end of a confirmation in the title (the X
    // server's late answer to SDL's wake-up after the window has gone is dropped:
    // CatchRefusedRequests). A driver that cannot wait is looked at every 20 ms instead.
    while (!StopRequested()) {
        RefreshTitle();
        const int ms = SleepBeforeTitleChange(100);
        if (!WindowSystemWaits()) {
            if (!SDL_PollEvent(&e)) {
                SDL_Delay(static_cast<Uint32>(std::min(ms, 20)));
                continue;
            }
        } else if (!SDL_WaitEventTimeout(&e, ms)) {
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
