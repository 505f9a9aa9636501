// Machine time: the clock every wait, retrace and timer interrupt runs on.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/core/machine.h"

namespace {

void CheckStop() {
    if (machine.deferredRuntimeError) RaiseRuntimeError();
    if (machine.now > machine.maxTicks) throw HostStop{124, "virtual-time limit reached"};
    // A section with interrupts disabled runs to its end before the host may stop the run.
    if (machine.interruptsEnabled && hostStopRequested.load()) throw HostStop{0, "stopped by the host"};
}

// With CORVANTA_RETRACE_LOG naming a file, each retrace handled is a line there: the
// back end's clock and machine time in seconds, the retrace's number, whether the
// screen was presented, and the sums of the red, green and blue levels of DAC entries
// 1..200 (what the start-up screen's colour cycles change), for measuring pacing. The
// lines reach the file a quarter of a second at a time (and at the end), so that the log
// costs a measured program next to nothing.
struct RetraceLog {
    bool opened = false;
    std::FILE* file = nullptr;
    int64_t flushed = 0;  // the log's clock at its last flush, in microseconds
};
constexpr int64_t kRetraceLogFlushMicroseconds = 250000;

int64_t Microseconds(int64_t ticks) { return (std::max<int64_t>(ticks, 0) * 1000000 + kTimerClock / 2) / kTimerClock; }
RetraceLog retraceLog;

void LogRetrace(int64_t frame, bool presented) {
    if (!retraceLog.opened) {
        retraceLog.opened = true;
        if (const char* path = std::getenv("CORVANTA_RETRACE_LOG")) retraceLog.file = std::fopen(path, "w");
    }
    if (!retraceLog.file) return;
    // Entries 1..200 eight at a time: 24 bytes, each added to its place's own sum (the
    // compiler adds a block at once; 25 levels of 6 bits fit 16), the places then
    // gathered by colour.
    uint16_t places[24] = {};
    for (size_t block = 0; block < 25; ++block)
        for (size_t k = 0; k < 24; ++k) places[k] = static_cast<uint16_t>(places[k] + machine.dac[3 + block * 24 + k]);
    long sums[3] = {0, 0, 0};
    for (size_t k = 0; k < 24; ++k) sums[k % 3] += places[k];
    // The seconds with six decimals, from whole microseconds, and the rest written with
    // to_chars: a formatted print costs more than the rest of a quiet retrace.
    const int64_t clock = Microseconds(machine.wallClock ? BackendWallTicks() : machine.now),
                  now = Microseconds(machine.now);
    char line[192];  // seven numbers of at most 20 characters, the rest between them
    char* at = line;
    auto number = [&](long long v) { at = std::to_chars(at, at + 20, v).ptr; };
    auto seconds = [&](int64_t us) {
        number(us / 1000000);
        *at++ = '.';
        char digits[8];
        char* last = std::to_chars(digits, digits + sizeof digits, us % 1000000).ptr;
        const auto n = static_cast<size_t>(last - digits);
        for (size_t k = n; k < 6; ++k) *at++ = '0';
        at = std::copy(digits, last, at);
    };
    seconds(clock);
    *at++ = ' ';
    seconds(now);
    for (long long v : {static_cast<long long>(frame), presented ? 1LL : 0LL, static_cast<long long>(sums[0]),
                        static_cast<long long>(sums[1]), static_cast<long long>(sums[2])}) {
        *at++ = ' ';
        number(v);
    }
    *at++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(at - line), retraceLog.file);
    if (clock - retraceLog.flushed >= kRetraceLogFlushMicroseconds) {
        std::fflush(retraceLog.file);
        retraceLog.flushed = clock;
    }
}

// Handles every retrace start passed by machine.now.
void PassRetraces() {
    int64_t frame = FrameAt(machine.now);
    if (frame != machine.lastFrame) {
        machine.lastFrame = frame;
        const uint64_t before = machine.frames;
        BackendRetrace();
        LogRetrace(frame, machine.frames != before);
    }
}

}  // namespace

int64_t WallClockCatchUp(int64_t now, int64_t wall) { return wall - now > kMostWallClockLag ? wall : now; }

void SyncClock() {
    if (insideInterrupt) return;
    if (machine.wallClock) machine.now = WallClockCatchUp(machine.now, BackendWallTicks());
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

int64_t MachineTime() { return machine.now; }
int64_t NextRetrace() { return RetraceStart(machine.lastFrame + 1); }

void pc::Delay(uint32_t milliseconds) { WaitUntil(machine.now + MillisecondsToTicks(milliseconds)); }
