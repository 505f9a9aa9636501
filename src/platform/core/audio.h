// The PC's analogue audio: the Sound Blaster's DAC level (held between samples, as the
// card's DAC holds it) and the speaker's square wave, through the card's coupling
// capacitor (a gentle high-pass that removes the DC level).
#pragma once

#include <cstdint>

struct AudioSynth {
    double rate = 44100.0;  // output samples a second
    double speakerPhase = 0.0;
    double previousIn = 0.0, previousOut = 0.0;
};

// One output sample in -1..1.
float SynthSample(AudioSynth& synth, uint8_t dacLevel, bool dspSpeakerOn, double speakerHz);
