// One run of the program, the same on every back end: the program's start, its end
// (an exit, a runtime error, a stop) and what follows a stop.
#include "platform/core/machine.h"
#include "platform/host_files.h"

RunEnd CatchRunEnd(const std::function<void()>& part) {
    RunEnd end;
    try {
        part();
    } catch (const ProgramExit& e) {
        end.how = RunEnd::Exited;
        end.status = e.status;
    } catch (const HostStop& s) {
        end.how = RunEnd::Stopped;
        end.status = s.status;
        end.reason = s.reason;
    }
    end.seconds = TicksToSeconds(machine.now);
    return end;
}

RunEnd RunProgram(const ProgramParts& program) {
    RemoveStaleTextFileTemporaries(HostNowNanoseconds());
    RunEnd end = CatchRunEnd([&] {
        program.initialise();
        program.run();
    });
    pc::EnableInterrupts();  // a run may end inside a section that disabled them
    BackendProgramEnded();
    if (end.how == RunEnd::Stopped) {
        // The abandon's own platform calls must not stop again.
        machine.maxTicks = kNever;
        hostStopRequested = false;
        try {
            program.abandon();
        } catch (...) {
        }
    }
    std::fflush(stdout);
    return end;
}

void RequestStop() { hostStopRequested = true; }
bool StopRequested() { return hostStopRequested.load(); }
