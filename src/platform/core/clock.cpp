// Machine time: the clock every wait, retrace and timer interrupt runs on.
#include <algorithm>

#include "platform/core/machine.h"

namespace {

void CheckStop() {
    if (machine.deferredRuntimeError) RaiseRuntimeError();
    if (machine.now > machine.maxTicks) throw HostStop{124, "virtual-time limit reached"};
    // A section with interrupts disabled runs to its end before the host may stop the run.
    if (machine.interruptsEnabled && hostStopRequested.load()) throw HostStop{0, "stopped by the host"};
}

// Handles every retrace start passed by machine.now.
void PassRetraces() {
    int64_t frame = FrameAt(machine.now);
    if (frame != machine.lastFrame) {
        machine.lastFrame = frame;
        BackendRetrace();
    }
}

}  // namespace

void SyncClock() {
    if (insideInterrupt) return;
    if (machine.wallClock) machine.now = std::max(machine.now, BackendWallTicks());
    BackendTimerInterruptsDue();
    PassRetraces();
    BackendTakeInput();
    CheckStop();
}

void ChargeTicks(int64_t ticks) {
    if (insideInterrupt) return;
    machine.now += ticks;
    int64_t boundary = std::min({RetraceStart(machine.lastFrame + 1), machine.nextTimerInterrupt, BackendNextInput()});
    if (machine.now >= boundary || machine.wallClock) SyncClock();
}

void WaitUntil(int64_t t) {
    if (insideInterrupt) return;
    for (;;) {
        SyncClock();
        if (machine.now >= t) return;
        int64_t step = std::min({t, RetraceStart(machine.lastFrame + 1), BackendNextInput(),
                                 machine.maxTicks == kNever ? kNever : machine.maxTicks + 1});
        if (!machine.wallClock) step = std::min(step, machine.nextTimerInterrupt);
        if (machine.wallClock) {
            BackendSleepUntil(step);
            machine.now = std::max(machine.now, std::min(step, BackendWallTicks()));
        } else {
            machine.now = std::max(machine.now, step);
        }
    }
}

void CountIdlePoll(bool idle) {
    int64_t frame = FrameAt(machine.now);
    if (!idle) {
        machine.idlePolls = 0;
        return;
    }
    if (frame != machine.idlePollFrame) {
        machine.idlePollFrame = frame;
        machine.idlePolls = 0;
    }
    if (++machine.idlePolls > kIdlePollsPerFrame) {
        WaitUntil(RetraceStart(frame + 1));
        machine.idlePolls = 0;
        machine.idlePollFrame = FrameAt(machine.now);
    }
}

void Delay(uint32_t milliseconds) { WaitUntil(machine.now + MillisecondsToTicks(milliseconds)); }
