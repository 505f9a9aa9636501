// The interrupt controller (8259A, master) and the delivery of IRQ 0, the timer, to the
// routine in vector 08h. See the interrupt contract in platform/pc.h.
//
//   20h  write 20h: end of interrupt (accepted; the model does not hold lines in service)
//   21h  mask: bit n set = IRQ n masked (power-on B8h)
//   Interrupt 08h is delivered only when its vector holds a routine of the magazine; the
//   BIOS handler at F000:FEA5 is not modelled. A request raised while interrupts are
//   held off (cli) is latched, one however many come, and delivered at the sti.
#include "platform/core/machine.h"
#include "platform/ports.h"

uint8_t PicRead(uint16_t) { return machine.picMask; }

void PicWrite(uint16_t port, uint8_t value) {
    if (port != kPicMaskPort) return;  // end of interrupt
    machine.picMask = value;
    RescheduleTimer();
}

bool TimerInterruptInstalled() {
    return (machine.picMask & 1) == 0 && RoutineAt(pc::GetInterruptVector(kTimerVector)) != nullptr;
}

void RunTimerInterrupt() {
    pc::InterruptRoutine routine;
    {
        std::lock_guard lock(deviceMutex);
        routine = RoutineAt(pc::GetInterruptVector(kTimerVector));
        if (!routine || (machine.picMask & 1)) return;
    }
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
        pc::SetInterruptVector(kTimerVector, kBiosTimerHandler);
    }
}

void RunTimerInterruptsDue(void (*before)(int64_t at)) {
    while (machine.nextTimerInterrupt <= machine.now) {
        const int64_t at = machine.nextTimerInterrupt;
        before(at);
        machine.nextTimerInterrupt = at + TimerInterruptPeriod();
        if (machine.interruptsEnabled) {
            const int64_t saved = machine.now;
            machine.now = at;
            RunTimerInterrupt();
            machine.now = saved;
        } else {
            machine.timerRequestPending = true;  // latched, taken at the next sti
        }
        if (!TimerInterruptInstalled()) machine.nextTimerInterrupt = kNever;
    }
}

bool InterruptsEnabled() { return machine.interruptsEnabled; }

void pc::DisableInterrupts() {
    if (!machine.interruptsEnabled) return;
    if (machine.wallClock) interruptMutex.lock();
    machine.interruptsEnabled = false;
}
void pc::EnableInterrupts() {
    if (machine.interruptsEnabled) return;
    machine.interruptsEnabled = true;
    if (machine.wallClock) interruptMutex.unlock();
    // The request latched while interrupts were off, once, now. (The desktop's audio
    // thread waits for the sti to run the interrupts of its buffer, so none is latched
    // there: the wait is the delay.)
    if (machine.timerRequestPending) {
        machine.timerRequestPending = false;
        RunTimerInterrupt();
    }
}
