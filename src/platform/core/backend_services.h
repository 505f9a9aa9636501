// The services of the virtual PC that a back end calls: power and the run, time, the
// screen, sound, input, and what a run leaves. The hooks a back end writes, and how to
// write a new one, are in backend_hooks.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/audio.h"
#include "platform/pc.h"
#include "platform/program.h"

// ---------------------------------------------------------------------------------
// Time: machine time in ticks of the 1,193,180 Hz timer clock.

constexpr int64_t kTimerClock = 1193180;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int kRetraceHz = 70;

inline int64_t MillisecondsToTicks(uint64_t ms) { return static_cast<int64_t>((ms * kTimerClock + 500) / 1000); }
inline double TicksToSeconds(int64_t t) { return static_cast<double>(t) / kTimerClock; }
inline int64_t RetraceStart(int64_t frame) { return frame * kTimerClock / kRetraceHz; }
inline int64_t FrameAt(int64_t t) {
    int64_t k = t * kRetraceHz / kTimerClock;
    while (RetraceStart(k + 1) <= t) ++k;
    while (k > 0 && RetraceStart(k) > t) --k;
    return k;
}

int64_t MachineTime();  // machine time now
int64_t NextRetrace();  // the start of the retrace after the one handled last

// ---------------------------------------------------------------------------------
// Power and the run.

struct MachineSettings {
    bool soundCard = true;  // a Sound Blaster is fitted (the back end plays sound)
    bool mouse = true;      // a mouse driver is loaded
    uint32_t heapBytes = 400 * 1024;
    bool wallClock = false;      // machine time follows BackendWallTicks (else virtual)
    bool mirrorConsole = true;   // console text also goes to standard output
    int64_t maxTicks = kNever;   // past this machine time the run stops with status 124
    double audioRate = 44100.0;  // RenderAudio's output samples a second
    bool keepLogs = false;       // keep OpenedFiles and ToneLog (tests); they grow with the run
    std::string commandLine;     // pc::CommandLine: the words the program is started with
};

// Power-on state of every device, the clock at 0, no files open.
void PowerOn(const MachineSettings& settings);

// How a run, or a part of one, ended.
struct RunEnd {
    enum How { Returned, Exited, Stopped } how = Returned;
    int status = 0;        // Exited: the exit status; Stopped: 0 (the host) or 124 (the time limit)
    std::string reason;    // Stopped: why
    double seconds = 0.0;  // machine time when it ended
};

// What RunProgram runs: the magazine's shell, unless a test names others.
struct ProgramParts {
    void (*initialise)();
    void (*run)();      // ends the run through ExitProgram
    void (*abandon)();  // after a stop: silence, remove the data files
};

// Runs the program on the powered-on machine and ends the run: interrupts enabled
// again, BackendProgramEnded, and after a stop (RequestStop, the time limit) the run
// abandoned; standard output flushed. A program that simply returns ends with status 0.
RunEnd RunProgram(const ProgramParts& program = {InitialiseProgram, Main, AbandonRun});
// Runs `part`, catching how it ends the run (Returned when it simply returns).
RunEnd CatchRunEnd(const std::function<void()>& part);

// The host asks the run to stop (the window closed, Ctrl+C, a signal): the program
// stops at its next platform call outside an interrupts-off section.
void RequestStop();
bool StopRequested();

// A back end's stop signals, set up first thing in its main, before any file is written:
// `handler` for each of `numbers`, each unblocked (one held back by the mask the process
// started with arrives at once). A SIGHUP the process started with ignored, as nohup
// starts it, stays ignored. With `restartCalls` a system call the signal interrupts goes
// on; without it, it fails (a blocking read ends).
void CatchSignals(std::initializer_list<int> numbers, void (*handler)(int), bool restartCalls);

// ---------------------------------------------------------------------------------
// One run per folder: a run holds the lock of its current folder for its whole life
// (kRunFolderLockName, locked with flock, which the kernel lets go of when the process
// dies, so a killed run never keeps the next one out). The lock file's text is the
// record of the data files runs of ours left in the folder: one a run created and no run
// deleted since. A file under a data file's name that the record lacks is the reader's.

constexpr const char* kRunFolderLockName = ".corvanta.lock";

enum class FolderClaim {
    Claimed,      // this run holds the folder
    InUse,        // another live run holds it: nothing was written
    ReadersFile,  // a data file's name is taken by a file of the reader's: it is kept
    Failed,       // the lock file cannot be made or read (said in `message`)
};
// Claims the current folder before anything is written in it: takes the lock, reads the
// record, and checks `dataFiles` (the names the program unpacks at its start) against
// it (a folder that cannot be written in is Claimed without a lock: the run's file
// errors say the rest). Anything but Claimed comes with one line in `message` ("Corvanta is already open
// in /home/reader/Corvanta"), and the folder is left as it was. The claim lasts until
// ReleaseRunFolder; RunProgram then removes only what dead runs left.
FolderClaim ClaimRunFolder(std::span<const char* const> dataFiles, std::string& message);
// The run's end: the lock let go, and its file removed when the record is empty (no data
// file of ours is left in the folder, as after a clean end).
void ReleaseRunFolder();
// Whether this process holds its folder (the DOS then keeps the record).
bool RunFolderClaimed();

// ---------------------------------------------------------------------------------
// The screen.

// The 6-bit DAC level as an 8-bit one.
inline uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// The text mode: 80 x 25 cells of the built-in 8 x 16 font, 640 x 400 pixels.
constexpr int kTextColumns = 80, kTextRows = 25, kTextCellWidth = 8, kTextCellHeight = 16;
constexpr int kTextScreenWidth = kTextColumns * kTextCellWidth, kTextScreenHeight = kTextRows * kTextCellHeight;

struct ScreenView {
    uint8_t mode;          // 13h: `frame` through the palette; 03h: the text mode (RenderScreen)
    const uint8_t* frame;  // kScreenBytes, pixel (x, y) at y * 320 + x
    const uint8_t* dac;    // 256 entries of red, green, blue, 6 bits each
};
ScreenView CurrentScreen();
void ReadPalette(std::array<Rgb, 256>& palette);  // the DAC in 8-bit levels

// Where a 32-bit pixel of the host keeps red, green and blue (each channel's shift), and
// the bits every pixel has set (an opaque alpha, or none).
struct PixelLayout {
    int red = 16, green = 8, blue = 0;
    uint32_t opaque = 0xFF000000u;
};
constexpr PixelLayout kPixelsArgb{16, 8, 0, 0xFF000000u};       // 0xAARRGGBB (SDL's ARGB8888)
constexpr PixelLayout kPixelsRgbaBytes{0, 8, 16, 0xFF000000u};  // red, green, blue, alpha in memory (little-endian)
inline uint32_t PackPixel(const PixelLayout& layout, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << layout.red | static_cast<uint32_t>(g) << layout.green |
           static_cast<uint32_t>(b) << layout.blue | layout.opaque;
}
inline Rgb UnpackPixel(const PixelLayout& layout, uint32_t pixel) {
    return Rgb{static_cast<uint8_t>(pixel >> layout.red), static_cast<uint8_t>(pixel >> layout.green),
               static_cast<uint8_t>(pixel >> layout.blue)};
}
inline bool operator==(const PixelLayout& a, const PixelLayout& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.opaque == b.opaque;
}

// A rectangle of screen pixels.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The screen at its own size as 32-bit pixels in `layout`, rows packed: mode 13h at
// 320 x 200 through the DAC, the text mode at 640 x 400 with the built-in font; its size
// in `width` and `height`. With `parts`, and a mode 13h screen, and `pixels` already
// holding a 320 x 200 screen in the same layout (the caller knows it does), only those
// rectangles are converted; otherwise the whole screen. Returns whether it converted the
// whole screen.
bool ScreenPixels(const PixelLayout& layout, std::vector<uint32_t>& pixels, int& width, int& height,
                  std::span<const ScreenRect> parts = {});
// Pixels in `layout` as an 8-bit RGB PNG, `width` x `height`, rows packed.
bool WritePng(std::FILE* out, const std::vector<uint32_t>& pixels, const PixelLayout& layout, int width,
              int height);  // the caller closes `out`
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, const PixelLayout& layout, int width,
              int height);

// What a back end presented last, for knowing when to present again.
struct PresentedScreen {
    std::array<uint8_t, pc::kScreenBytes> frame{};
    uint8_t mode = 0xFF;  // none yet
};
// Whether the screen may differ from `presented`: the DAC, the mode or the frame
// buffer were written since. The caller presents when it says so, then MarkPresented.
bool ScreenChanged(const PresentedScreen& presented);
// Whether a present must show the whole screen: a palette or mode change, or a side
// not in mode 13h (only a mode 13h frame can change in parts).
bool WholeScreenChanged(const PresentedScreen& presented);
// The screen as it is now becomes the presented one; counts one frame presented.
void MarkPresented(PresentedScreen& presented);
// The next present shows the whole screen (the window was resized or uncovered).
void MarkScreenChanged();

// ---------------------------------------------------------------------------------
// Sound.

// `count` output samples in -1..1 at the settings' audioRate, mono: the timer interrupts
// those samples span run here, each card sample held until the next, with the PC
// speaker's tone. On an audio thread it waits while the program has interrupts
// disabled; on the program's own thread inside such a section it runs no interrupts
// (a back end there waits for the section's end instead, as the browser's does). A
// runtime error in the routine stops the music (the timer goes back to the BIOS).
void RenderAudio(float* samples, int count);
struct AudioCounts {
    uint64_t interrupts = 0;             // timer interrupts RenderAudio ran
    uint64_t samplesWithInterrupts = 0;  // output samples rendered while they ran
};
AudioCounts RenderedAudio();

// Virtual clock: runs each timer interrupt due by machine time now at its own instant,
// calling `before(at)` first (the audio output up to that instant).
void RunTimerInterruptsDue(void (*before)(int64_t at));
// One sample of the analogue output as it stands (the card's DAC level, the speaker).
float AnalogueSample(AudioSynth& synth);

bool TimerInterruptInstalled();  // vector 08h holds a routine and IRQ 0 is open
bool InterruptsEnabled();
double SpeakerFrequency();  // the speaker's square wave now: 0 when off

// ---------------------------------------------------------------------------------
// Input.

struct KeyStroke {
    uint8_t character;
    uint8_t scan;
};
// The key, as the BIOS keyboard interrupt would store it, joins the queue for the ring.
void TypeKeyStroke(KeyStroke key);
// The PC's keys that have no character of their own (and those whose character a host
// reports apart), as a back end hands them over: each back end maps its host's key codes
// to these, and the core alone knows their BIOS codes.
enum class HostKey : uint8_t {
    Enter,
    Escape,
    Tab,
    ShiftTab,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    KeypadPlus,
    KeypadMinus,
    Space,
    AltQ,
    AltE,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
};
constexpr int kHostKeyCount = static_cast<int>(HostKey::F10) + 1;
static_assert(static_cast<int>(HostKey::F10) - static_cast<int>(HostKey::F1) == 9, "F1..F10 follow each other");
KeyStroke HostKeyStroke(HostKey key);  // as the BIOS stores it
// A key by name, as scripts and tests write keys: a character, or a HostKey's name
// (Enter, Escape, Tab, ShiftTab, Backspace, Up, Down, Left, Right, PageUp, PageDown, Home,
// End, Insert, Delete, KeypadPlus, KeypadMinus, Space, AltQ, AltE, F1..F10). False for a
// name the PC lacks.
bool KeyStrokeByName(std::string_view name, KeyStroke& key);
bool KeyStrokeForCharacter(char c, KeyStroke& key);
// A character key as typed (`typed` already shifted): with Alt its scan code alone,
// with Ctrl a letter's control code. False for a character the PC's keyboard lacks.
bool TypedKeyStroke(char typed, bool alt, bool ctrl, KeyStroke& key);
// The host pointer's hot spot on screen pixel (x, y); the left button.
void SetMouseScreenPosition(int x, int y);
void SetMouseButton(bool down);
// The program's reads of the mouse (interrupt 33h function 3) since power-on: a back end
// that sees them grow knows the program is following the pointer.
uint64_t MouseReads();

// ---------------------------------------------------------------------------------
// What a run leaves, for reports and tests.

std::vector<KeyStroke> KeysInRing();         // keystrokes waiting in the BIOS ring
std::vector<std::string> TextScreenLines();  // UTF-8, trailing blanks removed
std::string Cp437ToUtf8(std::string_view cp437);
uint64_t FramesPresented();
uint64_t CardSamples();              // sound-card samples produced
void MirrorConsole(bool on);         // console text to standard output too
const std::string& ConsoleOutput();  // UTF-8, as mirrored
// With the settings' keepLogs (empty otherwise): every name opened or created, in order;
// the speaker's changes as (seconds, hz).
const std::vector<std::string>& OpenedFiles();
const std::vector<std::pair<double, uint16_t>>& ToneLog();
uint64_t SpeakerChanges();  // the speaker's changes since power-on, always counted
// The screen as the program last described it (pc::DescribeScreen), in UTF-8: its link
// and its text; both empty before the first description.
const std::string& ScreenLink();
const std::string& ScreenText();
const pc::ScreenPlace& ScreenPlaceNow();  // where the reader is on it (pc::ScreenPlace)
// The settings as the program last told them (pc::DescribeSettings); empty before.
const std::string& SettingsWords();
// Asks the running program to move to a page link (pc::RequestedLink), in place of any
// asked for before and not yet taken.
void RequestLink(std::string_view link);
// The host's pointer is a finger that has lifted (true) or it moved or touched (false):
// pc::PointerHidden.
void SetPointerHidden(bool hidden);
// The file operation behind the runtime error, when one failed ("cannot create
// kebissue.idx: is a folder"), else empty. With the console mirrored, a runtime error is
// also one line on standard error (BackendErrorLine), "runtime error 5 at FF57:001E: ...".
const std::string& RuntimeErrorDetail();
