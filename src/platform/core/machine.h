// The virtual PC's state and its device models' internal interface. Private to
// src/platform/core: back ends use platform/core/backend_hooks.h and backend_services.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/pc.h"

// Whether VideoMemory() sets machine.videoMemoryTouched, so that a back end may skip
// comparing a frame nobody could have written.
constexpr bool kVideoMemoryWritesMarked = true;

constexpr int64_t kRetraceTicks = 76;  // the retrace pulse: about two scan lines (64 us)
constexpr int64_t kPortTicks = 1;      // one ISA bus access
constexpr int kIdlePollsPerFrame = 8;  // idle polls in one frame before a poll waits
// Behind the wall clock by more than this (the host stalled: a suspended process, a
// dragged window, a host too slow to keep up), machine time jumps to the wall clock
// and drops the frames between.
constexpr int64_t kMostWallClockLag = kTimerClock / 4;

// The end of a run, carried up to the back end's main.
struct ProgramExit {
    int status;
};
// Raised through an interrupt routine by a runtime error; the runner stops there.
struct InterruptAbort {};
// The host asked the run to stop (window closed, Ctrl+C, SIGTERM) or a limit was hit.
struct HostStop {
    int status;
    std::string reason;
};

// One port access, logged when Machine::logPorts is set (tests).
struct PortAccess {
    int64_t at;
    uint16_t port;
    uint8_t value;
    bool write;
};

// Where the BIOS timer handler and the resident mouse driver live in low memory.
constexpr pc::FarPointer kBiosTimerHandler{0xF000, 0xFEA5};
constexpr pc::FarPointer kMouseDriverEntry{0x0D00, 0x0000};

struct SoundBlasterState {
    bool present = false;
    bool resetHigh = false;
    std::deque<uint8_t> dataOut;  // bytes the DSP has for base+0Ah
    uint8_t pendingCommand = 0;   // a command waiting for its data byte
    bool speakerOn = false;
    bool stuckBusy = false;  // a card that never takes a byte (tests)
    uint8_t dacLevel = 128;
    uint64_t samples = 0;
};

struct Machine {
    // Clock.
    int64_t now = 0;        // machine time in timer ticks
    int64_t lastFrame = 0;  // retrace whose start was handled last
    int idlePolls = 0;      // idle polls within the current frame
    int64_t idlePollFrame = -1;
    bool wallClock = false;  // the desktop: time follows the wall clock (WallClockCatchUp)

    // Memory below 64 KB: vectors, BIOS data area, driver stubs.
    std::array<uint8_t, 0x10000> low{};
    std::vector<void (*)()> routines;  // magazine interrupt routines by address

    // VGA.
    std::array<uint8_t, pc::kScreenBytes> vram{};
    std::array<uint8_t, 768> dac{};
    uint8_t dacWriteIndex = 0, dacReadIndex = 0, dacWriteComponent = 0, dacReadComponent = 0;
    std::array<uint8_t, 16> attributePalette{};
    uint8_t videoMode = 3;
    bool statusPolledOutsideRetrace = false;                      // the last read of 3DAh found no retrace
    std::array<uint16_t, kTextColumns * kTextRows> textBuffer{};  // character | attribute << 8
    int cursorRow = 0, cursorColumn = 0;
    uint8_t textAttribute = 7;
    bool screenChanged = true;  // the DAC, a palette register or the mode was set
    // VideoMemory() handed out the frame buffer since the last present: only then can the
    // frame have changed (with kVideoMemoryWritesMarked; until then every present compares).
    bool videoMemoryTouched = true;
    uint64_t frames = 0;

    // Keyboard.
    uint8_t pendingScan = 0;
    bool hasPendingScan = false;
    std::deque<KeyStroke> hostKeys;  // typed keys waiting for room in the BIOS ring

    // Mouse driver.
    bool mousePresent = true;
    int mouseX = 320, mouseY = 100;
    int mouseMinX = 0, mouseMaxX = 639, mouseMinY = 0, mouseMaxY = 199;
    uint16_t mouseButtons = 0;
    bool pressUnread = false;                  // the left button went down and no read has seen it
    bool releasePending = false;               // it came up again before that read
    int hostPointerX = -1, hostPointerY = -1;  // screen pixel under the host pointer
    bool hostPointerHidden = false;            // a finger that lifted: the program draws no pointer
    int lastReadX = -1, lastReadY = -1;
    uint16_t lastReadButtons = 0xFFFF;
    uint64_t mouseReads = 0;  // function 3 calls since power-on

    // Timer, interrupt controller, speaker.
    uint8_t picMask = 0xB8;
    bool interruptsEnabled = true;
    // A timer request raised while interrupts were held off: the 8259 keeps one such
    // request (however many came) and the CPU takes it at the next sti.
    bool timerRequestPending = false;
    uint32_t pitDivisor[3] = {65536, 65536, 65536};
    uint8_t pitMode[3] = {3, 3, 3};
    uint8_t pitAccess[3] = {3, 3, 3};  // 1 low, 2 high, 3 low then high
    bool pitHighNext[3] = {false, false, false};
    uint16_t pitLatchLow[3] = {0, 0, 0};
    uint8_t port61 = 0;
    int64_t nextTimerInterrupt = kNever;
    std::vector<std::pair<double, uint16_t>> toneLog;  // kept only with keepLogs
    uint16_t tone = 0;                                 // the speaker's tone now (0 hz: silent)
    uint64_t toneChanges = 0;
    bool keepLogs = false;

    SoundBlasterState blaster;

    // The real-time audio output (RenderAudio): touched only by the thread that renders it.
    struct AudioOutput {
        AudioSynth synth;
        double interruptsOwed = 0.0;  // timer interrupts due but not yet run
        std::vector<uint8_t> levels;  // the card's samples for the samples being rendered
        AudioCounts counts;
    } audioOut;

    // DOS.
    struct OpenFile {
        std::FILE* stream = nullptr;
        std::string name;
        std::string temporary;  // a text file: written here, renamed to `name` when closed
    };
    std::vector<OpenFile> files;
    std::vector<std::string> openLog;  // every name opened or created, in order (with keepLogs)
    uint32_t heapBudget = 400 * 1024;
    uint32_t heapUsed = 0;
    pc::ExitHandler exitHandler = nullptr;
    uint16_t runtimeError = 0;
    bool deferredRuntimeError = false;  // raised inside an interrupt, for the foreground
    pc::FarPointer runtimeErrorAddress{};
    std::string runtimeErrorDetail;  // the file operation that failed: "cannot create NAME: why"
    std::string consoleOutput;       // UTF-8, as mirrored to standard output
    bool mirrorToStdout = true;

    // Limits.
    int64_t maxTicks = kNever;

    // Port accesses in order, while logPorts is set.
    bool logPorts = false;
    std::vector<PortAccess> portLog;

    // The host's side: the command line, and the screen as last described (UTF-8).
    std::string commandLine;
    std::string screenLink, screenText;
    pc::ScreenPlace screenPlace;
    bool screenDescribed = false;
    std::string settingsWords;  // pc::DescribeSettings, as last told
    std::string requestedLink;  // pc::RequestedLink: asked for by the host, not yet taken
};

extern Machine machine;
// True on the thread that is running an interrupt routine.
// (constinit: its initial value is a constant, so other files read it directly, without a
// call that would look for a thread's initialisation first.)
extern constinit thread_local bool insideInterrupt;
// A recursive mutex whose thread counts how deep it holds it, so that taking it again
// costs an increment, not a call to the system's mutex: the interrupt routines RenderAudio
// runs take the device lock it already holds for each port they touch, thousands of
// times a second. `kWhich` gives each mutex its own count.
template <int kWhich>
struct CountedMutex {
    std::mutex mutex;
    static thread_local int depth;  // how deep this thread holds it
    void lock() {
        if (depth == 0) mutex.lock();
        ++depth;
    }
    void unlock() {
        if (--depth == 0) mutex.unlock();
    }
};
template <int kWhich>
thread_local int CountedMutex<kWhich>::depth = 0;
// Guards device state shared with the audio thread of a back end.
extern CountedMutex<0> deviceMutex;
// Taken by DisableInterrupts in the foreground and by RenderAudio around the interrupts
// it runs: recursive, so that a back end without threads may render its audio on the
// program's own thread inside an interrupts-off section (its interrupts then wait).
extern CountedMutex<1> interruptMutex;
// Set by RequestStop from any thread (signal, window close): the foreground stops at its
// next platform call.
extern std::atomic<bool> hostStopRequested;

// Ends the run with the runtime error already recorded (exit handler or report).
[[noreturn]] void RaiseRuntimeError();

// Time. Charges `ticks` of work to the clock; waits until machine time `t`, presenting
// retraces, running due timer interrupts and taking host input on the way.
void ChargeTicks(int64_t ticks);
void WaitUntil(int64_t t);
void SyncClock();  // catch up with the wall clock and the host's input
// Removes the temporary files of text files that a killed run left in the current
// directory, those no live writer holds (dos.cpp).
void RemoveStaleTextFileTemporaries();
// The record of a claimed folder (run_folder.cpp): `name` created in it by this run
// (before it is made) or deleted from it. False with errno when the record cannot be
// written; a folder not claimed keeps no record.
bool RecordRunFile(const char* name, bool present);
void CountIdlePoll(bool idle);  // a poll that found nothing new may wait one frame
// Machine time on a wall clock: it moves with the program's own work and its waits (a
// wait sleeps until the wall clock reaches its end), so host work (a present, a late
// wake-up) costs wall time and never a retrace the program would have seen; the
// next wait is shorter by as much. Only a host stall longer than kMostWallClockLag
// carries it to the wall clock at once. Returns where machine time goes.
int64_t WallClockCatchUp(int64_t now, int64_t wall);

// Timer interrupts.
void RunTimerInterrupt();        // one interrupt 08h as the PIC would deliver it
int64_t TimerInterruptPeriod();  // ticks between interrupts

void FeedHostKeys();  // move typed keys into the ring while it has room
const char* Cp437Utf8(uint8_t c);

// The device models behind the bus (bus.cpp), one file each. Called with deviceMutex held.
void SetVgaMode(uint8_t mode);  // vga.cpp
uint8_t InputStatusRead();      // 3DAh; may wait for the next retrace
uint8_t VgaRead(uint16_t port);
void VgaWrite(uint16_t port, uint8_t value);
void VideoInterrupt(pc::Registers& regs);  // bios_video.cpp
uint8_t PicRead(uint16_t port);            // interrupt_controller.cpp
void PicWrite(uint16_t port, uint8_t value);
void PitWrite(uint16_t port, uint8_t value);  // timer.cpp
void RescheduleTimer();                       // the next interrupt 08h, after a change
uint8_t SpeakerGateRead();                    // speaker.cpp
void SpeakerGateWrite(uint8_t value);
void LogSpeaker();
uint8_t BlasterRead(uint16_t port);  // sound_blaster.cpp
void BlasterWrite(uint16_t port, uint8_t value);
// What a mouse driver call was, for CountIdlePoll: a position read that found nothing
// new may wait for the next retrace, once the device lock is released.
enum class MousePoll { None, Changed, Unchanged };
MousePoll MouseInterrupt(pc::Registers& regs);  // mouse_driver.cpp
// The magazine routine stored under that address, or none (machine.cpp).
pc::InterruptRoutine RoutineAt(pc::FarPointer address);
