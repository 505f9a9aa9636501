// Port I/O and the BIOS and driver interrupts of the virtual PC: VGA, the interrupt
// controller, the timer, the speaker gate, the Sound Blaster DSP and the mouse driver.
#include <algorithm>
#include <cstring>

#include "platform/core/machine.h"

// Keeps the virtual PC's state in one shared object and answers port accesses and software
// interrupts from it. A call first settles machine time, then normally takes deviceMutex and goes
// to the helper for the device addressed. Writes to the timer, the interrupt mask or vector 08h
// all end in RescheduleTimer, which sets the deadline the clock watches; RunTimerInterrupt then
// calls the routine behind the vector. PowerOn replaces the whole state, so whatever was set
// before it is lost.
Machine machine;
// While this is set the clock functions return at once, so an interrupt routine's port accesses
// cost no time and cannot start another timer interrupt. It is per thread, so a routine on one
// thread does not stop the clock for others.
thread_local bool insideInterrupt = false;
// Recursive because locked code locks again: PowerOn holds it while calling SetInterruptVector,
// which takes it too.
std::recursive_mutex deviceMutex;
std::mutex interruptMutex;
std::atomic<bool> hostStopRequested{false};

namespace {

constexpr uint16_t kBlasterBase = 0x220;
// Where the resident mouse driver's entry point lives in the low-memory model.
constexpr FarPointer kMouseDriverEntry{0x0D00, 0x0000};
// Lies outside kRoutineSegment, so RoutineAt finds no routine for it and no timer interrupt is
// scheduled while it is installed.
constexpr FarPointer kBiosTimerHandler{0xF000, 0xFEA5};
constexpr uint16_t kRoutineSegment = 0x1000;

// The BIOS default colours of mode 13h: 16 CGA colours, 16 greys, 216 hues in three
// intensities and three saturations, and 8 blacks.
void LoadMode13Colours() {
    static const uint8_t cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    auto& dac = machine.dac;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) dac[i * 3 + c] = cga[i][c];
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = greys[i];
    // Each block of 24 walks the colour circle: blue, magenta, red, yellow, green, cyan.
    const uint8_t levels[3][2] = {{63, 0}, {63, 31}, {63, 45}};  // full, low and lowest saturation
    const int intensity[3] = {63, 28, 16};
    int entry = 32;
    for (int in = 0; in < 3; ++in) {
        for (int sat = 0; sat < 3; ++sat) {
            // Scales the full-intensity levels down. Middle intensity at the second saturation
            // gives hi = 63 * 28 / 63 = 28 and lo = 31 * 28 / 63 = 13.
            int hi = levels[sat][0] * intensity[in] / 63, lo = levels[sat][1] * intensity[in] / 63;
            for (int h = 0; h < 24; ++h) {
                int phase = h / 4, step = h % 4;
                // With hi 63 and lo 0, up runs 0, 15, 31, 47 and down runs 63, 48, 32, 16. The end
                // value is left to the first step of the next phase, so no hue appears twice.
                int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
                int r, g, b;
                // Each phase moves one channel and holds the other two, so neighbouring phases
                // join without a jump.
                switch (phase) {
                    case 0: r = up; g = lo; b = hi; break;
                    case 1: r = hi; g = lo; b = down; break;
                    case 2: r = hi; g = up; b = lo; break;
                    case 3: r = down; g = hi; b = lo; break;
                    case 4: r = lo; g = hi; b = up; break;
                    default: r = lo; g = down; b = hi; break;
                }
                dac[entry * 3] = static_cast<uint8_t>(r);
                dac[entry * 3 + 1] = static_cast<uint8_t>(g);
                dac[entry * 3 + 2] = static_cast<uint8_t>(b);
                ++entry;
            }
        }
    }
    // The loops above fill 3 * 3 * 24 = 216 entries from 32 on, so this starts at 248.
    for (; entry < 256; ++entry) dac[entry * 3] = dac[entry * 3 + 1] = dac[entry * 3 + 2] = 0;
}

// The text mode's colours: the 64 EGA colours in DAC 0..63 and the standard attribute
// palette registers.
void LoadTextColours() {
    auto& dac = machine.dac;
    // Clears entries 64 and up as well, which the loop below does not reach.
    dac.fill(0);
    for (int i = 0; i < 64; ++i) {
        // EGA rgbRGB: bit 2/5 red, 1/4 green, 0/3 blue; high bits give 2/3, low bits 1/3.
        int r = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
        int g = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
        int b = (i & 1) * 42 + ((i >> 3) & 1) * 21;
        dac[i * 3] = static_cast<uint8_t>(r);
        dac[i * 3 + 1] = static_cast<uint8_t>(g);
        dac[i * 3 + 2] = static_cast<uint8_t>(b);
    }
    // Attribute 6 goes to entry 20 (binary 010100): red 42, green 21, blue 0, which is brown
    // rather than dark yellow. Attributes 8..15 go to 56..63, where the three low-intensity bits
    // are all set and add 21 to each channel.
    static const uint8_t registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::copy(std::begin(registers), std::end(registers), machine.attributePalette.begin());
}

// Any mode but 13h ends up as mode 3. Video memory is cleared only on entering 13h, the text
// buffer and cursor only on entering text mode.
void SetMode(uint8_t mode) {
    machine.videoMode = mode;
    if (mode == 0x13) {
        machine.vram.fill(0);
        LoadMode13Colours();
    } else {
        machine.videoMode = 3;
        // A space (20h) in attribute 07h, light grey on black.
        machine.textBuffer.fill(0x0720);
        machine.cursorRow = machine.cursorColumn = 0;
        LoadTextColours();
    }
    // Drops a half-finished colour triple, so the next DAC data byte counts as red of entry 0.
    machine.dacWriteIndex = machine.dacReadIndex = 0;
    machine.dacWriteComponent = machine.dacReadComponent = 0;
    machine.screenChanged = true;
}

int ClampInt(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// The driver's position for the host pointer, within the ranges the program set: the
// drawn pointer's hot spot is 5 right of and 5 below its corner, and the magazine
// divides the driver's x by 5.
void PlaceMouse() {
    // A negative x means no host position to follow, so the driver's position stays as it is.
    if (machine.hostPointerX < 0) return;
    // Host x 105 becomes (105 - 5) * 5 = 500. Host x 2 becomes -15 and is then raised to the
    // range's minimum if that is higher.
    machine.mouseX = ClampInt((machine.hostPointerX - 5) * 5, machine.mouseMinX, machine.mouseMaxX);
    machine.mouseY = ClampInt(machine.hostPointerY - 5, machine.mouseMinY, machine.mouseMaxY);
}

void MouseInterrupt(Registers& r) {
    switch (r.ax) {
        case 3: {
            r.bx = machine.mouseButtons;
            r.cx = static_cast<uint16_t>(machine.mouseX);
            r.dx = static_cast<uint16_t>(machine.mouseY);
            // Must be worked out before the last-read fields are overwritten below. CountIdlePoll
            // lets a limited number of unchanged polls through per frame, then waits for the next
            // retrace, so a program spinning on the mouse does not spin the host.
            bool idle = machine.mouseX == machine.lastReadX && machine.mouseY == machine.lastReadY &&
                        machine.mouseButtons == machine.lastReadButtons;
            machine.lastReadX = machine.mouseX;
            machine.lastReadY = machine.mouseY;
            machine.lastReadButtons = machine.mouseButtons;
            CountIdlePoll(idle);
            break;
        }
        case 7:
        case 8: {
            // The limits are signed 16-bit values: FFFFh is -1, not 65535. Swapping reversed
            // limits keeps lo <= hi, which ClampInt relies on.
            int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 7) {
                machine.mouseMinX = lo;
                machine.mouseMaxX = hi;
            } else {
                machine.mouseMinY = lo;
                machine.mouseMaxY = hi;
            }
            // Recomputed from the raw host position, so the pointer moves into a narrowed range at
            // once and back out when the range widens.
            PlaceMouse();
            break;
        }
        default:
            break;
    }
}

void VideoInterrupt(Registers& r) {
    // Tested apart from the switch because AL carries the mode here, while the other services are
    // told apart by all of AX.
    if (HighByte(r.ax) == 0x00) {
        // Bit 7 is dropped, so 93h acts exactly like 13h, clearing included.
        SetMode(LowByte(r.ax) & 0x7F);
        return;
    }
    switch (r.ax) {
        case 0x1000:  // set one palette register
            if (LowByte(r.bx) < 16) machine.attributePalette[LowByte(r.bx)] = HighByte(r.bx) & 0x3F;
            machine.screenChanged = true;
            break;
        case 0x1007:  // read one palette register
            // BL comes back unchanged; a register number of 16 or more reads as 0.
            r.bx = MakeWord(LowByte(r.bx) < 16 ? machine.attributePalette[LowByte(r.bx)] : 0, LowByte(r.bx));
            break;
        case 0x1010: {  // set one DAC register
            uint8_t i = LowByte(r.bx);
            // DAC levels have six bits. The entry number is a byte, so the highest index reached
            // is 255 * 3 + 2 = 767.
            machine.dac[i * 3] = HighByte(r.dx) & 0x3F;
            machine.dac[i * 3 + 1] = HighByte(r.cx) & 0x3F;
            machine.dac[i * 3 + 2] = LowByte(r.cx) & 0x3F;
            machine.screenChanged = true;
            break;
        }
        case 0x1015: {  // read one DAC register
            uint8_t i = LowByte(r.bx);
            r.dx = MakeWord(machine.dac[i * 3], LowByte(r.dx));
            r.cx = MakeWord(machine.dac[i * 3 + 1], machine.dac[i * 3 + 2]);
            break;
        }
        default:
            break;
    }
}

// Starts a full new period from now, or none at all while the interrupt is masked or has no
// routine. Every change to one of its inputs calls this, so a program may set divisor, mask and
// vector in any order.
void RescheduleTimer() {
    machine.nextTimerInterrupt = TimerInterruptInstalled() ? machine.now + TimerInterruptPeriod() : kNever;
}

void PitWrite(int channel, uint8_t value) {
    auto load = [&](uint16_t count) {
        // A count of 0 stands for 65536, the longest period a 16-bit counter can give.
        machine.pitDivisor[channel] = count == 0 ? 65536u : count;
        if (channel == 0) RescheduleTimer();
    };
    switch (machine.pitAccess[channel]) {
        case 1: load(value); break;
        case 2: load(static_cast<uint16_t>(value << 8)); break;
        default:
            // Low byte first, then high; the divisor changes only on the second. A9h then 04h
            // loads 04A9h = 1193, and the half-written count never takes effect.
            if (!machine.pitHighNext[channel]) {
                machine.pitLatchLow[channel] = value;
                machine.pitHighNext[channel] = true;
            } else {
                machine.pitHighNext[channel] = false;
                load(static_cast<uint16_t>(machine.pitLatchLow[channel] | value << 8));
            }
            break;
    }
}

// Bits 7-6 select the channel, 5-4 the access, 3-1 the mode. B6h is channel 2, low then high byte,
// mode 3 (square wave).
void PitControl(uint8_t value) {
    int channel = value >> 6;
    if (channel == 3) return;  // read-back command
    int access = (value >> 4) & 3;
    if (access == 0) return;  // counter latch
    machine.pitAccess[channel] = static_cast<uint8_t>(access);
    machine.pitMode[channel] = (value >> 1) & 7;
    // Forgets a low byte still waiting for its partner, so the next data byte is taken as a low
    // byte again.
    machine.pitHighNext[channel] = false;
}

void LogSpeaker() {
    double hz = SpeakerFrequency();
    uint16_t tone = static_cast<uint16_t>(hz + 0.5);
    // Logs only changes of the rounded frequency, with 0 for silence, so rewriting the same tone
    // adds nothing.
    if (machine.toneLog.empty() || machine.toneLog.back().second != tone)
        machine.toneLog.emplace_back(TicksToSeconds(machine.now), tone);
}

uint8_t BlasterRead(uint16_t port) {
    auto& sb = machine.blaster;
    // Only the sixteen ports from kBlasterBase answer, so a program probing other bases reads FFh
    // there and moves on.
    if (!sb.present || (port & 0xFFF0) != kBlasterBase) return 0xFF;
    switch (port & 0x0F) {
        case 0x0A: {
            if (sb.dataOut.empty()) return 0xFF;
            uint8_t v = sb.dataOut.front();
            sb.dataOut.pop_front();
            return v;
        }
        case 0x0C: return 0x7F;  // never busy
        // Bit 7 tells the program that a byte is waiting at the data port.
        case 0x0E: return sb.dataOut.empty() ? 0x7F : 0xFF;
        default: return 0xFF;
    }
}

void BlasterWrite(uint16_t port, uint8_t value) {
    auto& sb = machine.blaster;
    if (!sb.present || (port & 0xFFF0) != kBlasterBase) return;
    switch (port & 0x0F) {
        case 0x06:
            // A reset is a 1 followed by a 0. The 0 empties the queue, leaves AAh as the ready
            // answer and drops a half-given command; a 0 with no 1 before it does nothing.
            if (value & 1) {
                sb.resetHigh = true;
            } else if (sb.resetHigh) {
                sb.resetHigh = false;
                sb.dataOut.clear();
                sb.dataOut.push_back(0xAA);
                sb.pendingCommand = 0;
            }
            break;
        case 0x0C:
            // A waiting data byte is taken before any command is recognised: after 10h, a D1h is a
            // sample level and does not switch the speaker on.
            if (sb.pendingCommand == 0x10) {
                sb.dacLevel = value;
                ++sb.samples;
                sb.pendingCommand = 0;
            } else if (sb.pendingCommand != 0) {
                sb.pendingCommand = 0;  // the data byte of 40h (time constant)
            } else if (value == 0x10 || value == 0x40) {
                sb.pendingCommand = value;
            } else if (value == 0xD1) {
                sb.speakerOn = true;
            } else if (value == 0xD3) {
                sb.speakerOn = false;
            } else if (value == 0xE1) {
                // The DSP version, major number first.
                sb.dataOut.push_back(2);
                sb.dataOut.push_back(1);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void PowerOn(bool soundCard, bool mouse, uint32_t heapBytes) {
    std::lock_guard lock(deviceMutex);
    // Streams are closed first, since replacing the machine below would lose the only pointers to
    // them.
    for (auto& f : machine.files)
        if (f.stream) std::fclose(f.stream);
    // Settings held in the machine, such as wallClock and maxTicks, also return to their defaults
    // and have to be set after this call.
    machine = Machine{};
    insideInterrupt = false;
    machine.blaster.present = soundCard;
    machine.mousePresent = mouse;
    machine.heapBudget = heapBytes;
    // Interrupt vectors: the BIOS timer handler; the mouse driver when one is loaded.
    SetInterruptVector(0x08, kBiosTimerHandler);
    SetInterruptVector(0x33, mouse ? kMouseDriverEntry : FarPointer{});
    PokeByte(kMouseDriverEntry.segment, kMouseDriverEntry.offset, 0xE9);  // a jump, not an IRET
    // BIOS keyboard ring: empty, head and tail at its start.
    PokeWord(0x40, 0x1A, 0x1E);
    // Equal head and tail mean an empty ring.
    PokeWord(0x40, 0x1C, 0x1E);
    PokeWord(0x40, 0x80, 0x1E);  // buffer start and end offsets
    PokeWord(0x40, 0x82, 0x3E);
    SetMode(3);
    hostStopRequested = false;
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    // Real-mode addressing: 0040h:001Eh is byte 41Eh. Beyond the modelled low memory, reads give 0
    // and writes are dropped.
    uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
    return linear < machine.low.size() ? machine.low[linear] : 0;
}
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    // The offset wraps within its segment, so the word at offset FFFFh takes its high byte from
    // offset 0.
    return static_cast<uint16_t>(PeekByte(segment, offset) | PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
    if (linear < machine.low.size()) machine.low[linear] = value;
}
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    PokeByte(segment, offset, LowByte(value));
    PokeByte(segment, static_cast<uint16_t>(offset + 1), HighByte(value));
}

FarPointer GetInterruptVector(uint8_t number) {
    // Each vector takes four bytes, offset word first: vector 08h has its offset at 20h and its
    // segment at 22h.
    return FarPointer{PeekWord(0, static_cast<uint16_t>(number * 4 + 2)), PeekWord(0, static_cast<uint16_t>(number * 4))};
}
void SetInterruptVector(uint8_t number, FarPointer address) {
    // Keeps the two word writes together for RunTimerInterrupt, which reads the vector under the
    // same lock.
    std::lock_guard lock(deviceMutex);
    PokeWord(0, static_cast<uint16_t>(number * 4), address.offset);
    PokeWord(0, static_cast<uint16_t>(number * 4 + 2), address.segment);
    if (number == 0x08) RescheduleTimer();
}

// Gives a host function an address a vector can hold: the fourth routine registered gets
// 1000h:0030h. Asking again for the same routine returns the same address, and RoutineAt turns it
// back.
FarPointer RoutineAddress(InterruptRoutine routine) {
    auto& r = machine.routines;
    auto it = std::find(r.begin(), r.end(), routine);
    size_t index = static_cast<size_t>(it - r.begin());
    if (it == r.end()) r.push_back(routine);
    return FarPointer{kRoutineSegment, static_cast<uint16_t>(index * 16)};
}

namespace {
InterruptRoutine RoutineAt(FarPointer p) {
    if (p.segment != kRoutineSegment || p.offset % 16 != 0) return nullptr;
    size_t index = p.offset / 16;
    return index < machine.routines.size() ? machine.routines[index] : nullptr;
}
}  // namespace

// Mask bit 0 is the timer's line; a set bit blocks it.
bool TimerInterruptInstalled() { return (machine.picMask & 1) == 0 && RoutineAt(GetInterruptVector(0x08)) != nullptr; }
// Machine time counts the timer's own input clock, so the divisor is the period in ticks without
// conversion.
int64_t TimerInterruptPeriod() { return machine.pitDivisor[0]; }

void RunTimerInterrupt() {
    InterruptRoutine routine;
    {
        // Held only for the lookup and released before the routine runs. Mask and vector are
        // checked again here because they may have changed since the interrupt was scheduled.
        std::lock_guard lock(deviceMutex);
        routine = RoutineAt(GetInterruptVector(0x08));
        if (!routine || (machine.picMask & 1)) return;
    }
    // Restores the previous flag on every way out, exceptions included.
    struct Inside {
        bool was = insideInterrupt;
        Inside() { insideInterrupt = true; }
        ~Inside() { insideInterrupt = was; }
    } inside;
    try {
        routine();
    } catch (const InterruptAbort&) {
        // The routine raised a runtime error: the timer goes back to the BIOS and the
        // foreground ends the run with the error at its next platform call.
        std::lock_guard lock(deviceMutex);
        // Also sets the next timer interrupt to kNever, so the failed routine is not called again
        // before the foreground raises the error.
        SetInterruptVector(0x08, kBiosTimerHandler);
    }
}

// Calls do not nest: a second one does nothing, and a single EnableInterrupts ends the section.
// With the wall clock the mutex must be released by the thread that took it. The flag changes only
// while the mutex is held, hence the reversed order in EnableInterrupts.
void DisableInterrupts() {
    if (!machine.interruptsEnabled) return;
    if (machine.wallClock) interruptMutex.lock();
    machine.interruptsEnabled = false;
}
void EnableInterrupts() {
    if (machine.interruptsEnabled) return;
    machine.interruptsEnabled = true;
    if (machine.wallClock) interruptMutex.unlock();
}

void Interrupt(uint8_t number, Registers& regs) {
    // Comes before the lock, so timer interrupts and input already due are handled before the
    // service reads the state.
    SyncClock();
    std::lock_guard lock(deviceMutex);
    if (number == 0x10) VideoInterrupt(regs);
    if (number == 0x33 && machine.mousePresent) MouseInterrupt(regs);
}

uint8_t PortIn(uint16_t port) {
    // Handled ahead of the lock because WaitUntil below may sleep.
    if (port == 0x3DA) {
        ChargeTicks(kPortTicks);
        int64_t frame = FrameAt(machine.now);
        bool inRetrace = machine.now - RetraceStart(frame) < kRetraceTicks;
        // The first look outside a retrace returns 00h and sets the flag; the second jumps to the
        // next retrace and returns 09h, with the retrace bit (3) and the display-off bit (0) set.
        // That clears the flag, so a wait loop ends after two reads instead of spinning for a
        // frame.
        if (!inRetrace && machine.statusPolledOutsideRetrace) {
            // A second look outside the retrace: the program is waiting for the next one.
            WaitUntil(RetraceStart(frame + 1));
            inRetrace = true;
        }
        machine.statusPolledOutsideRetrace = !inRetrace;
        return inRetrace ? 0x09 : 0x00;
    }
    ChargeTicks(kPortTicks);
    std::lock_guard lock(deviceMutex);
    switch (port) {
        case 0x3C9: {
            uint8_t v = machine.dac[machine.dacReadIndex * 3 + machine.dacReadComponent];
            // After red, green and blue the index moves on, so a run of entries can be read after
            // setting the index once.
            if (++machine.dacReadComponent == 3) {
                machine.dacReadComponent = 0;
                ++machine.dacReadIndex;
            }
            return v;
        }
        case 0x3C8: return machine.dacWriteIndex;
        case 0x21: return machine.picMask;
        case 0x61: return machine.port61;
        default: break;
    }
    if (port >= 0x210 && port <= 0x26F) return BlasterRead(port);
    return 0xFF;
}

void PortOut(uint16_t port, uint8_t value) {
    ChargeTicks(kPortTicks);
    std::lock_guard lock(deviceMutex);
    switch (port) {
        case 0x3C8:
            machine.dacWriteIndex = value;
            // Choosing an entry always restarts at red, even in the middle of a triple.
            machine.dacWriteComponent = 0;
            return;
        case 0x3C7:
            machine.dacReadIndex = value;
            machine.dacReadComponent = 0;
            return;
        case 0x3C9:
            machine.dac[machine.dacWriteIndex * 3 + machine.dacWriteComponent] = value & 0x3F;
            if (++machine.dacWriteComponent == 3) {
                machine.dacWriteComponent = 0;
                ++machine.dacWriteIndex;
            }
            machine.screenChanged = true;
            return;
        case 0x20: return;  // end of interrupt
        case 0x21:
            machine.picMask = value;
            RescheduleTimer();
            return;
        case 0x40:
        case 0x41:
        case 0x42:
            PitWrite(port - 0x40, value);
            if (port == 0x42) LogSpeaker();
            return;
        case 0x43:
            PitControl(value);
            return;
        case 0x61:
            machine.port61 = value;
            LogSpeaker();
            return;
        default: break;
    }
    if (port >= 0x210 && port <= 0x26F) BlasterWrite(port, value);
}

uint8_t* VideoMemory() { return machine.vram.data(); }
uint8_t CurrentVideoMode() { return machine.videoMode; }

double SpeakerFrequency() {
    // Sound needs both low bits of port 61h, the timer gate and the speaker data, and channel 2 in
    // square-wave mode.
    if ((machine.port61 & 3) != 3 || machine.pitMode[2] != 3) return 0.0;
    return static_cast<double>(kTimerClock) / machine.pitDivisor[2];
}

void Tone(uint16_t hz) {
    // Also keeps a frequency of 0 out of the division below.
    if (hz < 19) hz = 19;  // the count must fit 16 bits
    uint16_t divisor = static_cast<uint16_t>(kTimerClock / hz);
    PortOut(0x43, 0xB6);
    PortOut(0x42, LowByte(divisor));
    PortOut(0x42, HighByte(divisor));
    // The gate opens last, after the new count is complete, so a speaker that was silent never
    // sounds the old pitch. The other bits of port 61h are kept.
    PortOut(0x61, PortIn(0x61) | 3);
}

void Silence() { PortOut(0x61, PortIn(0x61) & 0xFC); }

void SetMouseScreenPosition(int x, int y) {
    std::lock_guard lock(deviceMutex);
    machine.hostPointerX = x;
    machine.hostPointerY = y;
    PlaceMouse();
}

void SetMouseButton(bool down) {
    std::lock_guard lock(deviceMutex);
    // Only bit 0, the left button, follows the host; the other bits are left alone.
    machine.mouseButtons = down ? (machine.mouseButtons | 1) : (machine.mouseButtons & ~1);
}
