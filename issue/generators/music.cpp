// Composes the magazine's background music and writes it as a four-channel,
// 31-sample tracker module with the tag "M.K.":
//
//   issue_music_generator ISSUE_DIR
//
// writes ISSUE_DIR/music/keb.snd, exactly 67,978 bytes. Every sample is
// synthesised here from fixed formulas and seeds, so every run writes the same
// bytes.
//
// The magazine's player mixes at about 4,716 Hz without interpolation, steps
// through a sample by 194,304 / period 256ths of a byte per output sample and
// runs 50.2 ticks a second. The samples are made for that: drums and one-shots
// at the rate that period 762 (D-1) plays, one byte per output sample; tones
// as periodic waves whose partials stay below about 2.5 kHz at the highest
// note each sample is used for, with one sample per register so that low notes
// keep their harmonics. Every tonal sample is played in the period table's top
// octave where possible, so that its steps are long and the images of the
// drop-sample resampling stay faint.
//
// A tone's loop holds whole cycles, at least 1,024 bytes of them. When the player
// runs past a loop's end it starts the loop again at its first byte and drops the
// overshoot, up to a step's worth of bytes (six at the top notes): over a loop of
// one 32-byte cycle that lost part of a cycle on every pass and played the note up
// to two semitones flat; over 1,024 bytes it costs a few cents at most.
//
// The song uses only what plays the same in the magazine and in other players:
// notes with their sample, set volume (C), speed 1..31 (F), slides (1, 2),
// volume slides with one nibble (A). A note never comes without its sample
// number and no sample number comes without a note. Looped samples loop from
// a word after 0, non-looped ones have loop start 0 and length 1 word.
//
// The sample names carry the credits and the greetings, 22 characters a line,
// as trackers show them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kModuleBytes = 67978;
constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kSampleSlots = 31;

// Bytes a second that period 1 plays in the magazine's player: 4,716.13 output
// samples a second of 194,304 / 256 bytes.
constexpr double kClock = 1193180.0 / 253.0 * 194304.0 / 256.0;

// The period table, C-1 (856) to B-3 (113), index 0..35.
constexpr std::array<int, 36> kPeriods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr int kOneShotIndex = 2;  // D-1, period 762: 0.99 bytes per output sample

double Rate(int index) { return kClock / kPeriods[index]; }
const double kOneShotRate = Rate(kOneShotIndex);

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "issue_music_generator: %s\n", what.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------
// Synthesis helpers

struct Rng {
    uint32_t state;
    double Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

// Weight of a partial that sounds at hz when its sample plays its highest note:
// full up to 2 kHz, nothing from 2.35 kHz (half the player's rate), a smooth fall
// between.
double Band(double hz) {
    constexpr double pass = 2000.0, stop = 2350.0;
    if (hz <= pass) return 1.0;
    if (hz >= stop) return 0.0;
    const double c = std::cos((hz - pass) / (stop - pass) * kPi / 2);
    return c * c;
}

// Spread phases (Schroeder) keep the crest of a many-partial wave low, so the
// 8-bit range holds more of the sound.
double Phase(int k, int partials) { return kPi * k * (k - 1) / std::max(partials, 1); }

// Two-pole low-pass magnitude at r = frequency / cutoff.
double LowPass(double r, double q) { return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q)); }

// 1 at t = 0 falling to exactly 0 at t = end, exponentially with time constant tau.
double Settle(double t, double end, double tau) {
    if (t >= end) return 0.0;
    const double e = std::exp(-end / tau);
    return (std::exp(-t / tau) - e) / (1 - e);
}

double Smooth(double x) {  // 0..1 -> 0..1, zero slope at both ends
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

struct OnePole {
    double a, y = 0;
    explicit OnePole(double hz, double rate) : a(1 - std::exp(-2 * kPi * hz / rate)) {}
    double Low(double x) { return y += a * (x - y); }
    double High(double x) { return x - Low(x); }
};

constexpr double kPeak = 122.0;

struct Sample {
    std::string name;
    std::vector<int8_t> data;
    int volume = 64;
    int loopStart = 0;   // bytes, even; used only when loopLength > 0
    int loopLength = 0;  // bytes, even
};

// Scales the wave to a peak of kPeak and rounds it: a few steps below the 8-bit
// range, so that no sample runs flat along its top.
Sample Make(std::string name, std::vector<double> wave, int volume, int loopStart = 0, int loopLength = 0) {
    if (wave.size() % 2) wave.push_back(0.0);
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::abs(v));
    Sample s;
    s.name = std::move(name);
    s.volume = volume;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    for (double v : wave) s.data.push_back(static_cast<int8_t>(std::lround(v / peak * kPeak)));
    return s;
}

// A slot that carries only its name: eight silent bytes at volume 0.
Sample Silence(std::string name) {
    Sample s;
    s.name = std::move(name);
    s.volume = 0;
    s.data.assign(8, 0);
    return s;
}

void FadeTail(std::vector<double>& wave, double seconds, double rate) {
    const int n = std::min<int>(static_cast<int>(seconds * rate), static_cast<int>(wave.size()));
    for (int i = 0; i < n; ++i) wave[wave.size() - 1 - i] *= static_cast<double>(i) / n;
}

// The shortest loop of a tone: whole cycles, at least this many bytes.
constexpr int kMinimumLoop = 1024;

// A tonal sample for one register: `cycle` bytes a period, its highest note at
// period table index `top`. Partial k then sounds at most k * Hz(top).
struct Register {
    int cycle;
    int top;
    int loop = kMinimumLoop;  // bytes, a whole number of cycles
    double Hz(int k) const { return k * Rate(top) / cycle; }
};

// A periodic tone whose partial amplitudes change with time: amp(k, t) for
// partial k at byte t. From byte `attack` on the amplitudes must be constant,
// and the register's loop of whole cycles after it is the loop.
template <class Amp>
Sample Tone(std::string name, const Register& reg, int partials, int attackCycles, int volume, Amp amp) {
    const int attack = attackCycles * reg.cycle;
    const int loop = reg.loop;
    if (loop < kMinimumLoop || loop % reg.cycle) Fail(name + ": a loop of whole cycles, 1,024 bytes or more");
    std::vector<double> wave(attack + loop);
    for (int t = 0; t < static_cast<int>(wave.size()); ++t) {
        double v = 0;
        for (int k = 1; k <= partials; ++k) {
            const double a = amp(k, std::min(t, attack)) * Band(reg.Hz(k));
            if (a != 0) v += a * std::sin(2 * kPi * k * t / reg.cycle + Phase(k, partials));
        }
        wave[t] = v;
    }
    return Make(std::move(name), std::move(wave), volume, attack, loop);
}

// ---------------------------------------------------------------------------
// Drums and one-shots, at the one-shot rate

std::vector<double> KickWave(double seconds) {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(seconds * r));
    Rng rng{0x4b1c7u};
    OnePole click(900, r);
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        phase += (46 + 125 * std::exp(-t / 0.028)) / r;
        const double body = std::sin(2 * kPi * phase) * std::min(1.0, t / 0.0015) * std::exp(-t / 0.12);
        const double snap = click.Low(rng.Next()) * std::exp(-t / 0.004) * 1.4;
        w[i] = std::tanh(1.7 * (body + snap));
    }
    FadeTail(w, 0.02, r);
    return w;
}

Sample Kick() { return Make("kick", KickWave(0.22), 64); }

Sample Snare() {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(0.20 * r));
    Rng rng{0x5e4a3u};
    OnePole bright(500, r);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        p1 += (178 + 40 * std::exp(-t / 0.015)) / r;
        p2 += 331 / r;
        const double body =
            0.8 * std::sin(2 * kPi * p1) * std::exp(-t / 0.045) + 0.35 * std::sin(2 * kPi * p2) * std::exp(-t / 0.022);
        const double noise = bright.High(rng.Next()) * std::exp(-t / 0.07) * 1.1;
        w[i] = std::tanh(1.4 * (body + noise) * std::min(1.0, t / 0.001));
    }
    FadeTail(w, 0.02, r);
    return Make("snare", std::move(w), 64);
}

// Noise through `stages` one-pole high-passes at `cut` Hz: the stuff of cymbals.
std::vector<double> Noise(int bytes, uint32_t seed, double cut, int stages = 2) {
    std::vector<double> w(bytes);
    Rng rng{seed};
    std::array<OnePole, 3> h = {OnePole(cut, kOneShotRate), OnePole(cut, kOneShotRate), OnePole(cut, kOneShotRate)};
    for (double& v : w) {
        v = rng.Next();
        for (int k = 0; k < std::min(stages, 3); ++k) v = h[k].High(v);
    }
    return w;
}

// The metallic partials of a cymbal, between 1.6 kHz and the top of what the
// player's rate carries, in pairs that beat against each other.
double Ring(double t, double spread) {
    constexpr std::array<double, 6> hz = {1621, 1759, 1889, 1987, 2083, 2179};
    double v = 0;
    for (size_t k = 0; k < hz.size(); ++k) {
        const double f = hz[k] * (1 + spread * (k % 2 ? 1 : -1));
        v += std::sin(2 * kPi * f * t + k * 1.7) / hz.size();
    }
    return v;
}

// A hat: high-passed noise over rings, hit at once (no ramp), a quick fall to a
// short tail so that it ticks rather than hisses.
std::vector<double> Metal(double seconds, double decay, uint32_t seed, double cut) {
    const double r = kOneShotRate;
    std::vector<double> w = Noise(static_cast<int>(seconds * r), seed, cut, 3);
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        const double env = 0.5 * std::exp(-t / (decay * 0.4)) + 0.5 * std::exp(-t / decay);
        w[i] = (w[i] + 0.5 * Ring(t, 0.004)) * env;
    }
    FadeTail(w, std::min(0.02, seconds / 4), r);
    return w;
}

Sample ClosedHat() { return Make("closed hat", Metal(0.05, 0.016, 0x4a7u, 2000), 64); }
Sample OpenHat() { return Make("open hat", Metal(0.18, 0.07, 0x0b3au, 1800), 64); }

// A crash cymbal over a kick, so that one channel can mark a downbeat with both.
Sample Crash(int bytes) {
    const double r = kOneShotRate;
    std::vector<double> w(bytes);
    const std::vector<double> kick = KickWave(0.30);
    std::vector<double> noise = Noise(bytes, 0xc7a5u, 1700, 3);
    double power = 1e-12;
    for (double v : noise) power += v * v;
    for (double& v : noise) v *= 0.5 / std::sqrt(power / bytes);  // the high-passes leave little
    Rng rng{0xc7a6u};
    for (int i = 0; i < bytes; ++i) {
        const double t = i / r;
        const double env = 0.55 * std::exp(-t / 0.42) + 0.45 * std::exp(-t / 0.06);
        const double metal = Ring(t, 0.006 + 0.003 * std::sin(t * 9)) * (0.6 + 0.4 * rng.Next()) * 0.5;
        const double v = (noise[i] + metal) * env * 0.6;
        w[i] = v + (i < static_cast<int>(kick.size()) ? 0.7 * kick[i] : 0.0);
    }
    FadeTail(w, 0.25, r);
    return Make("crash", std::move(w), 64);
}

Sample Tom() {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(0.24 * r));
    Rng rng{0x7031u};
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        phase += (112 + 75 * std::exp(-t / 0.05)) / r;
        const double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.13);
        const double hit = rng.Next() * std::exp(-t / 0.006) * 0.5;
        w[i] = std::tanh(1.5 * (body + hit) * std::min(1.0, t / 0.001));
    }
    FadeTail(w, 0.03, r);
    return Make("tom", std::move(w), 60);
}

Sample Clap() {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(0.18 * r));
    Rng rng{0xc1a9u};
    OnePole hp(700, r), lp(1900, r);
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        double env = 0;
        for (double start : {0.0, 0.011, 0.022})
            if (t >= start && t < start + 0.011) env = std::max(env, std::exp(-(t - start) / 0.004));
        if (t >= 0.033) env = std::max(env, 0.8 * std::exp(-(t - 0.033) / 0.055));
        w[i] = lp.Low(hp.High(rng.Next())) * env;
    }
    FadeTail(w, 0.02, r);
    return Make("clap", std::move(w), 60);
}

// A cymbal swelling towards its end: `bytes` long, it ends on the downbeat
// three rows after it starts (6 ticks of 94 output samples a row).
Sample ReverseCymbal(int bytes) {
    const double r = kOneShotRate;
    std::vector<double> w = Noise(bytes, 0x2e7u, 900);
    for (int i = 0; i < bytes; ++i) {
        const double t = i / r, end = bytes / r;
        w[i] *= std::exp(-(end - t) / 0.22) * Smooth(t / 0.05);
    }
    for (int i = 0; i < 24 && i < bytes; ++i) w[bytes - 1 - i] *= i / 24.0;
    return Make("reverse cymbal", std::move(w), 48);
}

Sample Shaker() {
    const double r = kOneShotRate;
    std::vector<double> w = Noise(static_cast<int>(0.11 * r), 0x5a4eu, 1500);
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        w[i] *= Smooth(t / 0.018) * std::exp(-std::max(0.0, t - 0.02) / 0.025);
    }
    return Make("shaker", std::move(w), 40);
}

Sample Rim() {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(0.07 * r));
    Rng rng{0x41bu};
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        w[i] = (std::sin(2 * kPi * 820 * t) * 0.8 + std::sin(2 * kPi * 1370 * t) * 0.4 +
                rng.Next() * 0.5 * std::exp(-t / 0.003)) *
               std::exp(-t / 0.012);
    }
    FadeTail(w, 0.01, r);
    return Make("rim", std::move(w), 52);
}

// A power chord (root, fifth, octaves) of brassy saws with a noise burst: an
// orchestra hit that fits minor and major chords alike. Native root A3.
Sample OrchestraHit() {
    const double r = kOneShotRate;
    std::vector<double> w(static_cast<int>(0.36 * r));
    Rng rng{0x0c4u};
    OnePole lp(1500, r);
    constexpr std::array<double, 5> tones = {110.0, 220.0, 330.0, 440.0, 660.0};
    constexpr std::array<double, 5> levels = {0.7, 1.0, 0.8, 0.6, 0.35};
    std::array<double, 5> phase{};
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = i / r;
        const double bend = 1 + 0.025 * std::exp(-t / 0.025);
        double v = 0;
        for (size_t j = 0; j < tones.size(); ++j) {
            phase[j] += tones[j] * bend / r;
            for (int k = 1; tones[j] * k <= 1500; ++k)
                v += levels[j] / k * std::sin(2 * kPi * k * phase[j] + Phase(k, 12)) * Band(tones[j] * k * 1.6);
        }
        const double env = std::min(1.0, t / 0.004) * (0.85 * std::exp(-t / 0.14) + 0.15 * std::exp(-t / 0.5));
        w[i] = (v + lp.Low(rng.Next()) * 2.5 * std::exp(-t / 0.012)) * env;
    }
    FadeTail(w, 0.04, r);
    return Make("orchestra hit", std::move(w), 64);
}

// ---------------------------------------------------------------------------
// Tones, one sample per register

// A plucked saw through a resonant low-pass that closes, then sustains.
Sample Bass(std::string name, const Register& reg) {
    constexpr int attack = 4;
    return Tone(std::move(name), reg, 48, attack, 64, [&](int k, int t) {
        const double c = static_cast<double>(t) / reg.cycle;
        const double w = Settle(c, attack, 2.0);
        const double cutoff = 5.0 + 12.0 * w;  // in partials
        return Smooth(c / 0.15) * (0.8 + 0.35 * w) / k * LowPass(k / cutoff, 1.7);
    });
}

Sample SubBass(const Register& reg) {
    return Tone("sub bass", reg, 3, 2, 48, [&](int k, int t) {
        const double a = Smooth(static_cast<double>(t) / reg.cycle / 2.0);
        return a * (k == 1 ? 1.0 : k == 2 ? 0.28 : 0.1);
    });
}

// A 30% pulse with a brighter, louder start.
Sample PulseLead(std::string name, const Register& reg) {
    constexpr int attack = 10;
    return Tone(std::move(name), reg, 16, attack, 58, [&](int k, int t) {
        const double c = static_cast<double>(t) / reg.cycle;
        const double w = Settle(c, attack, 4.0);
        const double a = std::sin(kPi * k * 0.3) / k;
        return a * Smooth(c / 1.5) * (0.82 + 0.18 * w) * (k > 1 ? 1 + 0.4 * w : 1.0);
    });
}

// A saw whose brightness swells and settles, like a brass section.
Sample BrassLead(std::string name, const Register& reg) {
    constexpr int attack = 16;
    return Tone(std::move(name), reg, 16, attack, 58, [&](int k, int t) {
        const double c = static_cast<double>(t) / reg.cycle;
        const double swell = Smooth(c / 4.0);
        const double cutoff = 2.0 + 5.5 * swell + 2.0 * swell * Settle(c, attack, 5.0);
        return swell * (0.9 + 0.1 * Smooth(c / 8.0)) / k * LowPass(k / cutoff, 1.1);
    });
}

// A plucked string: bright and loud at first, its upper partials dying first.
Sample Pluck(std::string name, const Register& reg, int attack) {
    return Tone(std::move(name), reg, 16, attack, 58, [&](int k, int t) {
        const double c = static_cast<double>(t) / reg.cycle;
        const double dying = std::exp(-c * (0.02 + 0.018 * k * k) * 24.0 / attack);
        const double body = 0.32 + 0.68 * Settle(c, attack, attack / 2.0);
        return Smooth(c * 4) * body * (0.4 + 0.6 * dying) / std::pow(k, 0.9);
    });
}

// A breathy flute: nearly a sine, with noise in its onset.
Sample Flute(std::string name, const Register& reg) {
    constexpr int attack = 12;
    Sample s = Tone(std::move(name), reg, 4, attack, 58, [&](int k, int t) {
        const double c = static_cast<double>(t) / reg.cycle;
        constexpr std::array<double, 4> level = {1.0, 0.22, 0.1, 0.035};
        return level[k - 1] * Smooth(c / 5.0) * (1 + 0.12 * std::sin(kPi * std::min(1.0, c / 8.0)));
    });
    Rng rng{0xf1u};
    OnePole lp(1200, Rate(reg.top)), hp(400, Rate(reg.top));
    const int attackBytes = attack * reg.cycle;
    for (int t = 0; t < attackBytes; ++t) {
        const double c = static_cast<double>(t) / reg.cycle;
        const double breath = lp.Low(hp.High(rng.Next())) * 90.0 * Settle(c, attack, 3.0) * Smooth(c);
        s.data[t] = static_cast<int8_t>(std::clamp<long>(std::lround(s.data[t] * 0.85 + breath), -122, 122));
    }
    for (int t = attackBytes; t < static_cast<int>(s.data.size()); ++t)
        s.data[t] = static_cast<int8_t>(std::lround(s.data[t] * 0.85));
    return s;
}

// A chord pad: each chord tone twice, a cycle apart over the loop, so that the
// pairs beat slowly. Tones are given as cycles over the loop of `loop` bytes;
// `topRate` is the rate of the highest root it plays.
struct ChordTone {
    int cycles;
    double level;
};

Sample Chord(std::string name, const std::vector<ChordTone>& tones, int loop, int attack, double topRate, double tilt,
             int volume, double attackSmooth) {
    std::vector<double> wave(attack + loop);
    for (const ChordTone& tone : tones) {
        for (int k = 1; k <= 24; ++k) {
            const double hz = k * tone.cycles * topRate / loop;
            const double a = tone.level * Band(hz) / std::pow(k, tilt);
            if (a < 1e-4) continue;
            const double ph = Phase(k, 24) + tone.cycles * 0.37;
            for (int t = 0; t < attack + loop; ++t)
                wave[t] += a * std::sin(2 * kPi * k * tone.cycles * (t % loop) / loop + ph);
        }
    }
    for (int t = 0; t < attack; ++t) wave[t] *= Smooth(t / attackSmooth);
    return Make(std::move(name), std::move(wave), volume, attack, loop);
}

// ---------------------------------------------------------------------------
// The song

struct Cell {
    int period = 0;
    int sample = 0;
    int effect = 0;
    int param = 0;
};
using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

// A note range of an instrument played by one sample: note n (MIDI numbering,
// C4 = 60) plays at period table index n - base.
struct Variant {
    int sample;
    int low, high;
    int base;
};

struct Instrument {
    std::string_view name;
    std::vector<Variant> variants;
};

struct Song {
    std::vector<Sample> samples;  // slot 1 first
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
};

const Instrument& Find(const Song& song, std::string_view name) {
    for (const Instrument& i : song.instruments)
        if (i.name == name) return i;
    Fail("no instrument " + std::string(name));
}

int Hex(std::string_view s) {
    int v = 0;
    for (char c : s) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) Fail("bad hex digit in " + std::string(s));
        v = v * 16 + d;
    }
    return v;
}

void SetEffect(Cell& cell, std::string_view effect) {
    if (effect.size() != 3) Fail("an effect is three hex digits: " + std::string(effect));
    cell.effect = Hex(effect.substr(0, 1));
    cell.param = Hex(effect.substr(1));
}

int NoteNumber(std::string_view s) {
    constexpr std::string_view letters = "c d ef g a b";
    const size_t at = letters.find(s[0]);
    if (at == std::string_view::npos || s[0] == ' ') Fail("bad note " + std::string(s));
    size_t i = 1;
    int n = static_cast<int>(at);
    if (i < s.size() && s[i] == '#') ++n, ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9') Fail("note without octave: " + std::string(s));
    return n + 12 * (s[i] - '0' + 1);
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// One channel of a pattern from a line of tokens, one token a note:
//   a4  c#5        a note of the current instrument ("@name" selects one)
//   .              nothing;  ^ cuts the sound (volume 0);  = holds what plays
//   *N             the token lasts N rows (rows after the first are empty)
//   :EFF           effect on the first row, e.g. :C20
//   ~EFF           effect on the following rows (on all rows for "=")
//   v              vibrato from the third row on: slides that swing the note
//                  flat and sharp by the same step and end back on it
//   |              a bar line: must fall on a multiple of 16 rows
// The line must fill the 64 rows. `volume` >= 0 gives every note that volume.
void Line(const Song& song, Pattern& p, int ch, std::string_view text, int volume = -1) {
    const Instrument* ins = nullptr;
    int row = 0;
    for (std::string_view tok : Tokens(text)) {
        const std::string t(tok);
        if (tok == "|") {
            if (row % 16) Fail("bar line at row " + std::to_string(row) + " in: " + std::string(text));
            continue;
        }
        if (tok[0] == '@') {
            ins = &Find(song, tok.substr(1));
            continue;
        }
        size_t i = 0;
        int note = -1;
        const char head = tok[0];
        if (head == '.' || head == '^' || head == '=') {
            i = 1;
        } else {
            i = 1;
            while (i < tok.size() && (tok[i] == '#' || (tok[i] >= '0' && tok[i] <= '9'))) ++i;
            note = NoteNumber(tok.substr(0, i));
        }
        int rows = 1;
        std::string_view first, rest;
        bool vibrato = false;
        while (i < tok.size()) {
            const char m = tok[i];
            if (m == '*') {
                size_t j = i + 1;
                rows = 0;
                while (j < tok.size() && tok[j] >= '0' && tok[j] <= '9') rows = rows * 10 + (tok[j++] - '0');
                i = j;
            } else if (m == ':' || m == '~') {
                (m == ':' ? first : rest) = tok.substr(i + 1, 3);
                i += 4;
            } else if (m == 'v') {
                vibrato = true;
                ++i;
            } else {
                Fail("bad token " + t);
            }
        }
        if (rows < 1 || row + rows > kRows) Fail("token runs past the pattern: " + t + " in: " + std::string(text));
        for (int r = 0; r < rows; ++r) {
            Cell& cell = p[row + r][ch];
            cell = Cell{};
            if (r == 0) {
                if (note >= 0) {
                    if (!ins) Fail("note before an instrument: " + t);
                    const Variant* v = nullptr;
                    for (const Variant& candidate : ins->variants)
                        if (note >= candidate.low && note <= candidate.high) v = &candidate;
                    if (!v) Fail("note out of range for " + std::string(ins->name) + ": " + t);
                    const int index = note - v->base;
                    if (index < 0 || index >= static_cast<int>(kPeriods.size())) Fail("note off the table: " + t);
                    cell.period = kPeriods[index];
                    cell.sample = v->sample;
                    if (volume >= 0) {
                        const char effect[] = {'C', "0123456789ABCDEF"[volume / 16], "0123456789ABCDEF"[volume % 16],
                                               0};
                        SetEffect(cell, effect);
                    }
                }
                if (head == '^') SetEffect(cell, "C00");
                if (!first.empty())
                    SetEffect(cell, first);
                else if (head == '=' && !rest.empty())
                    SetEffect(cell, rest);
            } else if (!rest.empty()) {
                SetEffect(cell, rest);
            } else if (vibrato && r >= 2 && rows >= 4) {
                // Down to flat first, then from flat to sharp and back a row each,
                // and on the last row back to the note from where it swung to.
                const int k = r - 2, last = rows - 3;
                if (k == 0)
                    SetEffect(cell, "201");
                else if (k == last)
                    SetEffect(cell, (k - 1) % 2 == 0 ? "101" : "201");
                else
                    SetEffect(cell, k % 2 ? "102" : "202");
            }
        }
        row += rows;
    }
    if (row != kRows) Fail("line fills " + std::to_string(row) + " rows: " + std::string(text));
}

// The drum channel: one character a row.
struct Drum {
    char key;
    int sample;
    int index;   // period table index it plays at
    int volume;  // -1: the sample's own
};

void Drums(const Song& song, Pattern& p, int ch, std::string_view text, const std::vector<Drum>& kit) {
    int row = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n') continue;
        if (c == '|') {
            if (row % 16) Fail("drum bar line at row " + std::to_string(row));
            continue;
        }
        if (row >= kRows) Fail("drum line too long: " + std::string(text));
        Cell& cell = p[row++][ch];
        cell = Cell{};
        if (c == '.') continue;
        const Drum* d = nullptr;
        for (const Drum& candidate : kit)
            if (candidate.key == c) d = &candidate;
        if (!d) Fail(std::string("no drum ") + c);
        cell.period = kPeriods[d->index];
        cell.sample = d->sample;
        if (d->volume >= 0 && d->volume != song.samples[d->sample - 1].volume) {
            cell.effect = 0xC;
            cell.param = d->volume;
        }
    }
    if (row != kRows) Fail("drum line fills " + std::to_string(row) + " rows: " + std::string(text));
}

// An echo of channel `from` on channel `to`, `delay` rows later and quieter.
void Echo(const Song& song, Pattern& p, int from, int to, int delay, double scale) {
    for (int r = 0; r < kRows; ++r) p[r][to] = Cell{};
    for (int r = 0; r + delay < kRows; ++r) {
        const Cell& src = p[r][from];
        Cell& dst = p[r + delay][to];
        dst = src;
        if (src.period) {
            const int volume = src.effect == 0xC ? src.param : song.samples[src.sample - 1].volume;
            dst.effect = 0xC;
            dst.param = static_cast<int>(std::lround(volume * scale));
        } else if (src.effect == 0xC) {
            dst.param = static_cast<int>(std::lround(src.param * scale));
        }
    }
}

// Sets the speed (ticks a row) from `row` on, on a channel whose effect is free there.
void Speed(Pattern& p, int row, int ch, int ticks) {
    Cell& cell = p[row][ch];
    if (cell.effect || cell.param) Fail("row " + std::to_string(row) + " has no free effect for the speed");
    cell.effect = 0xF;
    cell.param = ticks;
}

// The notes of a line moved by `semitones`, spelt with sharps.
std::string Transpose(std::string_view text, int semitones) {
    static constexpr std::array<std::string_view, 12> names = {"c",  "c#", "d",  "d#", "e",  "f",
                                                               "f#", "g",  "g#", "a",  "a#", "b"};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const bool start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n';
        const char c = text[i];
        if (start && c >= 'a' && c <= 'g') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == '#') ++j;
            if (j >= text.size() || text[j] < '0' || text[j] > '9') Fail("note without octave in a transposed line");
            const int n = NoteNumber(text.substr(i, j + 1 - i)) + semitones;
            out += names[n % 12];
            out += static_cast<char>('0' + n / 12 - 1);
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Holds what plays for `rows` rows, its volume sliding down one step a tick on every
// `every`-th row: a slow fade.
std::string FadeHold(int rows, int every) {
    std::string out;
    for (int r = 0; r < rows; r += every) out += "=~A01 " + (every > 1 ? "=*" + std::to_string(every - 1) + " " : "");
    return out;
}

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) (out += s) += ' ';
    return out;
}

// Bass figures for one bar, from the chord's root in two octaves.
std::string OctaveBar(const std::string& lo, const std::string& hi) { return Repeat(lo + "*2 " + hi + "*2", 4) + "| "; }
std::string DrivingBar(const std::string& lo, const std::string& hi) {
    return lo + "*2 " + lo + "*2 " + hi + "*2 " + lo + "*2 " + lo + "*2 " + lo + "*2 " + hi + "*2 " + lo + "*2 | ";
}
std::string SyncopatedBar(const std::string& lo, const std::string& hi, const std::string& fifth) {
    return lo + "*3 " + lo + "*3 " + hi + "*2 " + lo + "*2 " + fifth + "*2 " + hi + "*2 " + lo + "*2 | ";
}

// Sixteenth-note broken chords, two of eight notes a bar.
std::string ArpBar(std::string_view eight) { return Repeat(eight, 2) + "| "; }

std::string StabBar(const std::string& instrument, const std::string& root) {
    return "@" + instrument + " " + Repeat(". . " + root + "*2~A0A", 4) + "| ";
}
// Stabs on the beat and after it, dotted: 3 + 3 + 2 rows, twice a bar.
std::string DrivenStabBar(const std::string& instrument, const std::string& root) {
    return "@" + instrument + " " + Repeat(root + "*3~A08 " + root + "*3~A08 " + root + "*2~A0A", 2) + "| ";
}

Song Compose() {
    Song song;
    std::vector<Sample>& s = song.samples;

    // Registers: cycle bytes, the highest table index each sample is played at and
    // the loop. Where a sample plays at steps of four bytes and more, its loop is a
    // few cycles longer than 1,024 bytes, at a length where the bytes the wraps drop
    // come to fewer cents at the periods the song plays it at (every pass of the
    // loop starts from the same note start, so the drops repeat exactly).
    const Register bassLow{128, 11}, bassMid{128, 26}, sub{128, 35};
    const Register lead2{64, 35}, lead3{32, 30}, lead4{32, 35, 1120};
    const Register brass2{32, 28, 1184}, brass3{32, 35, 1184};
    const Register pluck1{128, 35, 1280}, pluck2{64, 35, 1536}, pluck3{32, 35, 1152};
    const Register flute{32, 35};

    // Slots 1..31. The crash, slot 5, is made last: its length makes the
    // module exactly kModuleBytes long. Slots 13, 15, 19 and 30 hold no sound,
    // only their names.
    s.push_back(Kick());                            // 1
    s.push_back(Snare());                           // 2
    s.push_back(ClosedHat());                       // 3
    s.push_back(OpenHat());                         // 4
    s.push_back(Sample{"crash", {}, 64, 0, 0});     // 5, below
    s.push_back(Tom());                             // 6
    s.push_back(Clap());                            // 7
    s.push_back(ReverseCymbal(1680));               // 8
    s.push_back(Shaker());                          // 9
    s.push_back(Rim());                             // 10
    s.push_back(Bass("bass e1-b1", bassLow));       // 11
    s.push_back(Bass("bass c2-d3", bassMid));       // 12
    s.push_back(Silence("slot 13"));                // 13
    s.push_back(SubBass(sub));                      // 14
    s.push_back(Silence("slot 15"));                // 15
    s.push_back(PulseLead("lead g4-b4", lead2));    // 16
    s.push_back(PulseLead("lead c5-f#5", lead3));   // 17
    s.push_back(PulseLead("lead g5-b5", lead4));    // 18
    s.push_back(Silence("slot 19"));                // 19
    s.push_back(BrassLead("brass g4-e5", brass2));  // 20
    s.push_back(BrassLead("brass f5-b5", brass3));  // 21
    s.push_back(Pluck("pluck e3-b3", pluck1, 8));   // 22
    s.push_back(Pluck("pluck c4-b4", pluck2, 12));  // 23
    s.push_back(Pluck("pluck c5-b5", pluck3, 24));  // 24
    // Pads: root 48 cycles over a loop of 1,536 bytes (one cycle 32 bytes),
    // played with roots E3..D4 (table index 4..14).
    const double padTop = Rate(14);
    s.push_back(Chord("pad minor",
                      {{48, 1.0}, {49, 0.6}, {72, 0.8}, {71, 0.5}, {96, 0.6}, {97, 0.45}, {115, 0.55}, {114, 0.4}},
                      1536, 384, padTop, 1.0, 64, 384.0));  // 25
    s.push_back(Chord("pad major",
                      {{48, 1.0}, {49, 0.6}, {72, 0.8}, {71, 0.5}, {96, 0.6}, {97, 0.45}, {120, 0.55}, {121, 0.4}},
                      1536, 384, padTop, 1.0, 64, 384.0));  // 26
    // Stabs: just chords, root 64 bytes a cycle: 10:12:15 and 4:5:6, over loops
    // of 20 and 16 root cycles; a cycle of lead-in fades them in.
    s.push_back(Chord("stab minor", {{20, 1.0}, {30, 0.8}, {40, 0.7}, {48, 0.6}}, 1280, 64, Rate(28), 1.0, 52,
                      12.0));  // 27
    s.push_back(Chord("stab major", {{16, 1.0}, {24, 0.8}, {32, 0.7}, {40, 0.6}}, 1024, 64, Rate(28), 1.0, 52,
                      12.0));                  // 28
    s.push_back(OrchestraHit());               // 29
    s.push_back(Silence("slot 30"));           // 30
    s.push_back(Flute("flute g4-b5", flute));  // 31

    song.instruments = {
        {"bass", {{11, 28, 35, 24}, {12, 36, 50, 24}}},
        {"sub", {{14, 28, 59, 24}}},
        {"lead", {{16, 67, 71, 36}, {17, 72, 78, 48}, {18, 79, 83, 48}}},
        {"brass", {{20, 67, 76, 48}, {21, 77, 83, 48}}},
        {"pluck", {{22, 52, 59, 24}, {23, 60, 71, 36}, {24, 72, 83, 48}}},
        {"padm", {{25, 52, 62, 48}}},
        {"padM", {{26, 52, 62, 48}}},
        {"stabm", {{27, 52, 64, 36}}},
        {"stabM", {{28, 52, 64, 36}}},
        {"hit", {{29, 55, 67, 55}}},
        {"flute", {{31, 67, 83, 48}}},
    };

    const std::vector<Drum> kit = {
        {'K', 1, kOneShotIndex, -1},
        {'k', 1, kOneShotIndex, 40},
        {'S', 2, kOneShotIndex, -1},
        {'s', 2, kOneShotIndex, 30},
        {'h', 3, kOneShotIndex, 30},
        {'H', 3, kOneShotIndex, 46},
        {'o', 4, kOneShotIndex, 38},
        {'C', 5, kOneShotIndex, -1},
        {'c', 5, kOneShotIndex, 44},
        {'t', 6, 6, -1},
        {'m', 6, 3, -1},
        {'l', 6, 0, -1},
        {'x', 7, kOneShotIndex, -1},
        {'r', 8, kOneShotIndex, -1},
        {'z', 9, kOneShotIndex, -1},
        {'i', 10, kOneShotIndex, -1},
        {'2', 2, kOneShotIndex, 16},
        {'3', 2, kOneShotIndex, 22},
        {'4', 2, kOneShotIndex, 28},
        {'5', 2, kOneShotIndex, 34},
        {'6', 2, kOneShotIndex, 42},
        {'7', 2, kOneShotIndex, 50},
        {'8', 2, kOneShotIndex, 58},
        // Soft ones for the break.
        {'q', 1, kOneShotIndex, 34},
        {'w', 5, kOneShotIndex, 26},
        {'j', 3, kOneShotIndex, 20},
        {'u', 10, kOneShotIndex, 28},
        {'O', 4, kOneShotIndex, 50},
    };

    enum { kDrum = 0, kBassCh = 1, kMelody = 2, kHarmony = 3 };
    std::vector<Pattern>& pats = song.patterns;
    pats.assign(28, Pattern{});

    // Chords of the theme: Am F C G; its answer: Am F G Am.
    const std::string introArp = "@pluck " + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4") + ArpBar("f3 c4 f4 a4 c5 a4 f4 c4") +
                                 ArpBar("c4 g4 c5 e5 g5 e5 c5 g4") + ArpBar("g3 d4 g4 b4 d5 b4 g4 d4");
    const std::string themePads = "@padm a3*16 | @padM f3*16 | c4*16 | g3*16";
    const std::string answerPads = "@padm a3*16 | @padM f3*16 | g3*16 | @padm a3*16";
    const std::string theme =
        "@lead e5*3 e5*3 d5*2 c5*4 d5*2 e5*2 | f5*6v e5*2 c5*4 a4*4 | "
        "g4*3 c5*3 e5*2 g5*4 f5*2 e5*2 | d5*10v b4*2 c5*2 d5*2";
    const std::string answer =
        "@lead e5*3 e5*3 d5*2 c5*4 d5*2 e5*2 | a5*3 g5*3 f5*2 e5*4 c5*4 | "
        "d5*3 e5*3 f5*2 g5*4 b4*2 d5*2 | c5*2 b4*2 a4*12v";
    const std::string themeBass =
        "@bass " + OctaveBar("a1", "a2") + OctaveBar("f1", "f2") + OctaveBar("c2", "c3") + OctaveBar("g1", "g2");
    const std::string answerBass =
        "@bass " + OctaveBar("a1", "a2") + OctaveBar("f1", "f2") + OctaveBar("g1", "g2") + OctaveBar("a1", "a2");
    const std::string groove = "K.h.S.h.K.hKS.h.";

    // 0: intro, pads and broken chords; a reverse cymbal leads in the drums.
    {
        Pattern& p = pats[0];
        Drums(song, p, kDrum, "................ ................ ................ .............r..", kit);
        Line(song, p, kBassCh, "@sub a1*16 | f1*16 | c2*16 | g1*16");
        Line(song, p, kMelody, introArp);
        Line(song, p, kHarmony, themePads);
        Speed(p, 0, kDrum, 6);
    }
    // 1: the drums and the bass come in.
    {
        Pattern& p = pats[1];
        Drums(song, p, kDrum, "C.h.K.h.K.h.K.h. K.h.K.h.K.h.K.hh K.h.K.h.K.h.K.h. K.h.K.h.K.hKS.SS", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("c2", "c3") +
                 DrivingBar("g1", "g2"));
        Line(song, p, kMelody, introArp, 34);
        Line(song, p, kHarmony, themePads);
    }
    // 2: the theme.
    {
        Pattern& p = pats[2];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.K.hKS.hs", kit);
        Line(song, p, kBassCh, themeBass);
        Line(song, p, kMelody, theme);
        Line(song, p, kHarmony, themePads, 52);
    }
    // 3: the answer, with a tom fill into the second theme.
    {
        Pattern& p = pats[3];
        Drums(song, p, kDrum, groove + " " + groove + " " + groove + " K.h.S.h.t.t.m.l.", kit);
        Line(song, p, kBassCh, answerBass);
        Line(song, p, kMelody, answer);
        Line(song, p, kHarmony, "@padm a3*16 | @padM f3*16 | g3*16 | @padm a3*8:C06 =*8~A10", 52);
    }
    // 4, 5: the second theme on brass over off-beat stabs: Dm Am G C, F Dm E E.
    const std::string clapGroove = "K.H.x.h.K.HKx.ho";
    {
        Pattern& p = pats[4];
        Drums(song, p, kDrum, "C.H.x.h.K.HKx.ho " + clapGroove + " " + clapGroove + " K.H.x.h.K.HKx.xx", kit);
        Line(song, p, kBassCh,
             "@bass " + SyncopatedBar("d2", "d3", "a1") + SyncopatedBar("a1", "a2", "e2") +
                 SyncopatedBar("g1", "g2", "d2") + SyncopatedBar("c2", "c3", "g1"));
        Line(song, p, kMelody,
             "@brass f5*6v e5*2 d5*4 a4*4 | c5*6v b4*2 a4*4 e5*4 | d5*6v c5*2 b4*4 g4*2 b4*2 | "
             "c5*4 e5*4 g5*8v");
        Line(song, p, kHarmony,
             StabBar("stabm", "d4") + StabBar("stabm", "a3") + StabBar("stabM", "g3") + StabBar("stabM", "c4"));
    }
    {
        Pattern& p = pats[5];
        Drums(song, p, kDrum, clapGroove + " " + clapGroove + " " + clapGroove + " K.S.S.S.SSSS5678", kit);
        Line(song, p, kBassCh,
             "@bass " + SyncopatedBar("f1", "f2", "c2") + SyncopatedBar("d2", "d3", "a1") +
                 SyncopatedBar("e1", "e2", "b1") + OctaveBar("e1", "e2"));
        Line(song, p, kMelody,
             "@brass a5*6v g5*2 f5*4 c5*4 | f5*6v e5*2 d5*4 a4*4 | g#4*4 b4*4 e5*4 g#5*4 | "
             "b5*8v a5*2 g#5*2 e5*4");
        Line(song, p, kHarmony,
             StabBar("stabM", "f3") + StabBar("stabm", "d4") + StabBar("stabM", "e3") + StabBar("stabM", "e3"));
    }
    // 6, 7: theme and answer again, the lead echoed on the fourth channel.
    {
        Pattern& p = pats[6];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.K.hKS.SS", kit);
        Line(song, p, kBassCh, themeBass);
        Line(song, p, kMelody, theme);
        Echo(song, p, kMelody, kHarmony, 3, 0.45);
    }
    {
        Pattern& p = pats[7];
        Drums(song, p, kDrum, groove + " " + groove + " " + groove + " K.h.S.h.SSSSm.l.", kit);
        Line(song, p, kBassCh, answerBass);
        Line(song, p, kMelody, answer);
        Echo(song, p, kMelody, kHarmony, 3, 0.45);
    }
    // 8, 9: the break, slower and hushed: flute over pads and a sub bass, F G Em Am,
    // F G Em E; the pad and a snare roll swell back into the bridge.
    {
        Pattern& p = pats[8];
        Drums(song, p, kDrum, "................ ................ ..z...z...z...z. ..z...z...z..zz.", kit);
        Line(song, p, kBassCh, "@sub f1*16 | g1*16 | e1*16 | a1*16", 24);
        Line(song, p, kMelody, "@flute a4*8v c5*4 f5*4 | e5*8v d5*8v | b4*8v g4*4 b4*4 | a4*16v", 26);
        Line(song, p, kHarmony, "@padM f3*16 | g3*16 | @padm e3*16 | a3*16", 28);
        Speed(p, 0, kDrum, 7);
    }
    {
        Pattern& p = pats[9];
        Drums(song, p, kDrum, "q...z.u.q...z.u. q...z.u.q...z.u. q...z.u.q...z.uq 2.2.3.3.44556678", kit);
        Line(song, p, kBassCh, "@sub f1*16 | g1*16 | e1*16 | e1*16", 24);
        Line(song, p, kMelody, "@flute a4*8v c5*4 f5*4 | g5*8v f5*4 d5*4 | e5*12v d5*2 b4*2 | b4*8v g#4*8v", 26);
        Line(song, p, kHarmony, "@padM f3*16 | g3*16 | @padm e3*16 | @padM e3*4:C06 =*12~A10", 28);
    }
    // 10, 11: the bridge: a running riff, orchestra hits, then brass: Am G F E.
    const std::string riff =
        "@pluck a4 c5 e5 a5 e5 c5 a4 c5 e5 a5 e5 c5 b4 c5 d5 e5 | "
        "g4 b4 d5 g5 d5 b4 g4 b4 d5 g5 d5 b4 a4 b4 c5 d5 | "
        "f4 a4 c5 f5 c5 a4 f4 a4 c5 f5 c5 a4 g4 a4 b4 c5 | "
        "e4 g#4 b4 e5 b4 g#4 e4 g#4 b4 e5 g#5 e5 d5 c5 b4 g#4";
    const std::string bridgeBass =
        "@bass " + OctaveBar("a1", "a2") + OctaveBar("g1", "g2") + OctaveBar("f1", "f2") + OctaveBar("e1", "e2");
    {
        Pattern& p = pats[10];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.K.hKS.SS", kit);
        Line(song, p, kBassCh, bridgeBass);
        Line(song, p, kMelody, riff);
        Line(song, p, kHarmony, "@hit a3*6 a3*6 a3*4 | g3*6 g3*6 g3*4 | f4*6 f4*6 f4*4 | e4*6 e4*6 e4*2 e4*2");
        Speed(p, 0, kDrum, 6);
    }
    {
        Pattern& p = pats[11];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.t.t.m.l.", kit);
        Line(song, p, kBassCh, bridgeBass);
        Line(song, p, kMelody,
             "@brass c5*2 e5*2 a5*8v g5*2 e5*2 | d5*2 g5*2 b5*8v a5*2 g5*2 | a5*6v g5*2 f5*4 e5*2 c5*2 | "
             "b4*4 e5*4 g#5*8v");
        Line(song, p, kHarmony, riff, 24);
    }
    // 12: the answer once more after the break, in time again, ending on a held
    // A minor that thins out before the drums drop.
    {
        Pattern& p = pats[12];
        Drums(song, p, kDrum, groove + " " + groove + " " + groove + " C...............", kit);
        Line(song, p, kBassCh,
             "@bass " + OctaveBar("a1", "a2") + OctaveBar("f1", "f2") + OctaveBar("g1", "g2") + "a1*8 =*8~A02");
        Line(song, p, kMelody,
             "@lead e5*3 e5*3 d5*2 c5*4 d5*2 e5*2 | a5*3 g5*3 f5*2 e5*4 c5*4 | "
             "d5*3 e5*3 f5*2 g5*4 b4*2 d5*2 | c5*2 b4*2 a4*8v =*4~A02");
        Line(song, p, kHarmony, "@padm a3*16 | @padM f3*16 | g3*16 | @padm a3*8 =*8~A01", 52);
        Speed(p, 0, kDrum, 6);  // after the break
    }
    // 13, 14, 15: the second theme and the theme once more, rewritten: brass over
    // broken chords, then over driving stabs, then the lead higher over the intro's
    // broken chords, each bar closing on an open hat.
    {
        Pattern& p = pats[13];
        Drums(song, p, kDrum, "C.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.H.x.H.K.xKx.xx", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("d2", "d3") + DrivingBar("a1", "a2") + DrivingBar("g1", "g2") +
                 DrivingBar("c2", "c3"));
        Line(song, p, kMelody,
             "@brass f5*4 a5*2 f5*2 e5*2 d5*2 a4*4 | c5*4 e5*2 c5*2 b4*2 a4*2 e5*4 | "
             "d5*4 g5*2 d5*2 c5*2 b4*2 g4*2 b4*2 | c5*2 e5*2 g5*2 c5*2 e5*8v");
        Line(song, p, kHarmony,
             "@pluck " + ArpBar("d4 f4 a4 d5 f5 d5 a4 f4") + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4") +
                 ArpBar("g3 d4 g4 b4 d5 b4 g4 d4") + ArpBar("c4 g4 c5 e5 g5 e5 c5 g4"),
             28);
    }
    {
        Pattern& p = pats[14];
        Drums(song, p, kDrum, "C.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.t.t.m.m.l.5678", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("f1", "f2") + DrivingBar("d2", "d3") + DrivingBar("e1", "e2") +
                 OctaveBar("e1", "e2"));
        Line(song, p, kMelody,
             "@brass a5*4 c5*2 f5*2 a5*4 g5*4 | f5*4 a4*2 d5*2 f5*4 e5*4 | "
             "e5*2 g#5*2 b5*4 g#5*2 e5*2 b4*4 | b5*4 a5*4 g#5*4 e5*4");
        Line(song, p, kHarmony,
             DrivenStabBar("stabM", "f3") + DrivenStabBar("stabm", "d4") + DrivenStabBar("stabM", "e3") +
                 "@stabM e3*8:C10 =*8~A10");
    }
    {
        Pattern& p = pats[15];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.hO K.h.S.h.K.hKS.hO K.h.S.h.K.hKS.hO K.h.S.hSK.SSS8S8", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("c2", "c3") +
                 DrivingBar("g1", "g2"));
        Line(song, p, kMelody,
             "@lead e5*2 a5*2 e5*2 d5*2 c5*4 d5*2 e5*2 | f5*4 a5*4 f5*2 e5*2 c5*4 | "
             "g5*3 e5*3 c5*2 g5*4 a5*2 g5*2 | d5*4 g5*4 b5*8v");
        Line(song, p, kHarmony, introArp, 26);
    }
    // 16: the breakdown after the first round: drums, bass and orchestra hits,
    // Am F Dm E, the pluck picking out the roots.
    {
        Pattern& p = pats[16];
        Drums(song, p, kDrum, "C...x...K.K.x..i K...x...K.K.x.ii K...x...K.K.x..i K...x.t.t.m.m.l.", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("d2", "d3") +
                 DrivingBar("e1", "e2"));
        Line(song, p, kMelody,
             "@pluck a4*2 . . e5*2 . . a4*2 c5*2 b4*2 e5*2 | f4*2 . . c5*2 . . f4*2 a4*2 c5*2 f4*2 | "
             "d5*2 . . a4*2 . . d5*2 f5*2 e5*2 a4*2 | e5*2 . . b4*2 . . g#4*2 b4*2 e5*2 b5*2",
             40);
        Line(song, p, kHarmony, "@hit a3*8 . . . . a3*4 | f4*8 . . . . f4*4 | d4*8 . . . . d4*4 | e4*8 e4*4 e4*2 e4*2");
    }
    // 17, 18: the development, round the circle of fifths: Am Dm G C, F Dm E E;
    // a new tune on the lead over broken chords.
    {
        Pattern& p = pats[17];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.ho K.h.S.h.K.hKS.h. K.h.S.h.K.hKS.ho K.h.S.h.K.hKSSSS", kit);
        Line(song, p, kBassCh,
             "@bass " + SyncopatedBar("a1", "a2", "e2") + SyncopatedBar("d2", "d3", "a1") +
                 SyncopatedBar("g1", "g2", "d2") + SyncopatedBar("c2", "c3", "g1"));
        Line(song, p, kMelody,
             "@lead a4*4 c5*2 e5*2 a5*6v g5*2 | f5*4 e5*2 d5*2 a4*4 d5*4 | b4*4 d5*2 g5*2 f5*6v e5*2 | "
             "e5*4 d5*2 c5*2 g4*4 c5*4");
        Line(song, p, kHarmony,
             "@pluck " + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4") + ArpBar("d4 f4 a4 d5 f5 d5 a4 f4") +
                 ArpBar("g3 d4 g4 b4 d5 b4 g4 d4") + ArpBar("c4 g4 c5 e5 g5 e5 c5 g4"),
             26);
    }
    {
        Pattern& p = pats[18];
        Drums(song, p, kDrum, "K.h.S.h.K.hKS.ho K.h.S.h.K.hKS.h. K.h.S.h.K.hKS.ho K.h.S.h.t.t.m.l.", kit);
        Line(song, p, kBassCh,
             "@bass " + SyncopatedBar("f1", "f2", "c2") + SyncopatedBar("d2", "d3", "a1") +
                 SyncopatedBar("e1", "e2", "b1") + OctaveBar("e1", "e2"));
        Line(song, p, kMelody,
             "@lead a5*4 g5*2 f5*2 c5*4 a4*4 | d5*4 f5*2 a5*2 g5*4 f5*4 | e5*4 g#5*2 b5*2 a5*4 g#5*4 | "
             "e5*12v d5*2 b4*2");
        Line(song, p, kHarmony,
             "@pluck " + ArpBar("f3 c4 f4 a4 c5 a4 f4 c4") + ArpBar("d4 f4 a4 d5 f5 d5 a4 f4") +
                 ArpBar("e3 b3 e4 g#4 b4 g#4 e4 b3") + ArpBar("e3 b3 e4 g#4 b4 d5 b4 g#4"),
             26);
    }
    // 19: the answer again, now over a broken-chord counter line and claps.
    {
        Pattern& p = pats[19];
        Drums(song, p, kDrum, clapGroove + " " + clapGroove + " " + clapGroove + " K.H.x.h.t.t.m.l.", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("g1", "g2") +
                 OctaveBar("a1", "a2"));
        Line(song, p, kMelody, answer);
        Line(song, p, kHarmony,
             "@pluck " + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4") + ArpBar("f3 c4 f4 a4 c5 a4 f4 c4") +
                 ArpBar("g3 d4 g4 b4 d5 b4 g4 d4") + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4"),
             24);
    }
    // 20: the break come back changed: another flute tune over broken chords,
    // F G Em Am, the shaker alone; pattern 9 follows it as before.
    {
        Pattern& p = pats[20];
        Drums(song, p, kDrum, "..z...z...z...z. ..z...z...z...z. ..z...z...z...z. ..z...z...z..zz.", kit);
        Line(song, p, kBassCh, "@sub f1*16 | g1*16 | e1*16 | a1*16", 24);
        Line(song, p, kMelody, "@flute c5*8v a4*4 c5*4 | d5*8v b4*4 g4*4 | e5*4 g5*4 e5*4 b4*4 | c5*16v", 26);
        Line(song, p, kHarmony,
             "@pluck " + ArpBar("f3 c4 f4 a4 c5 a4 f4 c4") + ArpBar("g3 d4 g4 b4 d5 b4 g4 d4") +
                 ArpBar("e3 b3 e4 g4 b4 g4 e4 b3") + ArpBar("a3 e4 a4 c5 e5 c5 a4 e4"),
             18);
        Speed(p, 0, kDrum, 7);
    }
    // 21: the theme on brass over driving stabs, before the ending.
    {
        Pattern& p = pats[21];
        Drums(song, p, kDrum, "C.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.H.x.H.K.HKx.hO K.H.x.H.K.xK5678", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("c2", "c3") +
                 DrivingBar("g1", "g2"));
        Line(song, p, kMelody,
             "@brass e5*3 e5*3 d5*2 c5*4 d5*2 e5*2 | f5*6v e5*2 c5*4 a4*4 | "
             "g4*3 c5*3 e5*2 g5*4 f5*2 e5*2 | d5*10v b4*2 c5*2 d5*2");
        Line(song, p, kHarmony,
             DrivenStabBar("stabm", "a3") + DrivenStabBar("stabM", "f3") + DrivenStabBar("stabM", "c4") +
                 DrivenStabBar("stabM", "g3"));
    }
    // 22: the drums drop out: the theme on the flute over the driving bass, the
    // intro's broken chords and the pads, a shaker creeping in at the end.
    {
        Pattern& p = pats[22];
        Drums(song, p, kDrum, "................ ................ ................ ..z...z...z.z.zz", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("a1", "a2") + DrivingBar("f1", "f2") + DrivingBar("c2", "c3") +
                 DrivingBar("g1", "g2"));
        Line(song, p, kMelody, "@flute" + theme.substr(5), 58);
        Line(song, p, kHarmony, introArp, 30);
        Speed(p, 0, kDrum, 6);
    }
    // 23: the build: F G A F#, the bass climbing, kicks then snares doubling up to a
    // roll, the stabs driving; F# major is the door to B minor.
    {
        Pattern& p = pats[23];
        Drums(song, p, kDrum, "K...K...K...K... K...K.s.K...K.s. K.s.K.s.K.s.K.s. 2233445566778888", kit);
        Line(song, p, kBassCh,
             "@bass " + DrivingBar("f1", "f2") + DrivingBar("g1", "g2") + DrivingBar("a1", "a2") +
                 OctaveBar("f#1", "f#2"));
        Line(song, p, kMelody,
             "@pluck " + ArpBar("f3 c4 f4 a4 c5 a4 f4 c4") + ArpBar("g3 d4 g4 b4 d5 b4 g4 d4") +
                 ArpBar("a3 e4 a4 c#5 e5 c#5 a4 e4") + "f#4 a#4 c#5 f#5 a#5 f#5 c#5 a#4 f#4 a#4 c#5 f#5 a#5*4",
             44);
        Line(song, p, kHarmony,
             DrivenStabBar("stabM", "f3") + DrivenStabBar("stabM", "g3") + DrivenStabBar("stabM", "a3") +
                 "@stabM f#3*3 f#3*3 f#3*2 f#3*3 . . . . .");
        // The reverse cymbal on the stabs' channel swells into the new key.
        p[61][kHarmony] = Cell{kPeriods[kOneShotIndex], 8, 0, 0};
    }
    // 24, 25: the key change: theme and answer a whole tone up, in B minor (Bm G D A,
    // Bm G A Bm), the answer echoed.
    {
        Pattern& p = pats[24];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.K.hKS.hs", kit);
        Line(song, p, kBassCh, Transpose(themeBass, 2));
        Line(song, p, kMelody, Transpose(theme, 2));
        Line(song, p, kHarmony, Transpose(themePads, 2), 52);
    }
    {
        Pattern& p = pats[25];
        Drums(song, p, kDrum, clapGroove + " " + clapGroove + " " + clapGroove + " K.H.x.h.SSSSm.l.", kit);
        Line(song, p, kBassCh, Transpose(answerBass, 2));
        Line(song, p, kMelody, Transpose(answer, 2));
        Echo(song, p, kMelody, kHarmony, 3, 0.45);
    }
    // 26: the bridge's riff and hits in B minor, Bm A G F#: the same fall as the
    // bridge, a tone higher, so that the bridge in A minor follows it a step down.
    {
        Pattern& p = pats[26];
        Drums(song, p, kDrum, "C.h.S.h.K.hKS.h. " + groove + " " + groove + " K.h.S.h.t.t.m.l.", kit);
        Line(song, p, kBassCh, Transpose(bridgeBass, 2));
        Line(song, p, kMelody, Transpose(riff, 2));
        Line(song, p, kHarmony, "@hit b3*6 b3*6 b3*4 | a3*6 a3*6 a3*4 | g4*6 g4*6 g4*4 | f#4*6 f#4*6 f#4*2 f#4*2");
    }
    // 27: the ending: a last A minor hit on all four channels at once, at volume 60
    // (the loudest moment of the song, about 1 dB below the player's full scale and
    // short of it in other players too), then the chord rings out,
    // fading to nothing at the pattern's end, in time, so that the intro follows as
    // the song starts again.
    {
        Pattern& p = pats[27];
        Line(song, p, kDrum, "@hit a3*16:C3C | " + Repeat(". ", 48));
        Line(song, p, kBassCh, "@hit a3*3:C3C @bass a1*13:C40 " + FadeHold(48, 4));
        Line(song, p, kMelody, "@hit a3*3:C3C @flute e5*29:C40v " + FadeHold(32, 2));
        Line(song, p, kHarmony, "@hit a3*3:C3C @padm a3*13:C40 " + FadeHold(48, 4));
        Speed(p, 1, kDrum, 6);
    }
    return song;
}

// The song: the first round, the breakdown, the development and the theme's return;
// then the changed break, the answer, the drum drop and the build into B minor for
// theme, answer and bridge, the bridge a step down in A minor again, the breakdown and
// the development once more, the themes, and the ending ringing out into the intro.
constexpr std::array<int, 40> kOrder = {0,  1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 21, 19,
                                        20, 9, 12, 22, 23, 24, 25, 26, 10, 11, 16, 17, 18, 13, 14, 15, 21, 6,  7,  27};

// ---------------------------------------------------------------------------
// Checks and the file

// Only what the magazine's player and the others agree on.
void CheckCell(const Cell& c, int ch) {
    const std::string where = "channel " + std::to_string(ch + 1) + ": ";
    if (c.period && std::find(kPeriods.begin(), kPeriods.end(), c.period) == kPeriods.end())
        Fail(where + "period off the table");
    if (c.sample < 0 || c.sample > kSampleSlots) Fail(where + "bad sample");
    if (c.sample && !c.period) Fail(where + "a sample number without a note");
    switch (c.effect) {
        case 0x0:
            if (c.param) Fail(where + "arpeggio");
            break;
        case 0x1:
        case 0x2:
            if (!c.param) Fail(where + "slide of 0");
            break;
        case 0xA:
            if (!c.param || ((c.param & 0x0F) && (c.param & 0xF0))) Fail(where + "volume slide not of one nibble");
            break;
        case 0xC:
            if (c.param > 64) Fail(where + "volume above 64");
            break;
        case 0xF:
            if (c.param < 1 || c.param > 31) Fail(where + "speed outside 1..31");
            break;
        case 0xB:
        case 0xD:
            if (ch != kChannels - 1) Fail(where + "jump or break before the last channel");
            if (c.effect == 0xD && c.param) Fail(where + "break to a row");
            break;
        default:
            Fail(where + "effect " + std::to_string(c.effect) + " is not used");
    }
}

// The names the tracker shows for slots 1..31: the credits and the greetings.
constexpr std::array<std::string_view, kSampleSlots> kSampleNames = {
    "corvanta issue 2 '93",   "music by jacquard",      "of brimwork, jan 93",   "every sample selfmade",
    "none ripped. honest!",   "pictures: vellum/brm",   "code: deadbolt/brm",    "words: the keb staff",
    "-=-=-=-=-=-=-=-=-=-=-",  "greets fly out to:",     "cinderfall, blackvane", "duskmoon, ironwake,",
    "tarnhelm, glasswing,",   "wyrmgate, nullpoint,",   "havoc mill, starveil,", "helix nine, vexation",
    "orbweaver, saltmarsh",   "and kilnworks. hi!",     "-=-=-=-=-=-=-=-=-=-=-", "boards: the crooked",
    "lantern, ashfall stn,",  "mirage harbor and the",  "vault of kerrow.",      "hi lamplighter, quill,",
    "cobalt jack, sandpiper", "tidewater, thornquist",  "and every courier who", "sat up at 14k4 for us",
    "-=-=-=-=-=-=-=-=-=-=-",  "tracked on an old a500", "jacquard signs off."};

void Put16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

void PutText(std::vector<uint8_t>& out, size_t at, std::string_view text, size_t size) {
    for (size_t i = 0; i < size; ++i) out[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

std::vector<uint8_t> Build(Song& song) {
    const int patternBytes = 1024 * static_cast<int>(song.patterns.size());
    int sampleBytes = 0;
    for (const Sample& s : song.samples) sampleBytes += static_cast<int>(s.data.size());
    const int crash = kModuleBytes - 1084 - patternBytes - sampleBytes;
    if (crash < 2400 || crash % 2 || crash > 65534) Fail("the crash would be " + std::to_string(crash) + " bytes");
    song.samples[4] = Crash(crash);
    if (song.samples.size() != kSampleSlots) Fail("not 31 samples");

    std::vector<uint8_t> out(1084);
    PutText(out, 0, "corvanta issue 2 '93", 20);
    for (int i = 0; i < kSampleSlots; ++i) {
        const Sample& s = song.samples[i];
        const size_t at = 20 + 30 * i;
        const int words = static_cast<int>(s.data.size() / 2);
        if (words <= 2 || s.data.size() % 2) Fail(s.name + ": length must be an even number above 4 bytes");
        if (s.loopLength && (s.loopStart < 2 || s.loopStart % 2 || s.loopLength % 2 || s.loopLength < 10 ||
                             s.loopStart + s.loopLength != static_cast<int>(s.data.size())))
            Fail(s.name + ": bad loop");
        if (kSampleNames[i].size() > 22) Fail("sample name " + std::to_string(i + 1) + " is over 22 characters");
        PutText(out, at, kSampleNames[i], 22);
        Put16(out, at + 22, words);
        out[at + 24] = 0;
        out[at + 25] = static_cast<uint8_t>(s.volume);
        Put16(out, at + 26, s.loopLength ? s.loopStart / 2 : 0);
        Put16(out, at + 28, s.loopLength ? s.loopLength / 2 : 1);
    }
    out[950] = static_cast<uint8_t>(kOrder.size());
    out[951] = 127;
    for (size_t i = 0; i < kOrder.size(); ++i) out[952 + i] = static_cast<uint8_t>(kOrder[i]);
    PutText(out, 1080, "M.K.", 4);
    for (const Pattern& p : song.patterns)
        for (const auto& row : p)
            for (int ch = 0; ch < kChannels; ++ch) {
                const Cell& c = row[ch];
                CheckCell(c, ch);
                out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
                out.push_back(static_cast<uint8_t>(c.period & 0xFF));
                out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
                out.push_back(static_cast<uint8_t>(c.param));
            }
    for (const Sample& s : song.samples)
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    if (out.size() != kModuleBytes) Fail("module is " + std::to_string(out.size()) + " bytes");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: issue_music_generator ISSUE_DIR\n");
        return 2;
    }
    Song song = Compose();
    const std::vector<uint8_t> module = Build(song);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "music";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path file = dir / "keb.snd";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "issue_music_generator: cannot write %s\n", file.string().c_str());
        return 1;
    }
    return 0;
}
