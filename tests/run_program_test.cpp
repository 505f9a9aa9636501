// The run sequence every back end shares (RunProgram) and the real-time audio output
// (RenderAudio), on the headless back end with small stand-in programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/core/backend_services.h"
#include "platform/headless/headless.h"

namespace {

// What the stand-in program's abandon saw.
struct AbandonSeen {
    int calls = 0;
    bool interruptsEnabled = false;
    bool stopRequested = true;
    bool finished = false;  // its own platform calls did not stop it again
};
AbandonSeen abandonSeen;
bool reachedAfterStop = false;

void NoInitialisation() {}
void Abandon() {
    ++abandonSeen.calls;
    abandonSeen.interruptsEnabled = InterruptsEnabled();
    abandonSeen.stopRequested = StopRequested();
    pc::Delay(10);
    abandonSeen.finished = true;
}

void Exits() { pc::ExitProgram(7); }
void RaisesAnError() { pc::RunError(200); }
void RaisesAnErrorWithInterruptsOff() {
    pc::DisableInterrupts();
    pc::RunError(205);
}
void Returns() {}
void IsStopped() {
    RequestStop();
    pc::Delay(10);
}
void IsStoppedOnlyWhenInterruptsAreOn() {
    pc::DisableInterrupts();
    RequestStop();
    pc::Delay(10);
    reachedAfterStop = true;  // an interrupts-off section runs to its end
    pc::EnableInterrupts();
    pc::Delay(10);
}
void OutlivesTheTimeLimitWithInterruptsOff() {
    pc::DisableInterrupts();
    pc::Delay(3000);
}

}  // namespace

TEST(RunProgram, EveryWayARunEndsEndsItTheSameWay) {
    struct Case {
        const char* what;
        void (*run)();
        RunEnd::How how;
        int status;
        bool abandoned;
        const char* console;  // what the run wrote, in part
    };
    const Case cases[] = {
        {"an exit", Exits, RunEnd::Exited, 7, false, ""},
        {"a runtime error", RaisesAnError, RunEnd::Exited, 200, false, "Runtime error 200 at "},
        {"a runtime error with interrupts off", RaisesAnErrorWithInterruptsOff, RunEnd::Exited, 205, false,
         "Runtime error 205 at "},
        {"a program that returns", Returns, RunEnd::Returned, 0, false, ""},
        {"a stop request", IsStopped, RunEnd::Stopped, 0, true, ""},
        {"a stop request inside an interrupts-off section", IsStoppedOnlyWhenInterruptsAreOn, RunEnd::Stopped, 0, true,
         ""},
        {"the time limit with interrupts off", OutlivesTheTimeLimitWithInterruptsOff, RunEnd::Stopped, 124, true, ""},
    };
    reachedAfterStop = false;
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.maxSeconds = 2;
        HeadlessReset(options);
        abandonSeen = AbandonSeen{};
        const RunEnd end = RunProgram({NoInitialisation, c.run, Abandon});
        EXPECT_EQ(end.how, c.how) << c.what;
        EXPECT_EQ(end.status, c.status) << c.what;
        EXPECT_NE(HeadlessConsoleOutput().find(c.console), std::string::npos)
            << c.what << ": " << HeadlessConsoleOutput();
        EXPECT_TRUE(InterruptsEnabled()) << c.what;
        EXPECT_FALSE(StopRequested()) << c.what;
        EXPECT_EQ(abandonSeen.calls, c.abandoned ? 1 : 0) << c.what;
        if (c.abandoned) {
            EXPECT_TRUE(abandonSeen.interruptsEnabled) << c.what;
            EXPECT_FALSE(abandonSeen.stopRequested) << c.what;
            EXPECT_TRUE(abandonSeen.finished) << c.what;
        }
    }
    EXPECT_TRUE(reachedAfterStop);
}

namespace {
int timerCalls = 0;
void CountTimer() { ++timerCalls; }
}  // namespace

TEST(RenderAudio, RunsTheInterruptsItsSamplesSpanButNoneHeldOff) {
    HeadlessReset();  // 44,100 output samples a second
    timerCalls = 0;
    pc::PortOut(0x21, 0xFC);
    pc::SetInterruptVector(0x08, pc::RoutineAddress(CountTimer));
    pc::PortOut(0x43, 0x36);
    pc::PortOut(0x40, 253);  // 1,193,180 / 253 = 4,716.1 interrupts a second
    pc::PortOut(0x40, 0);
    std::array<float, 441> samples{};
    const auto render = [&] { RenderAudio(samples.data(), static_cast<int>(samples.size())); };
    for (int i = 0; i < 10; ++i) render();
    EXPECT_EQ(timerCalls, 471);  // a tenth of a second, the fractions carried from call to call
    EXPECT_EQ(RenderedAudio().interrupts, 471u);
    EXPECT_EQ(RenderedAudio().samplesWithInterrupts, 4410u);

    pc::DisableInterrupts();  // a back end on the program's thread renders inside the section
    render();
    EXPECT_EQ(timerCalls, 471);
    pc::EnableInterrupts();
    render();
    EXPECT_EQ(timerCalls, 518);
    pc::PortOut(0x21, 0xFD);  // IRQ 0 masked at the controller
    render();
    EXPECT_EQ(timerCalls, 518);
}

namespace {
// A routine that sends the card one sample an interrupt: changing levels, or `heldLevel`
// (the output's still input), as `changing` says.
bool changing = true;
uint8_t heldLevel = 90, lastLevel = 0;
std::vector<uint8_t> levelsSent;
void CardTimer() {
    lastLevel = changing ? static_cast<uint8_t>(lastLevel + 37) : heldLevel;
    pc::PortOut(0x22C, 0x10);
    pc::PortOut(0x22C, lastLevel);
    levelsSent.push_back(lastLevel);
}
}  // namespace

// The real-time output is the card's samples, each held until the next, through the same
// high-pass as every other output (SynthSample): with the levels changing, with one level
// held (the filter then only decays: from beyond the output's range after a jump, and on
// until near the smallest double), with the speaker's tone over it, and with the DSP's
// speaker off.
TEST(RenderAudio, GivesTheCardsSamplesHeldThroughTheHighPass) {
    HeadlessReset();
    pc::PortOut(0x226, 1);
    pc::PortOut(0x226, 0);
    pc::PortOut(0x22C, 0xD1);  // the DSP's speaker on
    pc::PortOut(0x21, 0xFC);
    pc::SetInterruptVector(0x08, pc::RoutineAddress(CardTimer));
    pc::PortOut(0x43, 0x36);
    pc::PortOut(0x40, 253);
    pc::PortOut(0x40, 0);
    AudioSynth reference;  // 44,100 samples a second, as the machine's
    std::vector<float> samples;
    struct Block {
        const char* what;
        int count, size;
        bool changing;
        uint8_t held;
        bool tone, speakerOff;
    };
    const Block blocks[] = {
        {"changing levels", 6, 441, true, 0, false, false},
        {"one level held", 40, 441, false, 90, false, false},
        {"the lowest level held", 20, 441, false, 0, false, false},
        {"a jump to the highest, beyond the output's range", 30, 16, false, 255, false, false},
        {"the decay on until near the smallest double", 1700, 441, false, 255, false, false},
        {"a tone over the held level", 3, 441, false, 255, true, false},
        {"held again", 10, 441, false, 90, false, false},
        {"the DSP's speaker off", 5, 441, true, 0, false, true},
    };
    for (const Block& b : blocks) {
        changing = b.changing;
        heldLevel = b.held;
        if (b.tone) pc::Tone(440);
        if (b.speakerOff) pc::PortOut(0x22C, 0xD3);
        samples.assign(static_cast<size_t>(b.size), 0.0f);
        for (int k = 0; k < b.count; ++k) {
            levelsSent.clear();
            const uint8_t before = lastLevel;
            RenderAudio(samples.data(), b.size);
            const size_t n = levelsSent.size();
            const double hz = b.tone ? 1193180.0 / (1193180 / 440) : 0.0;
            for (size_t i = 0; i < samples.size(); ++i) {
                const uint8_t level = n ? levelsSent[std::min(n - 1, i * n / samples.size())] : before;
                ASSERT_EQ(samples[i], SynthSample(reference, level, !b.speakerOff, hz))
                    << b.what << ", buffer " << k << ", sample " << i;
            }
        }
        if (b.tone) pc::Silence();
        if (b.count > 1000) {
            EXPECT_LT(std::fabs(reference.previousOut), 1e-280) << b.what;
        }
    }
}
