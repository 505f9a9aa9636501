// A display that goes away while the window is open: the X server ended or its
// connection broke. Xlib's own answer to that fatal I/O error is exit(1), from inside
// whatever call found it, with the audio thread still rendering and the data files left
// behind. The desktop answers it as it answers a closed window instead: the handler only
// asks the run to stop, and an exit handler that returns (libX11 1.7 and later) lets
// Xlib carry on, every later call on the dead connection failing at once. The run then
// ends the ordinary way at its next platform call (the audio device closed first, the
// data files deleted), and main says so in one line and ends with kDisplayLostStatus.
//
// A request the X server refuses (an X protocol error, such as a window that went away
// between a look and a use) is, to Xlib's own handler, a reason to print and exit(1)
// from inside whatever call received the reply: a run ended with status 1 and its data
// files left. The desktop's handler says so in one line on standard error instead, and
// the run goes on; SDL's own handlers for the requests it expects to fail stay its own.
//
// One refusal is expected and harmless: SDL wakes a thread waiting for events by sending
// its window a message over a second connection, one for every event that arrives during
// the wait, the reader's last key or the window's close among them. When the window is
// destroyed straight after, the server may take that message after the window has gone
// and answer BadWindow, which Xlib reads when SDL closes that connection at SDL_Quit,
// after SDL has put back the handler it found at its start. So the handler is put in
// place before SDL starts too (SDL then puts it back at the end), and drops that answer
// without a word.
//
// Xlib is the one SDL loads: before SDL starts it is loaded only when DISPLAY names an X
// display, and later asked for by name without loading it, so a desktop on another video
// driver is left alone, and the program needs no X11 at build time. Without the exit
// handler (an older libX11) Xlib's own handling stays.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/core/backend_services.h"
#include "platform/sdl/desktop.h"

namespace {

// Xlib's handlers, as <X11/Xlib.h> declares them, with the display left opaque.
// XErrorEvent as <X11/Xlib.h> lays it out.
struct XErrorEventLayout {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using ErrorHandler = int (*)(void* display, XErrorEventLayout* event);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler handler);
using IoErrorHandler = int (*)(void* display);
using IoErrorExitHandler = void (*)(void* display, void* data);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);
using SetIoErrorExitHandler = void (*)(void* display, IoErrorExitHandler handler, void* data);

std::atomic<bool> displayLost{false};

int OnIoError(void*) {
    displayLost = true;
    RequestStop();
    return 0;
}

// Returning tells Xlib not to end the process: the run ends at its next platform call.
void CarryOn(void*, void*) {}

std::atomic<bool> refusalSaid{false};

// <X11/X.h>'s error code and <X11/Xproto.h>'s request code.
constexpr unsigned char kBadWindow = 3, kSendEventRequest = 25;

int OnRefusedRequest(void*, XErrorEventLayout* event) {
    if (event->error_code == kBadWindow && event->request_code == kSendEventRequest) return 0;  // a late wake-up
    if (!refusalSaid.exchange(true))
        std::fprintf(stderr, "corvanta: the display refused a request (X error %u, request %u.%u); the run goes on\n",
                     event->error_code, event->request_code, event->minor_code);
    return 0;
}

}  // namespace

void WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    if (setHandler && setExitHandler) {
        setHandler(OnIoError);
        setExitHandler(info.info.x11.display, CarryOn, nullptr);
    }
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")))
        setErrorHandler(OnRefusedRequest);
    dlclose(xlib);  // SDL's own reference keeps the library loaded
}

void CatchRefusedRequests() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return;
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")))
        setErrorHandler(OnRefusedRequest);
    // Kept loaded: the handler lives here until the process ends.
}

bool DisplayLost() { return displayLost.load(); }

void ReportLostDisplay() { std::fprintf(stderr, "corvanta: the connection to the display was lost; the run ended\n"); }
