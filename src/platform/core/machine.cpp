// The machine as a whole: the one instance of its state, power-on, and the memory below
// 64 KB with the interrupt vector table.
//
//   0000:0000..03FF  interrupt vectors, 4 bytes each (offset, segment)
//   0040:001A        keyboard ring head (word)     0040:001C  tail (word)
//   0040:001E..003D  keyboard ring, 16 words        0040:0080/0082  ring start/end
//   0D00:0000        the resident mouse driver's entry (a jump)
//   1000:xxxx        the magazine's interrupt routines, 16 bytes apart
#include <algorithm>

#include "platform/core/machine.h"
#include "platform/ports.h"

Machine machine;
constinit thread_local bool insideInterrupt = false;
CountedMutex<0> deviceMutex;
CountedMutex<1> interruptMutex;
std::atomic<bool> hostStopRequested{false};

namespace {
constexpr uint16_t kRoutineSegment = 0x1000;
}  // namespace

void PowerOn(const MachineSettings& settings) {
    std::lock_guard lock(deviceMutex);
    for (auto& f : machine.files) {
        if (f.stream) std::fclose(f.stream);
        if (f.stream && !f.temporary.empty()) std::remove(f.temporary.c_str());  // a text file never closed
    }
    machine = Machine{};
    insideInterrupt = false;
    machine.blaster.present = settings.soundCard;
    machine.mousePresent = settings.mouse;
    machine.heapBudget = settings.heapBytes;
    machine.audioOut.synth.rate = settings.audioRate;
    // Interrupt vectors: the BIOS timer handler; the mouse driver when one is loaded.
    pc::SetInterruptVector(kTimerVector, kBiosTimerHandler);
    pc::SetInterruptVector(kMouseDriverVector, settings.mouse ? kMouseDriverEntry : pc::FarPointer{});
    pc::PokeByte(kMouseDriverEntry.segment, kMouseDriverEntry.offset, 0xE9);  // a jump, not an IRET
    // BIOS keyboard ring: empty, head and tail at its start.
    pc::PokeWord(kBiosDataSegment, kKeyboardHeadOffset, kKeyboardRingStart);
    pc::PokeWord(kBiosDataSegment, kKeyboardTailOffset, kKeyboardRingStart);
    pc::PokeWord(kBiosDataSegment, kKeyboardBufferStartOffset, kKeyboardRingStart);
    pc::PokeWord(kBiosDataSegment, kKeyboardBufferEndOffset, kKeyboardRingEnd);
    SetVgaMode(3);
    hostStopRequested = false;
    machine.maxTicks = settings.maxTicks;
    machine.mirrorToStdout = settings.mirrorConsole;
    machine.wallClock = settings.wallClock;
    machine.keepLogs = settings.keepLogs;
    machine.commandLine = settings.commandLine;
}

uint8_t pc::PeekByte(uint16_t segment, uint16_t offset) {
    uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
    return linear < machine.low.size() ? machine.low[linear] : 0;
}
uint16_t pc::PeekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(pc::PeekByte(segment, offset) |
                                 pc::PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}
void pc::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
    if (linear < machine.low.size()) machine.low[linear] = value;
}
void pc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    pc::PokeByte(segment, offset, pc::LowByte(value));
    pc::PokeByte(segment, static_cast<uint16_t>(offset + 1), pc::HighByte(value));
}

pc::FarPointer pc::GetInterruptVector(uint8_t number) {
    return pc::FarPointer{pc::PeekWord(0, static_cast<uint16_t>(number * 4 + 2)),
                          pc::PeekWord(0, static_cast<uint16_t>(number * 4))};
}
void pc::SetInterruptVector(uint8_t number, pc::FarPointer address) {
    std::lock_guard lock(deviceMutex);
    pc::PokeWord(0, static_cast<uint16_t>(number * 4), address.offset);
    pc::PokeWord(0, static_cast<uint16_t>(number * 4 + 2), address.segment);
    if (number == kTimerVector) RescheduleTimer();
}

pc::FarPointer pc::RoutineAddress(pc::InterruptRoutine routine) {
    auto& r = machine.routines;
    auto it = std::find(r.begin(), r.end(), routine);
    size_t index = static_cast<size_t>(it - r.begin());
    if (it == r.end()) r.push_back(routine);
    return pc::FarPointer{kRoutineSegment, static_cast<uint16_t>(index * 16)};
}

pc::InterruptRoutine RoutineAt(pc::FarPointer address) {
    if (address.segment != kRoutineSegment || address.offset % 16 != 0) return nullptr;
    size_t index = address.offset / 16;
    return index < machine.routines.size() ? machine.routines[index] : nullptr;
}
