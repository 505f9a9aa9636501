// The programmable interval timer (8253/8254): three 16-bit counters of the
// 1,193,180 Hz clock. Counter 0 drives IRQ 0 (interrupt 08h), counter 2 the speaker.
//
//   40h, 41h, 42h  counter 0, 1, 2: the count, as the control word's access mode says
//   43h  control: bits 7-6 counter (3 = read-back, ignored), bits 5-4 access
//        (0 latch, 1 low byte, 2 high byte, 3 low then high), bits 3-1 mode
//   A count of 0 is 65,536.
#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {

void LoadCount(int channel, uint16_t count) {
    machine.pitDivisor[channel] = count == 0 ? 65536u : count;
    if (channel == 0) RescheduleTimer();
}

void CounterWrite(int channel, uint8_t value) {
    switch (machine.pitAccess[channel]) {
        case 1:
            LoadCount(channel, value);
            break;
        case 2:
            LoadCount(channel, static_cast<uint16_t>(value << 8));
            break;
        default:
            if (!machine.pitHighNext[channel]) {
                machine.pitLatchLow[channel] = value;
                machine.pitHighNext[channel] = true;
            } else {
                machine.pitHighNext[channel] = false;
                LoadCount(channel, static_cast<uint16_t>(machine.pitLatchLow[channel] | value << 8));
            }
            break;
    }
}

void ControlWrite(uint8_t value) {
    int channel = value >> 6;
    if (channel == 3) return;  // read-back command
    int access = (value >> 4) & 3;
    if (access == 0) return;  // counter latch
    machine.pitAccess[channel] = static_cast<uint8_t>(access);
    machine.pitMode[channel] = (value >> 1) & 7;
    machine.pitHighNext[channel] = false;
}

}  // namespace

void PitWrite(uint16_t port, uint8_t value) {
    if (port == kPitControlPort) {
        ControlWrite(value);
        return;
    }
    CounterWrite(port - kPitChannel0Port, value);
    if (port == kPitChannel2Port) LogSpeaker();
}

void RescheduleTimer() {
    machine.nextTimerInterrupt = TimerInterruptInstalled() ? machine.now + TimerInterruptPeriod() : kNever;
}

int64_t TimerInterruptPeriod() { return machine.pitDivisor[0]; }
