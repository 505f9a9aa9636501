// One run of the program, the same on every back end: the program's start, its end
// (an exit, a runtime error, a stop) and what follows a stop.
#include <signal.h>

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
    RemoveStaleTextFileTemporaries();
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

void CatchSignals(std::initializer_list<int> numbers, void (*handler)(int), bool restartCalls) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restartCalls ? SA_RESTART : 0;
    sigset_t caught;
    sigemptyset(&caught);
    for (int number : numbers) {
        struct sigaction before {};
        if (number == SIGHUP && sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
        sigaddset(&caught, number);
    }
    sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

void RequestStop() { hostStopRequested = true; }
bool StopRequested() { return hostStopRequested.load(); }
