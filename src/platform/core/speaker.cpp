// The PC speaker: timer counter 2 in mode 3 gated onto the speaker by port 61h.
//
//   61h  bit 0: gate of counter 2, bit 1: speaker data; both set = the counter's square
//        wave is heard (in any other mode than 3 it is not)
//   42h, 43h  the counter's frequency (timer.cpp)
#include <cmath>
#include "platform/core/machine.h"
#include "platform/ports.h"

uint8_t SpeakerGateRead() { return machine.port61; }

void SpeakerGateWrite(uint8_t value) {
    machine.port61 = value;
    LogSpeaker();
}

void LogSpeaker() {
    double hz = SpeakerFrequency();
    uint16_t tone = static_cast<uint16_t>(std::lround(hz));
    // The first change is logged even to 0 hz, as the log always began.
    if (machine.toneChanges > 0 && machine.tone == tone) return;
    machine.tone = tone;
    ++machine.toneChanges;
    if (machine.keepLogs) machine.toneLog.emplace_back(TicksToSeconds(machine.now), tone);
}

uint64_t SpeakerChanges() { return machine.toneChanges; }

const std::vector<std::pair<double, uint16_t>>& ToneLog() { return machine.toneLog; }

double SpeakerFrequency() {
    if ((machine.port61 & kSpeakerGateAndData) != kSpeakerGateAndData || machine.pitMode[2] != 3) return 0.0;
    return static_cast<double>(kTimerClock) / machine.pitDivisor[2];
}

void pc::Tone(uint16_t hz) {
    if (hz < 19) hz = 19;  // the count must fit 16 bits
    uint16_t divisor = static_cast<uint16_t>(kTimerClock / hz);
    pc::PortOut(kPitControlPort, kPitChannel2SquareWave);
    pc::PortOut(kPitChannel2Port, pc::LowByte(divisor));
    pc::PortOut(kPitChannel2Port, pc::HighByte(divisor));
    pc::PortOut(kSpeakerGatePort, pc::PortIn(kSpeakerGatePort) | kSpeakerGateAndData);
}

void pc::Silence() {
    pc::PortOut(kSpeakerGatePort, pc::PortIn(kSpeakerGatePort) & static_cast<uint8_t>(~kSpeakerGateAndData));
}
