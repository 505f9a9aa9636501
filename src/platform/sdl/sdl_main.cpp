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
#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/issue_source.h"
#include "platform/program.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/menu_folder.h"

namespace {

uint64_t counterStart = 0;  // the performance counter at power-on
// BackendWallTicks' last reading on this thread: the program's looks at the clock come
// thousands of times a frame, and the input's look at the window system needs only the
// frame they fall in, not a reading of its own.
constinit thread_local int64_t lastWallTicks = 0;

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
constexpr const char* kUsage =
    "usage: corvanta [--menu] [--issue FILE|DIR [--watch]] [--open PAGE] [--raw-screenshots]\n"
    "       corvanta --help | --version\n";
constexpr const char* kHelp =
    "\n"
    "The disk magazine in a window with sound. Escape at the main menu ends the run;\n"
    "F12 saves the screen as corvanta-DATE-TIME.png, Alt+Enter is fullscreen.\n"
    "\n"
    "  --open PAGE        open the issue at PAGE: review=NAME (a saved review's name\n"
    "                     without .rev), article=N (1 to 5), rankings or\n"
    "                     rankings-cumulative (=size for the ranking by size), or\n"
    "                     menu=main, groups, notes, adverts or scoring\n"
    "  --issue FILE|DIR   show the issue file FILE (kebpack build writes one), or the\n"
    "                     issue built from the sources in DIR, in place of the issue\n"
    "                     the program carries\n"
    "  --watch            with --issue FILE: the live preview; the run starts again at\n"
    "                     its page each time a new issue file takes FILE's place\n"
    "                     (kebpack watch writes one on every save)\n"
    "  --raw-screenshots  F12 saves the screen's own pixels (320 x 200; the text screen\n"
    "                     640 x 400) instead of the 1280 x 960 picture the window shows\n"
    "  --menu             keep the run's files in ~/Corvanta, whatever the working\n"
    "                     folder (the desktop entry's command)\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Arguments may come in any order. Exit status: 0 a normal end or a closed window;\n"
    "64 a bad argument; 65 an issue that cannot be opened; 69 no display; 73 no folder\n"
    "for the run's files; 75 the display lost; 76 another run holds the folder; else the\n"
    "magazine's own errors, which corvanta(6) lists.\n";

// The command line: options in any order, each of them at most once.
struct Arguments {
    bool menu = false;            // --menu: the run's files go into ~/Corvanta
    bool help = false;            // -h, --help
    bool version = false;         // --version
    bool rawScreenshots = false;  // --raw-screenshots
    bool watch = false;           // --watch: the live preview of the --issue file
    bool openGiven = false;
    std::string open;   // --open PAGE
    std::string issue;  // --issue FILE|DIR
};

// False with `error` naming the argument that is not one the program takes.
bool ReadArguments(int argc, char** argv, Arguments& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool* flag = arg == "--menu"                  ? &a.menu
                     : arg == "--help" || arg == "-h" ? &a.help
                     : arg == "--version"             ? &a.version
                     : arg == "--raw-screenshots"     ? &a.rawScreenshots
                     : arg == "--watch"               ? &a.watch
                                                      : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        if (arg == "--open" || arg == "--issue") {
            const bool open = arg == "--open";
            if (i + 1 >= argc || (!open && argv[i + 1][0] == '\0')) {
                error = open ? "--open needs a page" : "--issue needs an issue file or a sources folder";
                return false;
            }
            if (open ? a.openGiven : !a.issue.empty()) {
                error = arg + " is given twice";
                return false;
            }
            (open ? a.open : a.issue) = argv[++i];
            a.openGiven = a.openGiven || open;
            continue;
        }
        error = "unknown argument " + arg;
        return false;
    }
    return true;
}

}  // namespace

// ----- back end hooks

int64_t BackendWallTicks() {
    uint64_t elapsed = SDL_GetPerformanceCounter() - counterStart;
    lastWallTicks = static_cast<int64_t>(static_cast<double>(elapsed) * kTimerClock /
                                         static_cast<double>(SDL_GetPerformanceFrequency()));
    return lastWallTicks;
}

void BackendRetrace() {
    PollEvents(BackendWallTicks());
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

// Called at every look at the clock (each port the program touches, each wait), just
// after machine time has been set by the wall: that look's reading tells the frame.
void BackendTakeInput() {
    PollEvents(lastWallTicks);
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
    // Started from the application menu (--menu, its desktop entry's command), the run
    // goes into the reader's Corvanta folder (menu_folder.h); from a terminal it stays
    // in the current one. --help and --version answer before anything else is looked
    // at; a bad argument is named and nothing runs.
    Arguments args;
    std::string error;
    if (!ReadArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "corvanta: %s\n%s(corvanta --help tells more)\n", error.c_str(), kUsage);
        return kUsageStatus;
    }
    if (args.help) {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    if (args.version) {
        std::printf("corvanta %s\n", kCorvantaVersion);
        return 0;
    }
    const bool fromMenu = args.menu;
    // --open PAGE: the issue opens at that page (the prompt answered with the mouse).
    std::string commandLine;
    if (args.openGiven) {
        std::string why;
        if (!PageLinkWellFormed(args.open, why)) {
            std::fprintf(stderr, "corvanta: --open %s: %s\n%s", args.open.c_str(), why.c_str(), kUsage);
            return kUsageStatus;
        }
        commandLine = "/M " + args.open;
    }
    if (args.watch && args.issue.empty()) {
        std::fprintf(stderr, "corvanta: --watch goes with --issue FILE\n%s(corvanta --help tells more)\n", kUsage);
        return kUsageStatus;
    }
    SaveRawScreenshots(args.rawScreenshots);
    if (args.watch) WatchIssue(args.issue);
    // --issue FILE|DIR: the run shows that issue file, or the issue built from that
    // sources folder, in place of the one the program carries. A damaged one is refused
    // before the window opens.
    if (!args.issue.empty()) {
        const std::string& issuePath = args.issue;
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadIssueSource(issuePath, bytes, why) || !OpenIssue(bytes.data(), bytes.size(), why)) {
            std::fprintf(stderr, "corvanta: %s%s\n",
                         why.find(issuePath) == std::string::npos ? (issuePath + ": ").c_str() : "", why.c_str());
            return kIssueStatus;
        }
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
