// The desktop back end's parts, one file each, joined to the virtual PC by sdl_main.cpp:
// the window and its presents (sdl_video.cpp), the audio device (sdl_audio.cpp) and
// the window system's events (sdl_input.cpp). Each part keeps its own state.
#pragma once

#include <cstdint>
#include <string>

// The exit status when there is no display to open the window on (as EX_UNAVAILABLE).
constexpr int kNoDisplayStatus = 69;
constexpr int kMinimumWindowWidth = 320, kMinimumWindowHeight = 240;

// ----- sdl_video.cpp

// The application's id: the desktop entry's name (org.corvanta.Corvanta.desktop) and the
// window's class.
constexpr const char* kApplicationId = "org.corvanta.Corvanta";

// Starts SDL's video and opens the window, with its icon and its least size, and the
// way frames reach it. False, said on standard error, when there is no window to be
// had: no display, or only SDL's offscreen or dummy driver when SDL_VIDEODRIVER does
// not name it.
bool OpenVideo();
void CloseVideo();    // the window closed, SDL shut down
void PresentWhole();  // the screen as it is now, all of it
// At a retrace: the screen when it changed since the last present, as much of it as
// changed.
void PresentIfChanged();
void RedrawWindow();  // the window was resized or uncovered: the next present draws it all
void ToggleFullscreen();
// corvanta-DATE-TIME.png in the current directory, or corvanta-DATE-TIME-2.png and on
// when that name is taken: no file is ever replaced. The picture the window shows, 4:3
// at 1280 x 960, or with SaveRawScreenshots the screen's own pixels (320 x 200, the
// text screen 640 x 400). Written whole under a temporary name, then given its own.
// Confirmed in the title.
void SaveScreenshot();
void SaveRawScreenshots(bool raw);
// "Saved NAME" in the window's title for two seconds.
void ConfirmSaved(const std::string& name);
// The title says that the run has ended and a key closes the window, and after a
// runtime error what went wrong.
void ShowClosingTitle();
// The title as it should be now: a confirmation whose two seconds are over goes.
void RefreshTitle();
// How long a sleep of up to `mostMs` may last before the title changes by itself (a
// confirmation's end): the sleeps wake for it. At least 1.
int SleepBeforeTitleChange(int mostMs);
// The screen pixel under window point (wx, wy), held within the screen. False while the
// window shows no picture.
bool WindowToScreen(int wx, int wy, int& sx, int& sy);

// ----- sdl_audio.cpp

// Opens the audio device, paused. Its sample rate, or 0 without an output (said on
// standard error; the magazine then runs without a sound card).
double OpenAudio();
void StartAudio();
// Called at every look at the clock: after a second of silence the device rests (it is
// closed), and meanwhile the output is rendered here at machine time's pace, the timer
// interrupts running on time, until its first sound opens the device again.
void KeepAudioOnTime();
// Plays out what the device still holds and closes it; with CORVANTA_AUDIO_REPORT set,
// writes the run's audio timing there.
void FinishAudio();

// ----- idle_sleep.cpp

// Sleeps until wall time t (a retrace at the latest). At a screen that has stayed still
// the sleep goes on through the retraces that follow, for up to a tenth of a second,
// and ends at once for an event of the window system; machine time then goes through
// the retraces passed before the program takes that input (CatchingUp).
void SleepUntilWall(int64_t t);
// Something changed: a present showed a change, or the window system had an event.
void NoteActivity();
// After a long sleep, until machine time has gone through the retraces slept through:
// the window system's events wait until then.
bool CatchingUp();
// Whether SDL's wait for an event sleeps until the window system has one: X11 and
// Wayland do; the offscreen and dummy drivers (no input) would look every millisecond.
bool WindowSystemWaits();

// ----- menu_start.cpp

// Started from the application menu: the run's folder is the reader's Corvanta folder,
// made when missing. False, said on standard error and in a message box, when it cannot
// be had.
bool EnterMenuFolder();
// Another run holds the run's folder (ClaimRunFolder).
constexpr int kFolderInUseStatus = 76;
// Claims the run's folder before anything is written in it: 0, or the exit status when
// another run holds it (kFolderInUseStatus) or a data file's name is the reader's
// (kNoFolderStatus), said on standard error and in a message box ("Corvanta is already
// open in /home/reader/Corvanta.").
int ClaimDesktopFolder();

// ----- sdl_input.cpp

// One look at the window system a displayed frame, then the events it had: `wallTicks`,
// a reading of BackendWallTicks just taken, tells the frame.
void PollEvents(int64_t wallTicks);
// After the run: the window goes on showing the screen the run ended on (the closing
// text, or the error screen) until a key, a click, the window's close or a stop
// signal. Keys and clicks from before it began do not count.
void HoldClosingScreen();
// Keys still in the BIOS ring, typed into the terminal the program was started from.
void HandKeysToTerminal();

// ----- display_lost.cpp

// The exit status when the display went away during the run (its X server ended).
constexpr int kDisplayLostStatus = 75;
struct SDL_Window;
// From here on a lost display (a fatal I/O error on the window's X connection) asks the
// run to stop, as a closed window does, instead of letting Xlib end the process.
void WatchDisplay(SDL_Window* window);
// Before SDL starts: an X server's refusal of a request is said in one line, not fatal,
// to the end of the process (SDL puts this handler back when it quits).
void CatchRefusedRequests();
bool DisplayLost();        // the display has gone
void ReportLostDisplay();  // the one line on standard error that says so

// ----- issue_watch.cpp

// corvanta --issue FILE --watch: the run starts again on FILE, at the page it showed,
// each time a new issue file that opens has taken FILE's place.
void WatchIssue(const std::string& path);
void NoteScreenLink(const std::string& link);  // the page now on screen
void LookAtWatchedIssue();                     // at the retraces and polls: at most every 100 ms
// After the run: when it ended for a new issue, the program starts again on it (never
// returns but when that fails). `self` is the program's argv[0].
void RestartOnWatchedIssue(char* self);
