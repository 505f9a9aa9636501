// The headless back end's controls: a virtual PC on a virtual clock. Used by the
// corvanta-headless program and by the in-process tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"

struct HeadlessOptions {
    bool soundCard = true;
    bool mouse = true;
    uint32_t heapBytes = 400 * 1024;
    double maxSeconds = 3600.0;  // virtual-time limit; past it the run stops and fails
    bool keepLogs = true;        // HeadlessOpenedFiles and HeadlessToneLog (the program turns them off)
    std::string commandLine;     // pc::CommandLine (the program's --open gives "/M PAGE")
};

// Powers the virtual PC on afresh: memory, devices, clock, files table, heap, exit
// handler, console. Files in the current directory are not touched.
void HeadlessReset(const HeadlessOptions& options = {});

// Runs `part` as the program would run: returns the exit status when it ends the run
// (ExitProgram, a runtime error, the time limit), or nullopt when it simply returns.
std::optional<int> HeadlessRun(const std::function<void()>& part);

// Input, applied at the current virtual time.
bool HeadlessKey(std::string_view name);       // a character, or Enter, Escape, Tab, ShiftTab,
                                               // Up, Down, Left, Right, PageUp, PageDown, AltQ,
                                               // AltE, Space, KeypadPlus, KeypadMinus; false if unknown
void HeadlessMouse(int screenX, int screenY);  // the pointer's hot spot on that pixel
void HeadlessButton(bool down);                // left button

// Runs `probe` inside the program's first wait or poll at or after that virtual time
// (seconds since power-on), where it may look at the machine and the magazine's state.
void HeadlessProbe(double seconds, std::function<void()> probe);

// The audio output streamed to a WAV file as the run produces it (an empty path: none),
// through an output file's temporary file. False when that cannot be created;
// HeadlessFinishAudio then reports the failure too.
bool HeadlessStreamAudio(const std::string& path);
// Completes the header and puts the file in place. False, with `error`, when any step
// failed; no partial file is left and an earlier file of that name stays.
bool HeadlessFinishAudio(std::string& error);

// Observations.
double HeadlessSeconds();                       // virtual time since power-on
uint64_t HeadlessFrames();                      // screens presented
uint64_t HeadlessAudioSamples();                // sound-card samples produced
std::vector<std::string> HeadlessTextScreen();  // 25 lines, UTF-8, no trailing blanks
std::string HeadlessConsoleOutput();            // everything mirrored to standard output
// The lines the program wrote to standard error (pc::WriteErrorLine), also printed there.
const std::vector<std::string>& HeadlessErrorLines();
// The screen as the program last described it (pc::DescribeScreen), UTF-8.
std::string HeadlessScreenLink();
std::string HeadlessScreenText();
// Writes an output file whole or not at all (platform/host_files.h): `write` fills a new
// temporary file beside `path` (created exclusively) and must report whether every byte
// reached it; only then is the temporary file renamed to `path`. On any failure the
// temporary file is removed, whatever stood at `path` stays, and `error` says why. A
// `path` that is a character device, a FIFO or the standard output or error is written
// to directly instead.
bool WriteOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error);
// The same in two steps, for an output written as a run goes on: Open makes the
// temporary file (or opens the device); Finish, given whether every write succeeded,
// checks the flush and the close and renames it into place, or removes it.
bool OpenOutputFile(HostOutput& output, const std::string& path, std::string& error);
bool FinishOutputFile(HostOutput& output, bool written, std::string& error);
// The DAC entry as 6-bit values.
void HeadlessDac(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
// Every file name opened or created since power-on, in order.
const std::vector<std::string>& HeadlessOpenedFiles();
// Speaker tones started so far: (virtual seconds, hz), 0 hz = silence.
const std::vector<std::pair<double, uint16_t>>& HeadlessToneLog();
