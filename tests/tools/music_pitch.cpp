// The pitch of every looped note of the magazine's music, measured in the magazine's
// own render:
//
//   music_pitch MODULE RENDER.wav [--cents LIMIT] [--list]
//
// RENDER.wav is what `corvanta-headless --wav` wrote while the music played from its
// start through one whole pass of the song. The program
//
// 1. reads the Sound Blaster's output levels back out of the render: the headless
//    back end holds each level until the next timer interrupt and passes it through
//    the card's coupling high-pass, so every WAV sample is reproduced exactly from one
//    level and the filter's state;
// 2. plays MODULE with the magazine's player, interrupt by interrupt, keeping each
//    channel's contribution apart, and checks that the render is that player's mix
//    level for level, from the first interrupt of the music to the end of the pass;
// 3. takes every note that plays from its sample's loop and measures its frequency in
//    the render with the other three channels taken out, from where the note first
//    runs into its loop to its end (or to the first tick a slide moves its period),
//    over at least one pass of the loop, reaching back into the attack when the note
//    leaves the loop sooner: the strongest spectral peak within 300 cents of where the
//    note belongs, over a Hann window. A note belongs at the pitch its period asks for:
//    the bytes a second that the period asks of the player (its clock over the period)
//    over the bytes of one cycle of its sample, the loop's strongest partial standing for the note (a tone's
//    fundamental, a chord's root). The period table's own steps lie a few cents off equal temperament; the summary
//    shows that too, beside the measured pitch.
//
// It prints a line per sample and a summary, and fails when the render is not the
// player's mix or when a note is more than LIMIT cents (10) away from its pitch.
// --list prints every measured note as well.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/audio.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWavRate = 22050.0;
constexpr int64_t kPitClock = 1193180;
constexpr uint16_t kPlayVolume = 255;  // the master volume while the music plays
constexpr double kSearchCents = 300.0;
constexpr int kMinimumCycles = 4;  // a window shorter than this is too short to measure

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "music_pitch: %s\n", what.c_str());
    std::exit(2);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::vector<int16_t> ReadWav(const std::string& path) {
    const std::vector<uint8_t> b = ReadFile(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        Fail(path + " is not a WAV file");
    size_t at = 12;
    bool format = false;
    while (at + 8 <= b.size()) {
        const uint32_t size = Le32(&b[at + 4]);
        const uint8_t* body = &b[at + 8];
        if (!std::memcmp(&b[at], "fmt ", 4)) {
            if (Le16(body) != 1 || Le16(body + 2) != 1 || Le32(body + 4) != 22050 || Le16(body + 14) != 16)
                Fail(path + ": not 16-bit mono PCM at 22,050 Hz");
            format = true;
        } else if (!std::memcmp(&b[at], "data", 4)) {
            if (!format) Fail(path + ": data before format");
            const size_t n = std::min<size_t>(size, b.size() - at - 8) / 2;
            std::vector<int16_t> out(n);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(Le16(body + 2 * i));
            return out;
        }
        at += 8 + size + (size & 1);
    }
    Fail(path + ": no data chunk");
}

// ---------------------------------------------------------------------------
// 1. The card's output levels, back out of the render

// The level behind each of the first `count` WAV samples (0..255, or -1 where the card's
// output was not on); stops at the first sample that no level explains (the PC speaker
// sounding, for instance) and says how far it got.
std::vector<int16_t> DecodeLevels(const std::vector<int16_t>& wav, size_t count, size_t& decoded) {
    count = std::min(count, wav.size());
    std::vector<int16_t> levels(count, -1);
    AudioSynth synth;
    synth.rate = kWavRate;
    int previous = -1;  // -1: the card's speaker output off
    const auto produce = [&](AudioSynth& s, int level) {
        const float v = SynthSample(s, static_cast<uint8_t>(std::max(level, 0)), level >= 0, 0.0);
        return static_cast<int16_t>(v * 32000.0f);
    };
    const double r = 1.0 - 2.0 * kPi * 8.0 / kWavRate;
    for (decoded = 0; decoded < count; ++decoded) {
        const int16_t want = wav[decoded];
        // The level held before, then the one the filter's step points at and its
        // neighbours, then every level.
        const double in = want / 32000.0 + synth.previousIn - r * synth.previousOut;
        const int guess = std::clamp(static_cast<int>(std::lround(in / 0.8 * 128.0 + 128.0)), 0, 255);
        const auto tryLevel = [&](int level) {
            if (level < -1 || level > 255) return false;
            AudioSynth trial = synth;
            if (produce(trial, level) != want) return false;
            synth = trial;
            previous = level;
            levels[decoded] = static_cast<int16_t>(level);
            return true;
        };
        bool found = tryLevel(previous);
        for (int d : {0, -1, 1, -2, 2})
            if (!found) found = tryLevel(guess + d);
        for (int level = -1; level <= 255 && !found; ++level) found = tryLevel(level);
        if (!found) break;
    }
    return levels;
}

// ---------------------------------------------------------------------------
// 2. The module through the magazine's player

struct Note {
    int channel = 0;
    int sample = 0;
    int period = 0;
    int order = 0, pattern = 0, row = 0;
    int64_t start = 0;      // interrupt of the row that started it
    int64_t loopFrom = -1;  // first interrupt that plays a byte of the loop
    int64_t end = -1;       // interrupt after its last one
    int64_t slideAt = -1;   // first interrupt whose period is not the note's
    bool wrapped = false;   // the player ran past the loop's end and started it again
};

struct Playback {
    std::array<std::vector<int8_t>, kChannelCount + 1> channel;  // 1..4
    std::vector<uint8_t> level;                                  // ScaleSample of the mix
    std::vector<Note> notes;
    int64_t passEnd = 0;  // interrupt where the song starts again
    int songLength = 0;
    uint16_t timerDivisor = 0;
    uint32_t stepNumerator = 0;
    std::array<std::vector<int8_t>, kSampleCount + 1> loops;  // each sample's loop, 1..31
};

Playback Play(const std::vector<uint8_t>& module) {
    Playback out;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("music-pitch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        std::ofstream f("keb.snd", std::ios::binary);
        f.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    }
    HeadlessReset();
    ResetSoundDriver();
    InitSoundDriver();
    soundDriver.masterVolume = kPlayVolume;
    if (StartModule("keb.snd", DetectSoundBlaster(), 4700) != 0) Fail("the player cannot load the module");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    out.songLength = player.songLength.load();
    out.timerDivisor = soundDriver.timerDivisor;
    out.stepNumerator = soundDriver.stepNumerator;
    for (int s = 1; s <= kSampleCount; ++s) {
        const SampleInfo& info = player.samples[s];
        if (info.data && info.loopStart) out.loops[s].assign(info.data + info.loopStart, info.data + info.loopEnd);
    }

    std::array<int, kChannelCount + 1> open{};  // index into notes + 1, 0 = none
    int order = 1;
    bool secondPass = false;
    for (int64_t i = 0; !secondPass; ++i) {
        if (i > 4716LL * 60 * 30) Fail("the song does not come round in half an hour");
        int mix = 0;
        for (int c = 1; c <= kChannelCount; ++c) {
            const ChannelState before = player.channels[c];
            const int8_t v = MixChannel(c);
            const ChannelState& after = player.channels[c];
            if (open[c]) {
                Note& n = out.notes[open[c] - 1];
                if (n.loopFrom < 0 && after.data && after.position >= after.loopStart) n.loopFrom = i;
                if (after.data && after.position < before.position && (n.slideAt < 0 || i < n.slideAt))
                    n.wrapped = true;
                if (!after.data || after.volume == 0) {
                    n.end = i;
                    open[c] = 0;
                }
            }
            out.channel[c].push_back(v);
            mix += v;
        }
        out.level.push_back(ScaleSample(static_cast<int8_t>(mix), kPlayVolume));
        if (--soundDriver.tickCountdown != 0) continue;
        soundDriver.tickCountdown = soundDriver.samplesPerTick;
        const bool rowTick = player.tickCounter == 1;
        const uint8_t* row = player.patternTable[player.notePattern] + player.noteReader;
        const int rowNumber = player.noteReader / 16;
        const int pattern = player.notePattern;
        TrackerTick();
        const int64_t next = i + 1;
        for (int c = 1; c <= kChannelCount; ++c) {
            const ChannelState& ch = player.channels[c];
            if (rowTick) {
                const uint8_t* n = row + 4 * (c - 1);
                const int period = (n[0] & 0x0F) << 8 | n[1];
                if (period) {
                    if (open[c]) out.notes[open[c] - 1].end = next;
                    open[c] = 0;
                    const int s = ch.sample;
                    if (ch.data && player.samples[s].loopStart) {
                        Note note;
                        note.channel = c;
                        note.sample = s;
                        note.period = period;
                        note.order = order - 1;
                        note.pattern = pattern;
                        note.row = rowNumber;
                        note.start = next;
                        out.notes.push_back(note);
                        open[c] = static_cast<int>(out.notes.size());
                    }
                }
            }
            if (open[c]) {
                Note& n = out.notes[open[c] - 1];
                if (n.slideAt < 0 && ch.period != n.period) n.slideAt = next;
                if (ch.volume == 0 || !ch.data) {
                    n.end = next;
                    open[c] = 0;
                }
            }
        }
        // The pattern that the next row reads from, and the event pump's wrap.
        if (rowTick && player.rowPosition == 1) {
            const int entered = player.orderPosition.load();
            if (entered < order) {
                secondPass = true;
                out.passEnd = next;
            }
            order = entered;
        }
        if (player.orderPosition.load() >= player.songLength.load()) player.orderPosition.store(0);
    }
    for (int c = 1; c <= kChannelCount; ++c)
        if (open[c]) out.notes[open[c] - 1].end = out.passEnd;
    StopModule();
    return out;
}

// ---------------------------------------------------------------------------
// 3. Pitch

// The strongest partial of a sample's loop: its cycles over the loop.
int LoopPartial(const std::vector<int8_t>& loop) {
    const int n = static_cast<int>(loop.size());
    int best = 1;
    double bestPower = -1;
    for (int k = 1; k <= n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t) sum += static_cast<double>(loop[t]) * std::polar(1.0, -2 * kPi * k * t / n);
        if (std::norm(sum) > bestPower + 1e-9) {
            bestPower = std::norm(sum);
            best = k;
        }
    }
    return best;
}

double Magnitude(const std::vector<double>& x, double cyclesPerSample) {
    std::complex<double> sum = 0;
    const std::complex<double> rot = std::polar(1.0, -2 * kPi * cyclesPerSample);
    std::complex<double> w = 1;
    for (double v : x) {
        sum += v * w;
        w *= rot;
    }
    return std::abs(sum);
}

// The frequency (cycles per sample) of the strongest peak within kSearchCents of `f`.
double Peak(const std::vector<double>& x, double f) {
    auto at = [&](double cents) { return Magnitude(x, f * std::exp2(cents / 1200)); };
    double best = -kSearchCents, bestValue = -1;
    for (double c = -kSearchCents; c <= kSearchCents; c += 4) {
        const double v = at(c);
        if (v > bestValue) bestValue = v, best = c;
    }
    double lo = std::max(-kSearchCents, best - 4), hi = std::min(kSearchCents, best + 4);
    for (int i = 0; i < 40; ++i) {  // golden section on the peak
        const double a = hi - (hi - lo) * 0.618, b = lo + (hi - lo) * 0.618;
        if (at(a) > at(b))
            hi = b;
        else
            lo = a;
    }
    return f * std::exp2((lo + hi) / 2 / 1200);
}

struct SampleSummary {
    int notes = 0, measured = 0, short_ = 0, outside = 0;
    double low = 1e9, high = -1e9;                  // cents from the period's pitch
    double temperedLow = 1e9, temperedHigh = -1e9;  // from equal temperament
    int loopBytes = 0, partial = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: music_pitch MODULE RENDER.wav [--cents LIMIT] [--list]\n");
        return 2;
    }
    double limit = 10.0;
    bool list = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--list"))
            list = true;
        else if (!std::strcmp(argv[i], "--cents") && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else
            Fail(std::string("unknown option ") + argv[i]);
    }
    const std::vector<uint8_t> module = ReadFile(argv[1]);
    const std::vector<int16_t> wav = ReadWav(argv[2]);

    Playback play = Play(module);
    const double clock = static_cast<double>(kPitClock) / play.timerDivisor;  // interrupts a second
    // The music starts within the run's first seconds; the levels are read to a little
    // past the end of the pass.
    size_t decoded = 0;
    const auto needed = static_cast<size_t>((play.passEnd / clock + 30) * kWavRate);
    const std::vector<int16_t> levels = DecodeLevels(wav, needed, decoded);
    const double kClock = clock * play.stepNumerator / 256.0;  // bytes a second at period 1

    // Where the music starts: the first sample that shows the player's first non-silent
    // level, and the interrupt times that put every level where the render has it.
    int64_t firstSound = -1;
    for (size_t i = 0; i < play.level.size(); ++i)
        if (play.level[i] != play.level[0]) {
            firstSound = static_cast<int64_t>(i);
            break;
        }
    size_t firstHeard = 0;
    while (firstHeard < decoded &&
           (levels[firstHeard] < 0 || levels[firstHeard] == 128 || levels[firstHeard] == play.level[0]))
        ++firstHeard;
    if (firstSound < 0 || firstHeard >= decoded) Fail("no music in the render");
    const int64_t period = play.timerDivisor;
    // The interrupt k is at T0 + k * period; the sample j shows the level of the last
    // interrupt k with floor(t_k * rate / clock) <= j.
    const auto sampleOf = [&](int64_t t0, int64_t k) {
        return static_cast<int64_t>(static_cast<double>(t0 + k * period) * kWavRate / kPitClock);
    };
    const int64_t passSamples = play.passEnd;
    int64_t t0 = -1;
    const int64_t guess = static_cast<int64_t>(firstHeard * kPitClock / kWavRate) - firstSound * period;
    for (int64_t t = guess - 2 * period; t <= guess + 2 * period && t0 < 0; ++t) {
        bool same = true;
        for (int64_t k = firstSound; k < std::min<int64_t>(passSamples, firstSound + 20000) && same; ++k) {
            const int64_t j = sampleOf(t, k);
            if (j < 0 || j >= static_cast<int64_t>(decoded)) {
                same = false;
                break;
            }
            if (levels[j] != play.level[k] ||
                (k + 1 < passSamples && sampleOf(t, k + 1) - 1 >= 0 && levels[sampleOf(t, k + 1) - 1] != play.level[k]))
                same = false;
        }
        if (same) t0 = t;
    }
    if (t0 < 0) Fail("the render does not start as the player plays the module");
    int64_t mismatches = 0, firstMismatch = -1;
    const int64_t lastSample = sampleOf(t0, passSamples) - 1;
    if (lastSample >= static_cast<int64_t>(decoded)) {
        std::fprintf(stderr,
                     "music_pitch: the render ends (or stops being the card's output) %.1f s into the music, "
                     "before the pass of %.1f s is over\n",
                     (static_cast<double>(decoded) - firstHeard) / kWavRate, passSamples / clock);
        return 1;
    }
    std::vector<int> heard(static_cast<size_t>(passSamples));  // the mix, as the render holds it
    for (int64_t k = 0; k < passSamples; ++k) {
        const int64_t j = std::max<int64_t>(sampleOf(t0, k), 0);
        if (levels[j] != play.level[k]) {
            if (firstMismatch < 0) firstMismatch = k;
            ++mismatches;
        }
        // ScaleSample at 255 gives (mix + 128) - 1 for every mix above -128.
        heard[k] = levels[j] - 127;
    }
    std::printf(
        "render: one pass of the song (%d orders, %.1f s) read back from %.1f s into the run; %lld of %lld "
        "levels differ from the player's mix\n",
        play.songLength, passSamples / clock, firstHeard / kWavRate, static_cast<long long>(mismatches),
        static_cast<long long>(passSamples));
    if (mismatches) {
        std::fprintf(stderr, "music_pitch: the render is not the player's mix from interrupt %lld (%.3f s) on\n",
                     static_cast<long long>(firstMismatch), firstMismatch / clock);
        return 1;
    }

    std::map<int, SampleSummary> summary;
    int outside = 0, measured = 0, tooShort = 0;
    for (Note& n : play.notes) {
        SampleSummary& s = summary[n.sample];
        if (!s.partial) {
            s.partial = LoopPartial(play.loops[n.sample]);
            s.loopBytes = static_cast<int>(play.loops[n.sample].size());
        }
        const int64_t to = n.slideAt >= 0 ? std::min(n.slideAt, n.end) : n.end;
        if (n.loopFrom < 0 || n.loopFrom >= to || !n.wrapped) continue;  // ended before it looped
        ++s.notes;
        const double cycleBytes = static_cast<double>(s.loopBytes) / s.partial;
        const double intended = kClock / n.period / cycleBytes;
        const double semitones = std::round(12 * std::log2(intended / 440.0));
        const double tempered = 440.0 * std::exp2(semitones / 12);
        // At least one whole pass through the loop, reaching back into the attack when
        // the note leaves the loop sooner: a pass costs the note the bytes that the
        // wrap drops once, and its pitch is that loss spread over the pass.
        const double passSamples = s.loopBytes / (static_cast<double>(play.stepNumerator / n.period) / 256.0);
        int64_t from = n.loopFrom;
        if (to - from < passSamples)
            from = std::max<int64_t>(n.start, to - static_cast<int64_t>(std::ceil(passSamples)));
        const int64_t length = to - from;
        if (length * intended / clock < kMinimumCycles) {
            ++s.short_;
            ++tooShort;
            continue;
        }
        std::vector<double> x(static_cast<size_t>(length));
        for (int64_t k = 0; k < length; ++k) {
            const int64_t i = from + k;
            int others = 0;
            for (int c = 1; c <= kChannelCount; ++c)
                if (c != n.channel) others += play.channel[c][i];
            const double hann = 0.5 - 0.5 * std::cos(2 * kPi * (k + 0.5) / length);
            x[k] = (heard[i] - others) * hann;
        }
        const double f = Peak(x, intended / clock) * clock;
        const double cents = 1200 * std::log2(f / intended);
        const double fromTempered = 1200 * std::log2(f / tempered);
        ++s.measured;
        ++measured;
        s.low = std::min(s.low, cents);
        s.high = std::max(s.high, cents);
        s.temperedLow = std::min(s.temperedLow, fromTempered);
        s.temperedHigh = std::max(s.temperedHigh, fromTempered);
        const bool bad = std::abs(cents) > limit;
        if (bad) ++s.outside, ++outside;
        if (list || bad) {
            static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
            const int midi = static_cast<int>(semitones) + 69;
            std::printf(
                "  %s order %d pattern %d row %d channel %d sample %d period %d (%s%d): %+.1f cents "
                "(%+.1f from equal temperament) over %.0f ms\n",
                bad ? "OUT" : "   ", n.order, n.pattern, n.row, n.channel, n.sample, n.period, names[midi % 12],
                midi / 12 - 1, cents, fromTempered, 1000.0 * length / clock);
        }
    }
    for (const auto& [sample, s] : summary) {
        if (!s.notes) continue;
        char name[23] = {};
        std::memcpy(name, &module[20 + 30 * (sample - 1)], 22);
        if (s.measured)
            std::printf(
                "sample %2d %-22s loop %4d bytes (%3d cycles): %4d looped notes, %+5.1f .. %+5.1f cents "
                "(%+5.1f .. %+5.1f from equal temperament)%s\n",
                sample, name, s.loopBytes, s.partial, s.notes, s.low, s.high, s.temperedLow, s.temperedHigh,
                s.outside ? (", " + std::to_string(s.outside) + " beyond the limit").c_str() : "");
        else
            std::printf("sample %2d %-22s loop %4d bytes (%3d cycles): %4d looped notes, none long enough\n", sample,
                        name, s.loopBytes, s.partial, s.notes);
    }
    std::printf(
        "%d looped notes measured, %d too short in their loop (under %d cycles), %d more than %.0f cents "
        "from their pitch\n",
        measured, tooShort, kMinimumCycles, outside, limit);
    return outside ? 1 : 0;
}
