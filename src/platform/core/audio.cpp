// The PC's analogue audio output, and the real-time rendering of it for a back end's
// audio output: the timer interrupts run for the samples asked for, sample and hold.
#include "platform/core/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/machine.h"
#include "platform/ports.h"

float SynthSample(AudioSynth& synth, uint8_t dacLevel, bool dspSpeakerOn, double speakerHz) {
    double in = dspSpeakerOn ? (static_cast<int>(dacLevel) - 128) / 128.0 * 0.8 : 0.0;
    if (speakerHz > 0.0) {
        synth.speakerPhase += speakerHz / synth.rate;
        synth.speakerPhase -= std::floor(synth.speakerPhase);
        in += synth.speakerPhase < 0.5 ? 0.25 : -0.25;
    }
    // One-pole high-pass at about 8 Hz.
    const double r = 1.0 - 2.0 * 3.14159265358979 * 8.0 / synth.rate;
    double out = in - synth.previousIn + r * synth.previousOut;
    synth.previousIn = in;
    synth.previousOut = out;
    if (out > 1.0) out = 1.0;
    if (out < -1.0) out = -1.0;
    return static_cast<float>(out);
}

float AnalogueSample(AudioSynth& synth) {
    return SynthSample(synth, machine.blaster.dacLevel, machine.blaster.speakerOn, SpeakerFrequency());
}

void RenderAudio(float* samples, int count) {
    auto& out = machine.audioOut;
    std::lock_guard interrupts(interruptMutex);
    bool installed;
    double rate;
    {
        std::lock_guard devices(deviceMutex);
        installed = TimerInterruptInstalled();
        rate = static_cast<double>(kTimerClock) / static_cast<double>(TimerInterruptPeriod());
    }
    out.levels.clear();
    if (installed && machine.interruptsEnabled) {
        out.interruptsOwed += count * rate / out.synth.rate;
        const int n = static_cast<int>(out.interruptsOwed);
        out.interruptsOwed -= n;
        try {
            // The devices stay locked through the whole run of interrupts: each port the
            // routines touch then only counts up a lock this thread holds (some fifty
            // interrupts a buffer, several ports each), and the foreground waits at most
            // that long.
            std::lock_guard devices(deviceMutex);
            for (int i = 0; i < n; ++i) {
                RunTimerInterrupt();
                out.levels.push_back(machine.blaster.dacLevel);
            }
            out.counts.interrupts += static_cast<uint64_t>(n);
            out.counts.samplesWithInterrupts += static_cast<uint64_t>(count);
        } catch (...) {
            // An interrupt routine must not end the run from here; the music stops.
            std::lock_guard devices(deviceMutex);
            pc::SetInterruptVector(kTimerVector, kBiosTimerHandler);
        }
    } else if (!installed) {
        out.interruptsOwed = 0.0;
    }
    double hz;
    bool speakerOn;
    uint8_t held;
    {
        std::lock_guard devices(deviceMutex);
        hz = SpeakerFrequency();
        speakerOn = machine.blaster.speakerOn;
        held = machine.blaster.dacLevel;
    }
    const size_t levels = out.levels.size();
    for (int i = 0; i < count; ++i) {
        // Each card sample is held until the next, as the card's DAC holds it.
        const uint8_t level =
            levels ? out.levels[std::min(levels - 1, static_cast<size_t>(i) * levels / static_cast<size_t>(count))]
                   : held;
        samples[i] = SynthSample(out.synth, level, speakerOn, hz);
    }
}

AudioCounts RenderedAudio() { return machine.audioOut.counts; }
