#include "platform/core/audio.h"

#include <cmath>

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
