// The headless back end: the virtual PC on a virtual clock, with scripted input, screen
// captures, an audio capture and a report.
#include "platform/headless/headless.h"

#include <algorithm>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/headless/headless_script.h"
#include "platform/headless/wav_file.h"

namespace {

// What one powered-on run holds. BackendTakeInput works through the script and the probes,
// BackendRetrace keeps `presented` up to date, and RenderAudioTo fills the capture; HeadlessReset
// replaces the whole struct.
struct HeadlessState {
    HeadlessOptions options;
    std::vector<ScriptEvent> script;
    // The first event not yet applied; those before it stay in the list but are done with.
    size_t nextEvent = 0;
    std::string captureDir = ".";
    PresentedScreen presented;
    // Audio capture.
    bool captureAudio = false;
    AudioSynth synth;
    int64_t renderedSamples = 0;  // output samples rendered so far
    std::vector<int16_t> wav;
    std::vector<std::string> shotErrors;
    std::vector<std::string> errorLines;  // what the program wrote to standard error
    // Checks a test runs at given virtual times, in the order of their times.
    std::vector<std::pair<int64_t, std::function<void()>>> probes;
    size_t nextProbe = 0;
};

HeadlessState state;
// The --wav capture, streamed to its file; it outlives HeadlessReset.
// The streamed audio capture: a WAV written into an output file's temporary file.
WavFile wavStream;
// Holds the file that wavStream writes through, so it has to stay open until HeadlessFinishAudio
// has ended the stream.
HostOutput wavOutput;
bool streamAudio = false;
std::string wavError;  // why the capture could not be opened

// The synth, the WAV header and the sample count in RenderAudioTo all use this one rate; if they
// differed, the capture would play at the wrong speed.
constexpr double kWavRate = 22050.0;

// Brings the capture up to virtual time `t`. A time already covered adds nothing, so it may be
// called repeatedly.
void RenderAudioTo(int64_t t) {
    if (!state.captureAudio && !streamAudio) return;
    // Worked out from the absolute time and not added up step by step, so rounding never
    // accumulates: two virtual seconds give a target of 44100 samples however many calls led
    // there.
    int64_t target = static_cast<int64_t>(static_cast<double>(t) * kWavRate / kTimerClock);
    while (state.renderedSamples < target) {
        float v = AnalogueSample(state.synth);
        // Full scale is 32000, which leaves a little room below the 16-bit limit of 32767: 1.0
        // becomes 32000 and -0.5 becomes -16000.
        const auto sample = static_cast<int16_t>(v * 32000.0f);
        // The stream takes precedence: while it is open nothing goes into state.wav, and
        // HeadlessWav does not grow.
        if (streamAudio) {
            WavAppend(wavStream, sample);
        } else {
            state.wav.push_back(sample);
        }
        ++state.renderedSamples;
    }
}

bool SaveScreen(const std::string& path, std::string& error) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ScreenPixels(kPixelsArgb, pixels, w, h);
    return WriteOutputFile(
        path, [&](std::FILE* out) { return WritePng(out, pixels, kPixelsArgb, w, h); }, error);
}

void ApplyEvent(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Key:
            TypeKeyStroke(e.key);
            break;
        case ScriptEvent::Mouse:
            SetMouseScreenPosition(e.x, e.y);
            break;
        case ScriptEvent::Press:
            SetMouseButton(true);
            break;
        case ScriptEvent::Release:
            SetMouseButton(false);
            break;
        case ScriptEvent::Shot: {
            std::string path = state.captureDir + "/" + e.text;
            // A name without a dot gets the ending, so "cover" is saved as "cover.png"; a name
            // with one is kept, and the content is PNG in either case.
            if (e.text.find('.') == std::string::npos) path += ".png";
            std::string error;
            // A failed shot is noted and the run goes on; HeadlessShotErrors hands the list over.
            if (!SaveScreen(path, error)) state.shotErrors.push_back(path + ": " + error);
            break;
        }
        case ScriptEvent::Remove:
            // The name is used as it stands, not under captureDir as for a shot, and a failed
            // removal goes unreported.
            std::remove(e.text.c_str());
            break;
    }
}

}  // namespace

// ----- back end hooks

int64_t BackendWallTicks() { return MachineTime(); }
void BackendSleepUntil(int64_t) {}

// Marks a screen as presented only when it differs from the last one marked, so an unchanged
// picture is not marked again at every retrace.
void BackendRetrace() {
    if (ScreenChanged(state.presented)) MarkPresented(state.presented);
}

void BackendTextFileClosed(const char*) {}
void BackendProgramEnded() {}

// The screen's description stays in the core (ScreenLink, ScreenText) for the report.
void BackendScreenDescribed(const std::string&, const std::string&) {}

void BackendErrorLine(const std::string& line) {
    state.errorLines.push_back(line);
    std::fprintf(stderr, "corvanta-headless: %s\n", line.c_str());
}

// Looks only at the head of each list and takes the earlier time, with kNever for a list that is
// used up.
int64_t BackendNextInput() {
    const int64_t event = state.nextEvent < state.script.size() ? state.script[state.nextEvent].at : kNever;
    const int64_t probe = state.nextProbe < state.probes.size() ? state.probes[state.nextProbe].first : kNever;
    return std::min(event, probe);
}

// Stops at the first entry that is not due, so the script must be in time order: an event for
// second 5 placed before one for second 3 holds that one back until second 5. Due events go before
// due probes, so a probe sees input of the same moment already applied.
void BackendTakeInput() {
    while (state.nextEvent < state.script.size() && state.script[state.nextEvent].at <= MachineTime())
        ApplyEvent(state.script[state.nextEvent++]);
    while (state.nextProbe < state.probes.size() && state.probes[state.nextProbe].first <= MachineTime())
        state.probes[state.nextProbe++].second();
}

void BackendTimerInterruptsDue() {
    RunTimerInterruptsDue(RenderAudioTo);
    // Covers the stretch up to the present, including when no interrupt was due; if the capture is
    // already there, nothing is added.
    RenderAudioTo(MachineTime());
}

// ----- controls

void HeadlessReset(const HeadlessOptions& options) {
    MachineSettings settings;
    settings.soundCard = options.soundCard;
    settings.mouse = options.mouse;
    settings.heapBytes = options.heapBytes;
    settings.mirrorConsole = false;
    settings.keepLogs = options.keepLogs;
    // Converts the limit from virtual seconds to clock ticks, dropping any fraction of a tick.
    settings.maxTicks = static_cast<int64_t>(options.maxSeconds * kTimerClock);
    settings.commandLine = options.commandLine;
    PowerOn(settings);
    // The capture switch and folder are carried over the reset, so they may be set before it. The
    // script, probes, collected errors and samples are dropped, so HeadlessSetScript and
    // HeadlessProbe belong after it.
    auto capture = state.captureAudio;
    auto dir = state.captureDir;
    state = HeadlessState{};
    state.options = options;
    state.captureAudio = capture;
    state.captureDir = dir;
    // Has to be set again because the fresh state above brought a fresh synth.
    state.synth.rate = kWavRate;
}

void HeadlessSetScript(std::vector<ScriptEvent> events) {
    state.script = std::move(events);
    state.nextEvent = 0;
}
void HeadlessProbe(double seconds, std::function<void()> probe) {
    const auto at = static_cast<int64_t>(seconds * kTimerClock);
    // The search starts at nextProbe, so a probe given a past time is still placed among those to
    // come and runs at the next poll. Equal times keep the order in which they were added, as
    // upper_bound goes behind them.
    auto it = std::upper_bound(state.probes.begin() + static_cast<std::ptrdiff_t>(state.nextProbe), state.probes.end(),
                               at, [](int64_t t, const auto& p) { return t < p.first; });
    state.probes.insert(it, {at, std::move(probe)});
}

void HeadlessSetCaptureDir(const std::string& dir) { state.captureDir = dir; }
void HeadlessCaptureAudio(bool on) { state.captureAudio = on; }
void HeadlessMirrorConsole(bool on) { MirrorConsole(on); }
const std::vector<int16_t>& HeadlessWav() { return state.wav; }

// An empty path counts as success but leaves the stream closed, and HeadlessFinishAudio would then
// answer "not open".
bool HeadlessStreamAudio(const std::string& path) {
    streamAudio = false;
    wavError.clear();
    if (path.empty()) return true;
    if (!OpenOutputFile(wavOutput, path, wavError)) return false;
    streamAudio = true;
    // The file is open by now, so a header that cannot be written only marks the stream as failed
    // and the call still returns true.
    if (!WavBegin(wavStream, wavOutput.file, static_cast<uint32_t>(kWavRate))) wavStream.failed = true;
    return true;
}

bool HeadlessFinishAudio(std::string& error) {
    if (!streamAudio) {
        error = wavError.empty() ? "not open" : wavError;
        return false;
    }
    // Cleared first, so that RenderAudioTo appends nothing more and a second call reports "not
    // open" without finishing the file twice.
    streamAudio = false;
    // The stream has to be ended while its file is still open; the result is then passed on even
    // when false, so that FinishOutputFile can remove the temporary file.
    const bool written = WavEnd(wavStream);
    return FinishOutputFile(wavOutput, written, error);
}
const std::vector<std::string>& HeadlessShotErrors() { return state.shotErrors; }

// The status means something only when the run was ended; a plain return gives nullopt, which
// keeps it apart from an exit with status 0.
std::optional<int> HeadlessRun(const std::function<void()>& part) {
    const RunEnd end = CatchRunEnd(part);
    if (end.how == RunEnd::Returned) return std::nullopt;
    return end.status;
}

bool HeadlessKey(std::string_view name) {
    KeyStroke k;
    if (!KeyStrokeByName(name, k)) return false;
    TypeKeyStroke(k);
    return true;
}

void HeadlessMouse(int screenX, int screenY) { SetMouseScreenPosition(screenX, screenY); }
void HeadlessButton(bool down) { SetMouseButton(down); }

double HeadlessSeconds() { return TicksToSeconds(MachineTime()); }
uint64_t HeadlessFrames() { return FramesPresented(); }
uint64_t HeadlessAudioSamples() { return CardSamples(); }
std::vector<std::string> HeadlessTextScreen() { return TextScreenLines(); }
std::string HeadlessConsoleOutput() { return ConsoleOutput(); }
const std::vector<std::string>& HeadlessErrorLines() { return state.errorLines; }
std::string HeadlessScreenLink() { return ScreenLink(); }
std::string HeadlessScreenText() { return ScreenText(); }

bool OpenOutputFile(HostOutput& output, const std::string& path, std::string& error) {
    return OpenHostOutput(output, path, true, error);
}

bool FinishOutputFile(HostOutput& output, bool written, std::string& error) {
    return FinishHostOutput(output, written, error);
}

// `write` is not called when the file cannot be opened. Its result goes to FinishOutputFile either
// way, as that call also clears up after a failed write.
bool WriteOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error) {
    HostOutput output;
    if (!OpenOutputFile(output, path, error)) return false;
    return FinishOutputFile(output, write(output.file), error);
}

void HeadlessDac(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const uint8_t* dac = CurrentScreen().dac;
    // Three bytes an entry, red first: index 2 reads bytes 6, 7 and 8. The product is computed as
    // unsigned int, so index 255 reaches byte 765 without wrapping at 256.
    red = dac[index * 3u];
    green = dac[index * 3u + 1];
    blue = dac[index * 3u + 2];
}

const std::vector<std::pair<double, uint16_t>>& HeadlessToneLog() { return ToneLog(); }

const std::vector<std::string>& HeadlessOpenedFiles() { return OpenedFiles(); }
