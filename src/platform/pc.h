// The virtual PC: the one header the magazine includes to reach its hardware and DOS.
//
// The magazine is written against a DOS PC with a VGA card, a keyboard with the BIOS
// ring buffer, an optional mouse driver, the programmable interval timer, the interrupt
// controller, an optional Sound Blaster and the PC speaker. This header gives it exactly
// those, modelled in src/platform/core and driven by a back end (desktop, headless or
// browser, through src/platform/core/backend_hooks.h) chosen at link time. Nothing here exposes
// SDL or the host operating system. Everything is in namespace pc, so that every call
// shows that it goes to the machine.
//
// Failures follow DOS and the runtime library: a failed file call, an exhausted heap or
// an arithmetic error raises a runtime error (RunError), which runs the armed exit
// handler and ends the run. Functions named Try... report the DOS error number instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// ---------------------------------------------------------------------------------
// CPU services: port I/O, software interrupts, interrupt vectors, low memory.

// Register block of a software interrupt call. Only AX, BX, CX and DX are passed.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
inline uint8_t HighByte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint8_t LowByte(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// int 10h (BIOS video: AH=00h mode set; AX=1007h, 1010h, 1015h palette services) and
// int 33h (mouse driver: functions 3, 7, 8). Other numbers and functions do nothing.
void Interrupt(uint8_t number, Registers& regs);

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// cli / sti. While interrupts are disabled the timer interrupt does not run; the
// interrupt runner takes the same lock. Calls do not nest: one Enable undoes any
// number of Disables.
void DisableInterrupts();
void EnableInterrupts();

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
inline bool operator==(FarPointer a, FarPointer b) { return a.segment == b.segment && a.offset == b.offset; }

// An interrupt routine of the magazine (the timer interrupt). RoutineAddress gives the
// far address under which it can be stored in a vector.
//
// The interrupt contract. While vector 08h holds a routine of the magazine and IRQ 0 is
// unmasked (port 21h bit 0 clear), the platform calls it 1,193,180 / divisor times per
// second of audio time (divisor: PIT counter 0), each call producing what the routine
// writes to the card for that instant.
//  - Where it runs. Desktop: on the audio thread, in bursts, inside the audio callback
//    that fills each device buffer (about 50 calls per 10.7 ms buffer at divisor 253).
//    Headless: on the program's own thread, inside its platform calls (waits, polls,
//    port accesses), each call at its exact virtual time. A back end without threads
//    (the browser build) does as headless does: the routine runs inside the
//    program's waits. So no routine may assume it runs on another thread, and none may
//    wait for the foreground.
//  - What platform calls do inside it. Port I/O works as anywhere. Clock calls (Delay,
//    the retrace, the clock's polls) do not advance time or wait: inside the routine the
//    time stands at the instant of the call. The routine must not read keys, write to
//    the console, touch files or the heap, nor call ExitProgram.
//  - Runtime errors. A RunError inside the routine ends that call at once; the timer
//    vector goes back to the BIOS (the music stops) and the foreground takes the error
//    at its next platform call, through the armed exit handler as any runtime error.
//  - What it shares with the foreground. Only values that are std::atomic, each read and
//    written whole (the music's volume and song position), or state the foreground
//    touches only between DisableInterrupts and EnableInterrupts (a lock the interrupt
//    caller also takes). Everything the routine uses must be set up before the vector is
//    stored, and may be torn down only after the vector is restored or the line masked
//    with interrupts disabled around the change.
using InterruptRoutine = void (*)();
FarPointer RoutineAddress(InterruptRoutine routine);
FarPointer GetInterruptVector(uint8_t number);                // DOS int 21h AH=35h
void SetInterruptVector(uint8_t number, FarPointer address);  // DOS int 21h AH=25h

// Conventional memory below 64 KB: the interrupt vector table, the BIOS data area
// (0040:0000, with the keyboard ring at 0040:001E..003D, head 001A, tail 001C) and the
// first bytes of resident drivers. Addresses outside the model read as 0 and ignore writes.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// ---------------------------------------------------------------------------------
// VGA.

// Segment A000h: the 64,000-byte mode 13h frame buffer, pixel (x, y) at y * 320 + x.
// The magazine writes it directly. In text mode it keeps its bytes but is not shown.
uint8_t* VideoMemory();
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

// Ports: 3C8h DAC write index, 3C7h DAC read index, 3C9h DAC data (auto-increment after
// each blue), 3DAh input status 1 (bit 3 vertical retrace, bit 0 display disabled; a
// 70 Hz retrace). The current video mode (03h or 13h) as the BIOS last set it:
uint8_t CurrentVideoMode();

// ---------------------------------------------------------------------------------
// Time.

// Busy wait of that many milliseconds (CRT Delay).
void Delay(uint32_t milliseconds);

// PC speaker (CRT Sound / NoSound): PIT channel 2 and port 61h.
void Tone(uint16_t hz);
void Silence();

// ---------------------------------------------------------------------------------
// Keyboard (DOS / CRT semantics over the BIOS ring).

bool KeyWaiting();  // a keystroke is waiting (or the second code of an extended key)
uint8_t ReadKey();  // waits; 0 then the scan code for an extended key

// ---------------------------------------------------------------------------------
// Console: the 80 x 25 text screen, also mirrored to standard output as UTF-8.

void WriteText(std::string_view cp437);
void EndLine();
void SetTextColour(uint8_t colour);

// ---------------------------------------------------------------------------------
// Heap with a budget.

void* Allocate(uint32_t bytes);  // exhaustion: runtime error kHeapOverflow
void Release(void* block, uint32_t bytes);
uint32_t LargestFreeBlock();

// ---------------------------------------------------------------------------------
// Process: exit handler, exit, runtime errors.

// The runtime error codes: the DOS file errors, then those of the magazine's own checks
// and of the runtime library. A run that ends in one exits with its code.
enum ErrorCode : uint16_t {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kInvalidData = 13,      // a built-in block, an issue file or a page beyond its limits
    kDiskReadError = 100,   // also a short read
    kDiskWriteError = 101,  // also a short write
    kFileNotOpen = 103,
    kDivisionByZero = 200,
    kRangeError = 201,  // a table index out of its range
    kHeapOverflow = 203,
    kFloatingPointOverflow = 205,
};

using ExitHandler = void (*)();
void SetExitHandler(ExitHandler handler);
void ClearExitHandler();

// Ends the run with that exit status. While an exit handler is armed it runs first (it
// may itself end the run with another status). Never returns.
[[noreturn]] void ExitProgram(int code);

// Where a call came from: its source file and line, taken at the call when a CallSite is
// a defaulted argument, so that a runtime error's address names the call that failed.
struct CallSite {
    const char* fileName = "";
    unsigned lineNumber = 0;
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept {
        return CallSite{file, line};
    }
    constexpr const char* file_name() const noexcept { return fileName; }
    constexpr unsigned line() const noexcept { return lineNumber; }
};

// Raises runtime error `code` at the caller's location: the armed exit handler runs;
// without one the platform prints its one-line report and the run ends with `code`.
[[noreturn]] void RunError(uint16_t code, CallSite where = CallSite::current());

// The runtime error raised last (0 = none) and its code location as segment:offset.
uint16_t RuntimeErrorCode();
FarPointer RuntimeErrorAddress();

// ---------------------------------------------------------------------------------
// DOS files in the current directory, with DOS error numbers
// (2 file not found, 3 path not found, 5 access denied, 100 read error, 101 write error).

struct RecordFile {
    int handle = -1;
    uint16_t recordSize = 1;
};

// Fatal forms: any failure raises a runtime error with the DOS error number, at the
// caller's location, so that the error address names the call that failed.
RecordFile OpenRecordFile(const char* name, uint16_t recordSize,
                          CallSite where = CallSite::current());  // existing file, read/write
RecordFile CreateRecordFile(const char* name, uint16_t recordSize,
                            CallSite where = CallSite::current());  // create or truncate
void SeekRecord(RecordFile& file, int32_t record, CallSite where = CallSite::current());
int32_t FileSizeInRecords(RecordFile& file, CallSite where = CallSite::current());
bool AtEndOfFile(RecordFile& file, CallSite where = CallSite::current());
void ReadRecords(RecordFile& file, void* buffer, uint16_t count,
                 CallSite where = CallSite::current());  // short read: error 100
void WriteRecords(RecordFile& file, const void* buffer, uint16_t count,
                  CallSite where = CallSite::current());  // short write: 101
void CloseFile(RecordFile& file, CallSite where = CallSite::current());
void DeleteFile(const char* name, CallSite where = CallSite::current());
uint16_t TryDeleteFile(const char* name);  // the DOS error number, 0 when deleted

// Checked forms: the DOS error number, 0 on success.
uint16_t TryOpenRecordFile(RecordFile& file, const char* name, uint16_t recordSize);
// Why the last file operation that failed did, in words ("no such file", "is a folder",
// "Input/output error"), for a line on standard error.
std::string FileFailureReason();
// Reads up to count records; returns how many whole records were read.
uint16_t TryReadRecords(RecordFile& file, void* buffer, uint16_t count);

struct TextFile {
    int handle = -1;
};
TextFile CreateTextFile(const char* name, CallSite where = CallSite::current());
void WriteTextLine(TextFile& file, std::string_view cp437,
                   CallSite where = CallSite::current());  // the line, then CR LF
void CloseTextFile(TextFile& file, CallSite where = CallSite::current());

// ---------------------------------------------------------------------------------
// The program's command line, standard error, and the screen told in words.

// The command-line tail, as DOS keeps it at offset 80h of the program's segment prefix:
// the words after the program's name (code page 437; empty when there are none).
std::string_view CommandLine();

// A line to the standard error (DOS handle 2), for the reader or the script that started
// the run; on a back end without one (the browser) it is shown beside the screen.
void WriteErrorLine(std::string_view cp437);

// Where the reader stands on a screen described below, so that a reader who cannot see it
// can be told only what changed: on a menu the selected entry among those that can be
// chosen, on a page the screen of it shown.
enum ScreenKind : uint8_t { kPlainScreen, kMenuScreen, kPageScreen };
struct ScreenPlace {
    ScreenKind kind = kPlainScreen;
    int at = 0;              // the selected entry (1..of; 0: none) or the screen shown (1..of)
    int of = 0;              // the entries that can be chosen, or the page's screens
    int firstLine = 0;       // a page: the line of the text its shown screen begins with (1..)
    uint32_t choosable = 0;  // a menu: bit n set when line n of the text (0: the first) can be chosen
    // A screen no link opens (a release list, the options, an advert): the link of the
    // nearest screen on the way to it that has one ("menu=groups"), and the entries chosen
    // from there, each as its place among the entries that can be chosen (1..); `from` is
    // empty where there is none (the prompt, the start-up screen, the closing text).
    std::string from;
    std::array<uint8_t, 6> path{};
    int steps = 0;
    bool operator==(const ScreenPlace&) const = default;
};

// What the screen being shown says, for a reader who cannot see it: `text` in lines
// ending in LF (code page 437, without colour or font codes), and `link`, the command
// line word that opens this screen ("" for one no link opens), and where the reader is
// on it. Nothing of it is drawn; the back end hands it to a screen reader, a report or
// nobody.
void DescribeScreen(std::string_view link, std::string_view text, const ScreenPlace& place = {});

// The reader's settings as command-line words ("/M sound=on volume=255 balls=off
// sort=group"), told when they may have changed, for a host that keeps them for the next
// run (the browser gives them back on the command line). Nothing is drawn.
void DescribeSettings(std::string_view words);

// A page link the host asks the run to move to while it runs (the browser's Back and
// Forward): the screen shown leaves as Escape leaves it, and the menus open the link as
// they open the command line's. RequestedLink is empty while none waits; TakeRequestedLink
// gives it and clears it.
std::string_view RequestedLink();
std::string TakeRequestedLink();

// Whether the host's pointer is a finger that has lifted (a touch screen after a tap):
// the program then draws no pointer until the host pointer moves or touches again, as
// the host shows none. False on a host without touch.
bool PointerHidden();

// ---------------------------------------------------------------------------------
// The issue written out as files of the host (corvanta-headless --export DIR).
//
// The host's text is UTF-8: code page 437 as the console mirror shows it, except that CR
// and LF stay line ends.
std::string Utf8Text(std::string_view cp437);
// What the export hands over lands in the host's export folder under its relative name
// ("reviews/Vault_Ru.html"; folders are made as needed, a name is never written twice).
// Only the headless back end provides these. A failure raises runtime error 101 (write
// error) at the caller; the back end keeps the host's reason for its message.
void ExportFile(std::string_view name, std::string_view bytes, CallSite where = CallSite::current());
// The screen as it is now (mode 13h through the DAC, 320 x 200): the bytes of a PNG file.
std::string ScreenPicture(CallSite where = CallSite::current());
// The audio output from now until EndExportAudio as a 16-bit mono file of the kind its
// name ends in, ".flac" (lossless FLAC) or ".wav"; a second name begun before the end gets
// the same audio.
void BeginExportAudio(std::string_view name, CallSite where = CallSite::current());
void EndExportAudio(CallSite where = CallSite::current());

}  // namespace pc
