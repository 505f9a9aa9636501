// The hooks a back end writes: the ten functions below are all that the virtual PC asks
// of a host. A back end (the desktop window, the headless clock, the browser page, or a
// new one) defines each of them once and calls the services of backend_services.h; it
// includes no other header of src/platform/core (the device models and their state stay
// private to core).
//
// Porting to a new host
//  1. Time. Choose a clock in MachineSettings: virtual (machine time advances only as the
//     program waits; BackendWallTicks is never called, BackendSleepUntil never sleeps), or
//     wall (`wallClock`: machine time follows BackendWallTicks, in ticks of the
//     1,193,180 Hz timer clock, and BackendSleepUntil sleeps until such a time).
//  2. Start. In main: CatchSignals for the host's stop signals, ClaimRunFolder, PowerOn
//     with the settings, then RunProgram; its RunEnd carries the exit status.
//  3. Screen. At each BackendRetrace (70 a second of machine time): if ScreenChanged,
//     convert the screen with ScreenPixels in the host's pixel layout (only the changed
//     parts of a mode 13h frame if the host can present parts), show it at 4:3, and
//     MarkPresented. BackendScreenDescribed hands over the screen's text for readers
//     that cannot see it; a back end without such readers ignores it.
//  4. Input. In BackendTakeInput: map the host's keys to HostKey (HostKeyStroke) and its
//     typed characters with TypedKeyStroke, then TypeKeyStroke; the pointer with
//     SetMouseScreenPosition and SetMouseButton; RequestStop when the reader closes the
//     program. BackendNextInput tells a virtual clock when scripted input falls due.
//  5. Sound. Either call RenderAudio from the host's audio output (it runs the timer
//     interrupts those samples span), or, on a virtual clock, RunTimerInterruptsDue from
//     BackendTimerInterruptsDue. A host without sound sets `soundCard` false.
//  6. Files. The program's files are real files in the current folder; the core opens
//     them. BackendTextFileClosed tells the host a text file is complete (a browser
//     offers it as a download). BackendErrorLine carries a line for standard error.
//  7. The end. BackendProgramEnded: finish the outputs (the last present, the audio
//     drained) before a stopped run is abandoned.
//
// Threads. The program runs on one thread, and every hook is called on it. RenderAudio
// may run on another (an audio callback) and waits there while the program has
// interrupts disabled; RequestStop may be called from any thread or a signal handler.
#pragma once

#include <cstdint>
#include <string>

int64_t BackendWallTicks();                    // wall time in ticks; called only with wallClock
void BackendRetrace();                         // a retrace started: present if changed, poll input
void BackendSleepUntil(int64_t t);             // wallClock back ends: sleep until wall time t
int64_t BackendNextInput();                    // machine time of the next scripted input, or kNever
void BackendTakeInput();                       // apply host input that is due now
void BackendTimerInterruptsDue();              // run the timer interrupts due (virtual clock) or feed the audio output
void BackendTextFileClosed(const char* name);  // a text file the program wrote is complete
void BackendProgramEnded();                    // the program stopped: finish the outputs (before an abandon)
// The program described a screen that differs from the one before (ScreenLink, ScreenText).
void BackendScreenDescribed(const std::string& link, const std::string& text);
void BackendErrorLine(const std::string& line);  // pc::WriteErrorLine, in UTF-8, without its line end
