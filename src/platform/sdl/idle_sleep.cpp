// The desktop's sleeps, and how a still screen sleeps through its retraces.
//
// A wait sleeps until its end, a retrace at the latest, rounded up to whole
// milliseconds; a late wake-up costs wall time, never a retrace (WallClockCatchUp).
//
// Once the screen has stayed still for kStillAfterTicks (no present that showed a change,
// no event from the window system, a silent speaker), a sleep lasts up to
// kIdleSleepTicks instead, and ends as soon as the window system has an event, or when
// the window's title is due to change (a save's confirmation ends), which it then shows.
// The retraces slept through are not lost: machine time goes through them in a quick run
// when the sleep ends (they changed nothing, or the screen would not have been still),
// as many as the program would have seen. The event that ended the sleep is taken only
// once machine time has caught up with the wall clock, so what it starts (a tone, a
// delay, an animation) runs at its own pace from the moment it came.
#include <SDL.h>

#include <algorithm>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/sdl/desktop.h"

namespace {

constexpr int64_t kStillAfterTicks = kTimerClock / 5;  // 200 ms
// Well within the lag that makes machine time jump to the wall (kMostWallClockLag,
// a quarter of a second), so that no retrace is dropped on a loaded machine either.
constexpr int64_t kIdleSleepTicks = kTimerClock / 10;  // 100 ms

struct IdleSleep {
    int64_t lastActivity = 0;     // wall ticks of the last change shown, event or tone
    uint64_t speakerChanges = 0;  // SpeakerChanges() when last looked at
    int64_t catchUpTo = -1;       // after a long sleep: its end, until machine time reaches it
};

IdleSleep idle;

Uint32 Milliseconds(int64_t ticks) {
    return static_cast<Uint32>(std::clamp<int64_t>((ticks * 1000 + kTimerClock - 1) / kTimerClock, 0, 1000));
}

// A tone's length is timed by the program's waits: a sounding or changing speaker keeps
// the sleeps short.
bool SpeakerBusy() {
    const uint64_t changes = SpeakerChanges();
    const bool busy = changes != idle.speakerChanges || SpeakerFrequency() > 0.0;
    idle.speakerChanges = changes;
    return busy;
}

}  // namespace

bool WindowSystemWaits() {
    static const bool waits = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0);
    }();
    return waits;
}

void NoteActivity() { idle.lastActivity = BackendWallTicks(); }

bool CatchingUp() {
    if (idle.catchUpTo < 0) return false;
    if (MachineTime() < idle.catchUpTo) return true;
    idle.catchUpTo = -1;
    return false;
}

void SleepUntilWall(int64_t t) {
    const int64_t now = BackendWallTicks();
    if (now >= t || StopRequested()) return;
    if (SpeakerBusy()) idle.lastActivity = now;
    if (now - idle.lastActivity < kStillAfterTicks) {
        SDL_Delay(Milliseconds(t - now));
        return;
    }
    // Still: sleep long, until the window system has something or the title is due to
    // change by itself (a confirmation's end).
    const int ms = SleepBeforeTitleChange(static_cast<int>(Milliseconds(std::max(t, now + kIdleSleepTicks) - now)));
    if (!WindowSystemWaits()) {
        SDL_Delay(static_cast<Uint32>(ms));
    } else if (SDL_WaitEventTimeout(nullptr, ms) == 1) {
        idle.lastActivity = BackendWallTicks();
    }
    RefreshTitle();
    const int64_t woke = BackendWallTicks();
    if (woke > t) idle.catchUpTo = woke;
}
