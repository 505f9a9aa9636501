// The virtual PC's own behaviour where a fault would hide: the DAC's auto-increment,
// DOS ReadKey, record-file error numbers and the script parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "input/keyboard.h"
#include "platform/core/backend_services.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "test_support.h"

// Drives the virtual PC through its ports, interrupts, keyboard, files and heap, and checks what a
// DOS program would see. The machine is global state with no handle, so a test that uses it starts
// with HeadlessReset; the keystroke and script parser tests work on their arguments alone and skip
// it. Headless calls play the outside world by pressing keys, moving the mouse and reading back
// the clock, the colours and the captured sound. HeadlessRun runs a callable and returns the
// runtime error that ended it, which lets a test expect a fatal error and carry on.
TEST(VirtualPc, DacWritesAutoIncrementAcrossEntries) {
    HeadlessReset();
    pc::PortOut(0x3C8, 254);
    // Three writes fill one entry as red, green and blue, and the fourth moves on to the next: 1,
    // 2, 3 go to entry 254 and 4, 5, 6 to entry 255, with no second index write.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) pc::PortOut(0x3C9, v);
    uint8_t r, g, b;
    HeadlessDac(254, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{1, 2, 3}));
    HeadlessDac(255, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{4, 5, 6}));
    // Reading has its own index port, 0x3C7; the data port is the same 0x3C9 and steps through the
    // components in the same order.
    pc::PortOut(0x3C7, 255);
    EXPECT_EQ(pc::PortIn(0x3C9), 4);
    EXPECT_EQ(pc::PortIn(0x3C9), 5);
    EXPECT_EQ(pc::PortIn(0x3C9), 6);
}

TEST(VirtualPc, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
    HeadlessReset();
    ASSERT_TRUE(HeadlessKey("Up"));
    ASSERT_TRUE(HeadlessKey("q"));
    EXPECT_TRUE(pc::KeyWaiting());
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_TRUE(pc::KeyWaiting());  // the scan code is still to come
    EXPECT_EQ(pc::ReadKey(), 72);
    EXPECT_EQ(pc::ReadKey(), 'q');
    EXPECT_FALSE(pc::KeyWaiting());
}

// An extended key is 255 plus its scan code, so Up is 255 + 72 = 327 and AltQ is 255 + 16 = 271.
// Letters come back as capitals, which is why "q" and "Q" both give 81.
TEST(VirtualPc, KeysArriveWithThePcsCodes) {
    HeadlessReset();
    struct Case {
        const char* name;
        KeyCode code;
    };
    const Case cases[] = {
        {"Tab", 9},        {"Enter", 13}, {"Escape", 27}, {"q", 81},      {"Q", 81},           {"e", 69},
        {"k", 75},         {"1", '1'},    {"+", '+'},     {"-", '-'},     {"KeypadPlus", '+'}, {"KeypadMinus", '-'},
        {"ShiftTab", 270}, {"AltQ", 271}, {"AltE", 273},  {"Up", 327},    {"PageUp", 328},     {"Down", 335},
        {"PageDown", 336}, {"Left", 330}, {"Right", 332}, {"Space", ' '},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(HeadlessKey(c.name)) << c.name;
        ASSERT_TRUE(pc::KeyWaiting());
        EXPECT_EQ(ReadKeyCode(), c.code) << c.name;
        // Checked after each key, so that a leftover byte is blamed on the key that left it and
        // not on the next one.
        EXPECT_FALSE(pc::KeyWaiting()) << c.name;
    }
    // ConsumeKey takes both codes of an extended key.
    HeadlessKey("Up");
    HeadlessKey("z");
    ConsumeKey();
    // Had only the leading zero been taken, the 72 left behind would be read first, as 'H'.
    EXPECT_EQ(ReadKeyCode(), 'Z');
}

// How the desktop and the browser turn a typed character and its modifiers into the
// keystroke the BIOS stores.
TEST(VirtualPc, TypedCharactersWithModifiersGiveTheBiosKeystroke) {
    struct Case {
        char typed;
        bool alt, ctrl;
        int character, scan;
    };
    // Shift changes the character but not the scan code. Alt gives character 0, so only the scan
    // code tells the key; Ctrl turns a letter into its place in the alphabet (c is 3) and leaves
    // '1' as it is. With both held, Alt wins, as the last case shows.
    const Case cases[] = {
        {'q', false, false, 'q', 0x10}, {'Q', false, false, 'Q', 0x10}, {'!', false, false, '!', 0x02},
        {'e', true, false, 0, 0x12},    {'E', true, false, 0, 0x12},    {'?', true, false, 0, 0x35},
        {'c', false, true, 3, 0x2E},    {'C', false, true, 3, 0x2E},    {'1', false, true, '1', 0x02},
        {' ', false, false, ' ', 0x39}, {'e', true, true, 0, 0x12},
    };
    for (const Case& c : cases) {
        KeyStroke key{};
        ASSERT_TRUE(TypedKeyStroke(c.typed, c.alt, c.ctrl, key)) << c.typed;
        EXPECT_EQ(key.character, c.character) << c.typed << " alt " << c.alt << " ctrl " << c.ctrl;
        EXPECT_EQ(key.scan, c.scan) << c.typed << " alt " << c.alt << " ctrl " << c.ctrl;
    }
    KeyStroke key{};
    // A character that no case maps to a key is refused through the return value, so callers must
    // test it before they use the keystroke.
    EXPECT_FALSE(TypedKeyStroke('\x7F', false, false, key));
    // Keys without a character: their scan codes alone.
    ASSERT_TRUE(KeyStrokeByName("F10", key));
    EXPECT_EQ(key.scan, 0x44);
    ASSERT_TRUE(KeyStrokeByName("Delete", key));
    EXPECT_EQ(key.scan, 0x53);
    EXPECT_EQ(key.character, 0);
}

// The ring has 16 two-byte slots, and one stays empty because equal head and tail mean an empty
// ring. That leaves 15 keys; the other five must follow as reads make room, without loss.
TEST(VirtualPc, TheBiosRingHoldsFifteenKeysAndTheRestWait) {
    HeadlessReset();
    for (int i = 0; i < 20; ++i) HeadlessKey("a");
    // The words at 40:1A and 40:1C are the head and the tail. Nothing has been read, so the head
    // is still at the first slot, 0x1E, and the tail is 30 bytes on, at 0x3C.
    EXPECT_EQ(pc::PeekWord(0x40, 0x1A), 0x1E);
    EXPECT_EQ(pc::PeekWord(0x40, 0x1C), 0x1E + 2 * 15);
    int read = 0;
    // The cap of 30 ends the loop even if KeyWaiting never turns false, so such a fault shows as a
    // wrong count and not as a hang.
    while (pc::KeyWaiting() && read < 30) {
        pc::ReadKey();
        ++read;
    }
    EXPECT_EQ(read, 20);
}

TEST(VirtualPc, RecordFilesReportDosErrorNumbers) {
    TempDirectory dir;
    HeadlessReset();
    pc::RecordFile f;
    EXPECT_EQ(pc::TryOpenRecordFile(f, "missing.dat", 1), 2);
    EXPECT_EQ(pc::TryOpenRecordFile(f, "../up.dat", 1), 3);  // not a name in this directory
    // The Try form returns the error number; the plain form ends the run with it, and
    // RuntimeErrorCode still holds it afterwards.
    EXPECT_EQ(HeadlessRun([] { pc::OpenRecordFile("missing.dat", 1); }), 2);
    EXPECT_EQ(pc::RuntimeErrorCode(), 2);
    EXPECT_EQ(HeadlessRun([] { pc::DeleteFile("missing.dat"); }), 2);

    // A short read is error 100; a read past the end of a record file too.
    EXPECT_EQ(HeadlessRun([] {
                  pc::RecordFile w = pc::CreateRecordFile("rec.dat", 60);
                  uint8_t line[60] = {};
                  pc::WriteRecords(w, line, 1);
                  pc::CloseFile(w);
                  pc::RecordFile r = pc::OpenRecordFile("rec.dat", 60);
                  EXPECT_EQ(pc::FileSizeInRecords(r), 1);
                  // Room for two records, while the file holds one: the read gets 60 of the 120
                  // bytes asked for and must end the run with 100.
                  uint8_t two[120];
                  pc::ReadRecords(r, two, 2);
              }),
              100);
    std::filesystem::create_directory("dir.dat");
    EXPECT_EQ(pc::TryOpenRecordFile(f, "dir.dat", 1), 5);  // not a file: access denied
}

TEST(VirtualPc, AFileErrorsAddressIsTheLineOfTheFailingCall) {
    TempDirectory dir;
    HeadlessReset();
    struct Case {
        std::function<void()> call;
        // The offset part of the error address is the source line of the call, so each row of the
        // table must keep its call and its __LINE__ on the same line.
        int line;
    };
    const Case cases[] = {
        {[] { pc::OpenRecordFile("missing.dat", 1); }, __LINE__},
        {[] { pc::OpenRecordFile("missing.idx", 413); }, __LINE__},
        {[] { pc::DeleteFile("missing.txt"); }, __LINE__},
        {[] { pc::CreateTextFile("bad/name.rev"); }, __LINE__},
    };
    std::set<std::pair<int, int>> addresses;
    for (const Case& c : cases) {
        EXPECT_NE(HeadlessRun(c.call), std::nullopt) << c.line;
        const pc::FarPointer at = pc::RuntimeErrorAddress();
        EXPECT_EQ(at.offset, c.line);
        addresses.insert({at.segment, at.offset});
    }
    // Four calls on four lines must give four different addresses; a repeated one would make the
    // set smaller than the table.
    EXPECT_EQ(addresses.size(), std::size(cases));
}

TEST(VirtualPc, TheHeapKeepsItsBudget) {
    HeadlessOptions o;
    o.heapBytes = 1000;
    HeadlessReset(o);
    void* a = pc::Allocate(600);
    EXPECT_EQ(pc::LargestFreeBlock(), 400u);
    // One byte more than the 400 left ends the run with error 203. The failed request must take
    // nothing, or the release below would not bring the full 1000 back.
    EXPECT_EQ(HeadlessRun([] { pc::Allocate(401); }), 203);
    // The caller passes the size again, and it must match the allocation for the budget to
    // balance.
    pc::Release(a, 600);
    EXPECT_EQ(pc::LargestFreeBlock(), 1000u);
}

TEST(VirtualPc, RetraceWaitsFollowSeventyHertz) {
    HeadlessReset();
    double start = HeadlessSeconds();
    for (int i = 0; i < 70; ++i) {
        // Bit 3 is set during the vertical retrace. This loop waits out a retrace already under
        // way and the next waits for a new one to begin; without it several passes could count the
        // same retrace.
        while (pc::PortIn(0x3DA) & 8) {
        }
        while (!(pc::PortIn(0x3DA) & 8)) {
        }
    }
    EXPECT_NEAR(HeadlessSeconds() - start, 1.0, 0.02);
    start = HeadlessSeconds();
    pc::Delay(500);
    EXPECT_NEAR(HeadlessSeconds() - start, 0.5, 0.001);
}

TEST(VirtualPc, ScriptErrorsNameTheLine) {
    // "wait 1 " is 7 bytes, so 1017 blanks fill the line to exactly 1024. The line ending does not
    // count towards the bound.
    std::string longest = "wait 1 " + std::string(1024 - 7, ' ') + "\r\n";  // 1,024 bytes and CR LF
    std::string tooLong = "wait 1\nwait 1 " + std::string(1025 - 7, ' ') + "\n";
    std::string typeTooLong = "type " + std::string(257, 'a') + "\n";
    std::string scriptTooLong;
    for (int i = 0; i < 30000; ++i) scriptTooLong += "wait 0.25\n";
    const std::string_view kLongestLine = longest, kLineTooLong = tooLong, kTypeTooLong = typeTooLong,
                           kScriptTooLong = scriptTooLong;
    struct Case {
        // A view carries its own length, so a script can hold a zero byte; a plain C string would
        // end there and hide the junk after it. The views above point into the local strings,
        // which must outlive the table.
        std::string_view script;
        const char* error;  // empty: valid
    };
    const Case cases[] = {
        {"# comment\n\nwait 1.5\nkey Enter\ntype n\nclick 10 190\nshot start\n", ""},
        {"wait 1\nkey NoSuchKey\n", "script line 2: unknown key"},
        {"wait soon\n", "script line 1: wait takes a number of seconds"},
        {"mouse 320 10\n", "script line 1: mouse takes a screen position"},
        {"remove ../keb.snd\n", "script line 1: remove takes a file name without a path"},
        {"\n\n\njump\n", "script line 4: unknown command 'jump'"},
        // Numbers are plain decimals; any other byte makes the line bad.
        {"wait 0.25\nwait 0\nwait 12\nmouse 0 0\nmouse 319 199\n", ""},
        {"wait 0x10\n", "script line 1: wait takes a number of seconds"},
        {std::string_view("wait 1\0junk\n", 12), "script line 1: a control byte in the line: \"wait 1\\x00junk\""},
        {std::string_view("shot a\0b\n", 9), "script line 1: a control byte"},
        {"wait 1e2\n", "script line 1: wait takes"},
        {"wait +1\n", "script line 1: wait takes"},
        {"wait -1\n", "script line 1: wait takes"},
        {"wait .5\n", "script line 1: wait takes"},
        {"wait 1.\n", "script line 1: wait takes"},
        {"wait inf\n", "script line 1: wait takes"},
        {"wait nan\n", "script line 1: wait takes"},
        {"mouse 0x10 5\n", "script line 1: mouse takes"},
        {"click 10.0 5\n", "script line 1: click takes"},
        {"mouse 10 5e0\n", "script line 1: mouse takes"},
        // The bounds: a line, a type text, the script; a bad line is quoted by its start.
        {kLongestLine, ""},
        {kLineTooLong, "script line 2: the line is longer than its bound of 1024 bytes: \"wait 1 "},
        {kTypeTooLong,
         "script line 1: type takes a text of at most 256 characters: \"type aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\""},
        {kScriptTooLong, "script line 26215: the script goes past its bound of 262144 bytes: \"wait 0.25\""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptEvent> events;
        std::string error;
        bool ok = ParseScript(std::string(c.script), events, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.script;
        // Searching backwards from position 0 matches only at the start, so the expected text is a
        // prefix of the message. An empty one matches everything, which leaves valid scripts to
        // the check on ok.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(VirtualPc, TheSpeakerSoundsInTheAudioCapture) {
    HeadlessCaptureAudio(true);
    HeadlessReset();
    pc::Delay(100);
    pc::Tone(1000);
    pc::Delay(200);
    pc::Silence();
    pc::Delay(100);
    const auto& wav = HeadlessWav();
    // Switched off before the first ASSERT, which would leave the test on failure and keep the
    // capture on for later tests. The samples stay readable through the reference.
    HeadlessCaptureAudio(false);
    // 100 + 200 + 100 ms at 22050 samples a second is 8820 samples, with the tone from sample 2205
    // to 6615.
    ASSERT_NEAR(static_cast<double>(wav.size()), 0.4 * 22050, 5);
    // Counts sign changes between neighbouring samples. A wave crosses zero twice a cycle, so 1000
    // Hz for 0.2 s gives 200 cycles and 400 crossings.
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (wav[i - 1] < 0) != (wav[i] < 0);
        return n;
    };
    EXPECT_NEAR(crossings(2205, 2205 + 4410), 400, 4);  // 1,000 Hz for 0.2 s
    EXPECT_LE(crossings(0, 2000), 1);                   // silence before
    // Starts 185 samples after the tone ends at 6615, to leave its tail out of the count.
    EXPECT_LE(crossings(6800, wav.size()), 2);          // and after
}

TEST(VirtualPc, TheSoundBlasterAnswersOnlyAt220h) {
    HeadlessReset();
    for (uint16_t base : {0x210, 0x230}) {
        // Writing 1 and then 0 to base + 6 resets the card's DSP. A present one answers with 0xAA
        // at base + 0x0A; an empty port reads as 0xFF.
        pc::PortOut(static_cast<uint16_t>(base + 6), 1);
        pc::PortOut(static_cast<uint16_t>(base + 6), 0);
        EXPECT_EQ(pc::PortIn(static_cast<uint16_t>(base + 0x0A)), 0xFF);
    }
    pc::PortOut(0x226, 1);
    pc::PortOut(0x226, 0);
    // Bit 7 says that a byte is waiting. Reading 0x22A takes the byte, so the bit must be clear
    // afterwards.
    EXPECT_TRUE(pc::PortIn(0x22E) & 0x80);
    EXPECT_EQ(pc::PortIn(0x22A), 0xAA);
    EXPECT_FALSE(pc::PortIn(0x22E) & 0x80);
    // Command 0x10 plays the next byte written as a single sample, so the two writes count as one
    // sample and not two.
    pc::PortOut(0x22C, 0x10);
    pc::PortOut(0x22C, 0x80);
    EXPECT_EQ(HeadlessAudioSamples(), 1u);

    HeadlessOptions none;
    none.soundCard = false;
    HeadlessReset(none);
    pc::PortOut(0x226, 1);
    pc::PortOut(0x226, 0);
    EXPECT_EQ(pc::PortIn(0x22A), 0xFF);
}

namespace {
int timerCalls = 0;
void CountTimer() { ++timerCalls; }
}  // namespace

TEST(VirtualPc, TheTimerInterruptRunsAtTheDivisorsRate) {
    HeadlessReset();
    timerCalls = 0;
    pc::FarPointer saved = pc::GetInterruptVector(0x08);
    // A clear bit in the 8259's mask lets its line through; 0xFC opens the timer and the keyboard.
    pc::PortOut(0x21, 0xFC);
    pc::SetInterruptVector(0x08, pc::RoutineAddress(CountTimer));
    // Selects channel 0 with the divisor sent low byte first, then high. The 1193182 Hz clock
    // divided by 253 gives about 4716 interrupts a second.
    pc::PortOut(0x43, 0x36);
    pc::PortOut(0x40, 253);
    pc::PortOut(0x40, 0);
    pc::Delay(1000);
    EXPECT_NEAR(timerCalls, 4716, 2);
    // Held off while interrupts are disabled: the 8259 keeps one request of the 471 that
    // came and the CPU takes it at the sti; a cli that no request falls into leaves none.
    const int before = timerCalls;
    pc::DisableInterrupts();
    pc::Delay(100);
    EXPECT_EQ(timerCalls, before);
    pc::EnableInterrupts();
    EXPECT_EQ(timerCalls, before + 1);
    pc::DisableInterrupts();
    pc::EnableInterrupts();
    EXPECT_EQ(timerCalls, before + 1);
    pc::PortOut(0x21, 0xFF);  // masked at the controller
    pc::Delay(100);
    EXPECT_EQ(timerCalls, before + 1);
    // The old handler goes back while the timer is still masked, so no tick can reach CountTimer
    // once the mask opens again.
    pc::SetInterruptVector(0x08, saved);
    pc::PortOut(0x21, 0xFC);
    pc::Delay(100);
    EXPECT_EQ(timerCalls, before + 1);
}

namespace {
void FailingTimer() { pc::RunError(200); }
}  // namespace

TEST(VirtualPc, ARuntimeErrorInTheTimerInterruptEndsTheRunInTheForeground) {
    HeadlessReset();
    pc::PortOut(0x21, 0xFC);
    pc::SetInterruptVector(0x08, pc::RoutineAddress(FailingTimer));
    pc::PortOut(0x43, 0x36);
    pc::PortOut(0x40, 253);
    pc::PortOut(0x40, 0);
    // At about 4716 Hz the first tick comes some 0.2 ms into the delay, so the handler fails while
    // Delay is running, and the error must come out of this call.
    EXPECT_EQ(HeadlessRun([] { pc::Delay(10); }), 200);
    EXPECT_EQ(pc::RuntimeErrorCode(), 200);
    // The test never puts the old vector back; the end of the run has to take the failing handler
    // off.
    EXPECT_FALSE(pc::GetInterruptVector(0x08) == pc::RoutineAddress(FailingTimer));
}

TEST(VirtualPc, TheHostPointerKeepsItsPlaceWhenTheRangesChange) {
    HeadlessReset();
    HeadlessMouse(300, 100);  // before the program sets its ranges
    pc::Registers r;
    // Function 7 sets the horizontal range and 8 the vertical one, each with the minimum in CX and
    // the maximum in DX; function 3 reads the position back into them.
    r.ax = 7;
    r.cx = 0;
    r.dx = 1550;
    pc::Interrupt(0x33, r);
    r = pc::Registers{};
    r.ax = 8;
    r.cx = 10;
    r.dx = 189;
    pc::Interrupt(0x33, r);
    r = pc::Registers{};
    r.ax = 3;
    pc::Interrupt(0x33, r);
    // The driver counts five units to a pixel across and reports the corner, five pixels before
    // the hot spot: host column 300 is (300 - 5) * 5 = 1475, and 1475 / 5 + 5 is 300 again. Rows
    // are not scaled.
    EXPECT_EQ(r.cx / 5 + 5, 300);  // the hot spot under the host pointer
    EXPECT_EQ(r.dx + 5, 100);
    HeadlessMouse(319, 199);  // past the ranges: held at their ends
    r = pc::Registers{};
    r.ax = 3;
    pc::Interrupt(0x33, r);
    // Unclamped, the corner would be at (319 - 5) * 5 = 1570 and row 194.
    EXPECT_EQ(r.cx, 1550);
    EXPECT_EQ(r.dx, 189);
}

// A back end tells from the count whether the program follows the pointer: only reads
// (function 3) count, not setting the ranges, and power-on starts it again.
TEST(VirtualPc, MouseReadsCountTheProgramsReadsOnly) {
    HeadlessReset();
    const uint64_t start = MouseReads();
    EXPECT_EQ(start, 0u);
    pc::Registers r;
    r.ax = 7;
    pc::Interrupt(0x33, r);
    r = pc::Registers{};
    r.ax = 8;
    pc::Interrupt(0x33, r);
    EXPECT_EQ(MouseReads(), start);
    for (int i = 0; i < 3; ++i) {
        r = pc::Registers{};
        r.ax = 3;
        pc::Interrupt(0x33, r);
    }
    EXPECT_EQ(MouseReads(), start + 3);
    HeadlessReset();
    EXPECT_EQ(MouseReads(), 0u);
}

// The screen as a back end's pixels: the same colours in any channel order, a part
// converted alone leaving the rest as it was, and the text mode at its own size.
TEST(VirtualPc, ScreenPixelsFollowTheLayoutAndTheParts) {
    HeadlessReset();
    pc::Registers r{};
    r.ax = 0x0013;
    pc::Interrupt(0x10, r);
    pc::PortOut(0x3C8, 7);
    // Six-bit levels widen by repeating their top bits: 32 becomes 32 * 4 + 2 = 130, or 0x82, so
    // that 63 reaches the full 0xFF.
    for (uint8_t v : {63, 32, 1}) pc::PortOut(0x3C9, v);  // 8-bit FF, 82, 04
    uint8_t* vram = pc::VideoMemory();
    vram[5 * pc::kScreenWidth + 10] = 7;

    std::vector<uint32_t> argb, rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(ScreenPixels(kPixelsArgb, argb, w, h));
    EXPECT_EQ(w, pc::kScreenWidth);
    EXPECT_EQ(h, pc::kScreenHeight);
    EXPECT_EQ(argb[5 * pc::kScreenWidth + 10], 0xFFFF8204u);
    EXPECT_TRUE(ScreenPixels(kPixelsRgbaBytes, rgba, w, h));
    // Red comes first in memory here, so in a little-endian word it is the lowest byte and the
    // same colour reads as alpha, blue, green, red.
    EXPECT_EQ(rgba[5 * pc::kScreenWidth + 10], 0xFF0482FFu);
    const std::vector<uint32_t> before = argb;

    vram[5 * pc::kScreenWidth + 11] = 7;     // inside the part
    vram[150 * pc::kScreenWidth + 300] = 7;  // outside it
    // Starts at (8, 4), eight pixels wide and four high, so it holds (11, 5) but not (300, 150).
    const ScreenRect part{8, 4, 8, 4};
    // False means that only the parts were converted. The vector must still hold the earlier full
    // picture, since the pixels outside are left as they were.
    EXPECT_FALSE(ScreenPixels(kPixelsArgb, argb, w, h, std::span(&part, 1)));
    EXPECT_EQ(argb[5 * pc::kScreenWidth + 11], 0xFFFF8204u);
    EXPECT_EQ(argb[150 * pc::kScreenWidth + 300], before[150 * pc::kScreenWidth + 300]);

    r.ax = 0x0003;
    pc::Interrupt(0x10, r);
    EXPECT_TRUE(ScreenPixels(kPixelsArgb, argb, w, h, std::span(&part, 1))) << "the text mode is always whole";
    EXPECT_EQ(w, kTextScreenWidth);
    EXPECT_EQ(h, kTextScreenHeight);
    EXPECT_EQ(argb.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
}
