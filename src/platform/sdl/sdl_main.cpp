// corvanta: the magazine on a desktop, in an SDL2 window with audio, keyboard and mouse.
// This file joins the desktop's parts (desktop.h) to the virtual PC: the wall clock,
// the sleeps, the retraces, the run, and the window's wait at the screen it ended on.
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corvanta_version.h"
#include "platform/core/backend.h"
#include "platform/issue_source.h"
#include "platform/program.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/menu_folder.h"

namespace {

uint64_t counterStart = 0;  // the performance counter at power-on

// Whether SIGINT, SIGTERM or SIGHUP came: PowerOn clears the stop request, so a signal
// taken during the start-up is asked for again after it.
volatile std::sig_atomic_t stopSignalled = 0;

void OnSignal(int) {
    stopSignalled = 1;
    RequestStop();
}

// Ctrl+C, SIGTERM and SIGHUP (the terminal closed) end the run cleanly, as a closed
// window does. A write to a closed pipe or socket fails instead of ending the program:
// its standard output may be a pipe whose reader has gone, and the X server's socket
// breaks when the server ends (WatchDisplay answers that).
void CatchStopSignals() {
    CatchSignals({SIGINT, SIGTERM, SIGHUP}, OnSignal, true);
    std::signal(SIGPIPE, SIG_IGN);
}

constexpr int kUsageStatus = 64;  // an argument the program does not take: nothing ran
constexpr const char* kUsage = "usage: corvanta [--issue FILE|DIR [--watch]] [--open PAGE] | --version\n";

}  // namespace

// ----- back end hooks

int64_t BackendWallTicks() {
    uint64_t elapsed = SDL_GetPerformanceCounter() - counterStart;
    return static_cast<int64_t>(static_cast<double>(elapsed) * kTimerClock /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
}

void BackendRetrace() {
    PollEvents();
    LookAtWatchedIssue();
    // A host too slow to present every frame presents every other one: a present that
    // would begin a whole frame late is left to a later retrace (the screen stays marked
    // as changed), so the clock keeps up with the wall and no retrace is lost.
    if (BackendWallTicks() >= NextRetrace()) return;
    PresentIfChanged();
}

// The sleeps of the program's waits, longer at a still screen (idle_sleep.cpp).
void BackendSleepUntil(int64_t t) { SleepUntilWall(t); }

int64_t BackendNextInput() { return kNever; }

void BackendTakeInput() {
    PollEvents();
    LookAtWatchedIssue();
}

// The audio thread runs the timer interrupts; while the output rests, this thread does.
void BackendTimerInterruptsDue() { KeepAudioOnTime(); }

// A review saved with E: the reader sees it in the title, with the sound off too.
void BackendTextFileClosed(const char* name) { ConfirmSaved(name); }

void BackendProgramEnded() { FinishAudio(); }

// The window has no screen reader's text; a line for standard error goes there.
// The window has no screen reader's text; the page's link is kept for a preview's restart.
void BackendScreenDescribed(const std::string& link, const std::string&) { NoteScreenLink(link); }
void BackendErrorLine(const std::string& line) { std::fprintf(stderr, "corvanta: %s\n", line.c_str()); }

int main(int argc, char** argv) {
    char* const self = argv[0];
    // --menu, first: started from the application menu (its desktop entry's command), the
    // run goes into the reader's Corvanta folder (menu_folder.h); from a terminal it
    // stays in the current one. The arguments after it are read as without it.
    const bool fromMenu = argc >= 2 && std::strcmp(argv[1], "--menu") == 0;
    if (fromMenu) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    // --issue FILE|DIR, anywhere: the run shows that issue file, or the issue built from
    // that sources folder, in place of the one the program carries. A damaged one is
    // refused before the window opens.
    std::string issuePath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--issue") != 0) continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "corvanta: --issue needs an issue file or a sources folder\n%s", kUsage);
            return kUsageStatus;
        }
        issuePath = argv[i + 1];
        for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        break;
    }
    // --watch, with --issue FILE: the live preview (issue_watch.cpp).
    bool watch = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--watch") != 0) continue;
        if (issuePath.empty()) {
            std::fprintf(stderr, "corvanta: --watch goes with --issue FILE\n%s", kUsage);
            return kUsageStatus;
        }
        watch = true;
        for (int k = i; k + 1 <= argc; ++k) argv[k] = argv[k + 1];
        --argc;
        break;
    }
    if (watch) WatchIssue(issuePath);
    if (!issuePath.empty()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadIssueSource(issuePath, bytes, why) || !OpenIssue(bytes.data(), bytes.size(), why)) {
            std::fprintf(stderr, "corvanta: %s%s\n",
                         why.find(issuePath) == std::string::npos ? (issuePath + ": ").c_str() : "", why.c_str());
            return kIssueStatus;
        }
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvanta %s\n", kCorvantaVersion);
        return 0;
    }
    // --open PAGE: the issue opens at that page (the prompt answered with the mouse).
    std::string commandLine;
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        std::string why;
        if (!PageLinkWellFormed(argv[2], why)) {
            std::fprintf(stderr, "corvanta: --open %s: %s\n%s", argv[2], why.c_str(), kUsage);
            return kUsageStatus;
        }
        commandLine = std::string("/M ") + argv[2];
    } else if (argc == 2 && std::strcmp(argv[1], "--open") == 0) {
        std::fprintf(stderr, "corvanta: --open needs a page\n%s", kUsage);
        return kUsageStatus;
    } else if (argc > 1) {
        const char* unknown = argc > 3 && std::strcmp(argv[1], "--open") == 0 ? argv[3] : argv[1];
        std::fprintf(stderr, "corvanta: unknown argument %s\n%s", unknown, kUsage);
        return kUsageStatus;
    }
    // From here on, before any file is written, a stop signal ends the run cleanly.
    CatchStopSignals();
    if (!OpenVideo()) return kNoDisplayStatus;
    if (fromMenu && !EnterMenuFolder()) {
        CloseVideo();
        return kNoFolderStatus;
    }
    if (const int refused = ClaimDesktopFolder()) {
        CloseVideo();
        return refused;
    }
    const double audioRate = OpenAudio();

    MachineSettings settings;
    settings.soundCard = audioRate > 0.0;
    settings.wallClock = true;
    if (audioRate > 0.0) settings.audioRate = audioRate;
    settings.commandLine = commandLine;
    PowerOn(settings);
    if (stopSignalled || DisplayLost()) RequestStop();
    counterStart = SDL_GetPerformanceCounter();
    StartAudio();
    PresentWhole();

    const RunEnd end = RunProgram();
    const bool lostDuringRun = DisplayLost();
    // A run that ended by itself (the closing text, an error screen) stays in the window
    // to be read; a closed window or a stop signal asked to end now.
    if (end.how != RunEnd::Stopped && !lostDuringRun) HoldClosingScreen();
    HandKeysToTerminal();
    ReleaseRunFolder();  // held until the window has gone
    if (DisplayLost()) {
        // Nothing more is asked of the dead connection. A run stopped by the loss ends
        // with the loss's status; one that had ended by itself keeps its own.
        ReportLostDisplay();
        return end.how == RunEnd::Stopped && lostDuringRun ? kDisplayLostStatus : end.status;
    }
    CloseVideo();
    RestartOnWatchedIssue(self);
    return end.status;
}
