// The PC's analogue audio output, and the real-time rendering of it for a back end's
// audio output: the timer interrupts run for the samples asked for, sample and hold.
#include "platform/core/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {

// The high-pass's pole for the synth's rate: about 8 Hz.
double HighPassPole(const AudioSynth& synth) { return 1.0 - 2.0 * 3.14159265358979 * 8.0 / synth.rate; }

// The card's part of the analogue input: its DAC level while the DSP's speaker is on.
inline double CardInput(uint8_t dacLevel, bool dspSpeakerOn) {
    return dspSpeakerOn ? (static_cast<int>(dacLevel) - 128) / 128.0 * 0.8 : 0.0;
}

// One output sample, `r` the synth's HighPassPole (a loop works it out once).
inline float NextSample(AudioSynth& synth, uint8_t dacLevel, bool dspSpeakerOn, double speakerHz, double r) {
    double in = CardInput(dacLevel, dspSpeakerOn);
    if (speakerHz > 0.0) {
        synth.speakerPhase += speakerHz / synth.rate;
        synth.speakerPhase -= std::floor(synth.speakerPhase);
        in += synth.speakerPhase < 0.5 ? 0.25 : -0.25;
    }
    // One-pole high-pass.
    double out = in - synth.previousIn + r * synth.previousOut;
    synth.previousIn = in;
    synth.previousOut = out;
    if (out > 1.0) out = 1.0;
    if (out < -1.0) out = -1.0;
    return static_cast<float>(out);
}

}  // namespace

float SynthSample(AudioSynth& synth, uint8_t dacLevel, bool dspSpeakerOn, double speakerHz) {
    return NextSample(synth, dacLevel, dspSpeakerOn, speakerHz, HighPassPole(synth));
}

float AnalogueSample(AudioSynth& synth) {
    return SynthSample(synth, machine.blaster.dacLevel, machine.blaster.speakerOn, SpeakerFrequency());
}

void RenderAudio(float* samples, int count) {
    auto& out = machine.audioOut;
    std::lock_guard interrupts(interruptMutex);
    bool installed;
    double rate, hz;
    bool speakerOn;
    uint8_t held;
    {
        // The devices stay locked from the look at the timer through the whole run of
        // interrupts to the state the synth reads after them: each port the routines
        // touch then only counts up a lock this thread holds (some fifty interrupts a
        // buffer, several ports each), and the foreground waits at most that long.
        std::lock_guard devices(deviceMutex);
        installed = TimerInterruptInstalled();
        rate = static_cast<double>(kTimerClock) / static_cast<double>(TimerInterruptPeriod());
        out.levels.clear();
        if (installed && machine.interruptsEnabled) {
            out.interruptsOwed += count * rate / out.synth.rate;
            const int n = static_cast<int>(out.interruptsOwed);
            out.interruptsOwed -= n;
            try {
                for (int i = 0; i < n; ++i) {
                    RunTimerInterrupt();
                    out.levels.push_back(machine.blaster.dacLevel);
                }
                out.counts.interrupts += static_cast<uint64_t>(n);
                out.counts.samplesWithInterrupts += static_cast<uint64_t>(count);
            } catch (...) {
                // An interrupt routine must not end the run from here; the music stops.
                pc::SetInterruptVector(kTimerVector, kBiosTimerHandler);
            }
        } else if (!installed) {
            out.interruptsOwed = 0.0;
        }
        hz = SpeakerFrequency();
        speakerOn = machine.blaster.speakerOn;
        held = machine.blaster.dacLevel;
    }
    // The synth's state in a local for the loop, that the compiler may keep it in
    // registers: the same arithmetic, sample by sample.
    AudioSynth synth = out.synth;
    const double r = HighPassPole(synth);
    const size_t levels = out.levels.size(), n = static_cast<size_t>(std::max(count, 0));
    // While the input stands still (the speaker silent, one card level held), a sample is
    // the input less itself (+0.0) plus the pole times the last output, as NextSample
    // works it out. `count` such samples from `last`: a decay from within the output's
    // range stays within it, nothing to clamp; and the +0.0 changes a sum only when the
    // product is zero, so a product that stays far from the smallest double through the
    // buffer is the sample.
    // The pole to the buffer's length, worked out again only for another length or rate.
    static thread_local double decayPole = 0.0, leastDecay = 0.0;
    static thread_local size_t decayLength = 0;
    if (decayPole != r || decayLength != n) {
        decayPole = r;
        decayLength = n;
        leastDecay = std::pow(r, static_cast<double>(n));
    }
    auto decay = [&](float* to, size_t samplesThere, double& last) {
        if (std::fabs(last) <= 1.0 && std::fabs(last) * leastDecay > 1e-290) {
            for (size_t i = 0; i < samplesThere; ++i) {
                last = r * last;
                to[i] = static_cast<float>(last);
            }
            return;
        }
        for (size_t i = 0; i < samplesThere; ++i) {
            last = 0.0 + r * last;
            to[i] = static_cast<float>(std::clamp(last, -1.0, 1.0));
        }
    };
    auto inputOf = [&](uint8_t level) { return CardInput(level, speakerOn); };
    bool still = hz <= 0.0 && inputOf(levels ? out.levels[0] : held) == synth.previousIn;
    for (size_t k = 1; still && k < levels; ++k) still = inputOf(out.levels[k]) == inputOf(out.levels[0]);
    if (still) {
        decay(samples, n, synth.previousOut);
        out.synth = synth;
        return;
    }
    // Each card sample is held until the next, as the card's DAC holds it: output sample
    // i holds card sample i * levels / count.
    if (hz <= 0.0 && levels > 0) {
        // Without the speaker's tone, card sample j's run of output samples, i from
        // ceil(j * n / levels) up to the next run's first: its first sample takes the new
        // input, the rest decay.
        size_t i = 0;
        for (size_t j = 0; j < levels; ++j) {
            const size_t end = ((j + 1) * n + levels - 1) / levels;
            if (i >= end) continue;
            const double in = CardInput(out.levels[j], speakerOn);
            const double o = in - synth.previousIn + r * synth.previousOut;
            synth.previousIn = in;
            synth.previousOut = o;
            samples[i] = static_cast<float>(std::clamp(o, -1.0, 1.0));
            decay(samples + i + 1, end - i - 1, synth.previousOut);
            i = end;
        }
        out.synth = synth;
        return;
    }
    size_t at = 0, part = 0;  // at = i * levels / n, part = i * levels % n, stepped without a division
    for (size_t i = 0; i < n; ++i) {
        const uint8_t level = levels ? out.levels[std::min(levels - 1, at)] : held;
        samples[i] = NextSample(synth, level, speakerOn, hz, r);
        part += levels;
        while (part >= n) {
            part -= n;
            ++at;
        }
    }
    out.synth = synth;
}

AudioCounts RenderedAudio() { return machine.audioOut.counts; }
