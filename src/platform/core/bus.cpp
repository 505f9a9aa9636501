// The I/O bus: every port access and software interrupt of the magazine, handed to the
// device that decodes it. Each access costs one ISA bus cycle of machine time.
//
//   20h, 21h         interrupt controller (interrupt_controller.cpp)
//   40h..43h         timer (timer.cpp)
//   61h              speaker gate (speaker.cpp)
//   210h..26Fh       Sound Blaster DSP (sound_blaster.cpp)
//   3C7h..3C9h, 3DAh VGA (vga.cpp)
//   int 10h          BIOS video services (bios_video.cpp)
//   int 33h          mouse driver (mouse_driver.cpp)
#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {

void LogPort(uint16_t port, uint8_t value, bool write) {
    if (machine.logPorts) machine.portLog.push_back(PortAccess{machine.now, port, value, write});
}

bool BlasterPort(uint16_t port) { return port >= kDspFirstBase && port <= kDspLastBase + 0x0F; }

// A port's bus cycle. An interrupt routine's accesses charge nothing (ChargeTicks says so
// too): the music's routine touches five ports at each of its thousands of interrupts a
// second, and is spared the call.
void ChargePort() {
    if (!insideInterrupt) ChargeTicks(kPortTicks);
}

}  // namespace

void pc::Interrupt(uint8_t number, pc::Registers& regs) {
    SyncClock();
    MousePoll poll = MousePoll::None;
    {
        std::lock_guard lock(deviceMutex);
        if (number == kVideoServices) VideoInterrupt(regs);
        if (number == kMouseDriverVector && machine.mousePresent) poll = MouseInterrupt(regs);
    }
    // A poll's wait for the next retrace sleeps without the device lock, which an audio
    // thread takes for every buffer it renders.
    if (poll != MousePoll::None) CountIdlePoll(poll == MousePoll::Unchanged);
}

uint8_t pc::PortIn(uint16_t port) {
    if (port == kInputStatusPort) {
        uint8_t v = InputStatusRead();
        LogPort(port, v, false);
        return v;
    }
    ChargePort();
    std::lock_guard lock(deviceMutex);
    uint8_t v = 0xFF;
    switch (port) {
        case kDacWriteIndexPort:
        case kDacDataPort:
            v = VgaRead(port);
            break;
        case kPicMaskPort:
            v = PicRead(port);
            break;
        case kSpeakerGatePort:
            v = SpeakerGateRead();
            break;
        default:
            if (BlasterPort(port)) v = BlasterRead(port);
            break;
    }
    LogPort(port, v, false);
    return v;
}

void pc::PortOut(uint16_t port, uint8_t value) {
    ChargePort();
    std::lock_guard lock(deviceMutex);
    LogPort(port, value, true);
    switch (port) {
        case kDacReadIndexPort:
        case kDacWriteIndexPort:
        case kDacDataPort:
            VgaWrite(port, value);
            return;
        case kPicCommandPort:
        case kPicMaskPort:
            PicWrite(port, value);
            return;
        case kPitChannel0Port:
        case kPitChannel0Port + 1:
        case kPitChannel2Port:
        case kPitControlPort:
            PitWrite(port, value);
            return;
        case kSpeakerGatePort:
            SpeakerGateWrite(value);
            return;
        default:
            break;
    }
    if (BlasterPort(port)) BlasterWrite(port, value);
}
