// The Sound Blaster driver on the virtual PC: detection, start and stop, the output
// formula, and the music in whole headless runs (looping, the fade at the exit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "input/pointer.h"
#include "platform/core/machine.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "shell/shell.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "sound_module_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kIssueModule = std::string(CORVANTA_SOURCE_DIR) + "/issue/music/keb.snd";

// Powers the machine on afresh and puts the real module in the current directory under the name
// StartModule is given. The callers create a TempDirectory first, so the overwriting copy lands
// there. Nothing is playing yet when it returns.
void PowerOnWithModule(HeadlessOptions options = {}) {
    ResetMagazine();
    HeadlessReset(options);
    InitSoundDriver();
    fs::copy_file(kIssueModule, "keb.snd", fs::copy_options::overwrite_existing);
}

// Root mean square of wav[from, to) as a fraction of full scale: a constant 3277 gives about 0.1.
// `to` is cut to the recording's length, and an empty range gives 0 rather than a division by
// zero.
double Rms(const std::vector<int16_t>& wav, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, wav.size());
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i) sum += double(wav[i]) * wav[i];
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

// The sample bytes the card was sent between two entries of the port log: each byte
// written to the DSP after a direct-output command.
std::vector<uint8_t> DspSamples(size_t from, size_t to) {
    const auto& log = machine.portLog;
    std::vector<uint8_t> out;
    bool command = false;
    for (size_t i = from; i < std::min(to, log.size()); ++i) {
        if (!log[i].write || log[i].port != 0x22C) continue;
        if (command) out.push_back(log[i].value);
        // The flag falls back after each data byte, so a sample equal to the command is still
        // taken as data: 10h 10h 10h 80h yields the samples 10h and 80h.
        command = !command && log[i].value == kDspDirectOutput;
    }
    return out;
}

}  // namespace

class SoundDriverTest : public ::testing::Test {
protected:
    // The driver and the player are globals that outlive a test, and a failed ASSERT leaves the
    // body before its StopModule.
    void TearDown() override { ResetSoundDriver(); }
};

TEST_F(SoundDriverTest, ACardAt220hIsFoundAfter210hWasTried) {
    HeadlessReset();
    machine.logPorts = true;
    EXPECT_EQ(DetectSoundBlaster(), 0x22C);
    const auto& log = machine.portLog;
    auto reset210 =
        std::find_if(log.begin(), log.end(), [](const PortAccess& a) { return a.port == 0x216 && a.write; });
    auto speakerOn = std::find_if(log.begin(), log.end(), [](const PortAccess& a) {
        return a.port == 0x22C && a.write && a.value == kDspSpeakerOn;
    });
    // Both searches must have succeeded before the order means anything: a missing speaker command
    // would be end(), which any found entry precedes.
    EXPECT_NE(reset210, log.end());
    EXPECT_NE(speakerOn, log.end());
    EXPECT_LT(reset210, speakerOn);
    EXPECT_TRUE(machine.blaster.speakerOn);

    HeadlessOptions none;
    none.soundCard = false;
    HeadlessReset(none);
    EXPECT_EQ(DetectSoundBlaster(), 0);
}

TEST_F(SoundDriverTest, StartingSetsTheTimerAndStoppingGivesItBack) {
    TempDirectory dir;
    PowerOnWithModule();
    pc::FarPointer bios = pc::GetInterruptVector(kTimerVector);
    // Read before the start, because the mask after the stop is compared with it.
    uint8_t mask = pc::PortIn(kPicMaskPort);

    machine.logPorts = true;
    StopModule();  // never started: no port is touched
    EXPECT_TRUE(machine.portLog.empty());
    machine.logPorts = false;

    ASSERT_EQ(StartModule("keb.snd", DetectSoundBlaster(), 4700), 0);
    // 1,193,180 / 4700 = 253.9, cut to 253, so the true rate is 4716.1 interrupts a second. The
    // step numerator below is 768 x 253, and a channel's step is that number divided by its
    // period.
    EXPECT_EQ(soundDriver.timerDivisor, 253);
    EXPECT_EQ(soundDriver.samplesPerTick, 94);
    EXPECT_EQ(soundDriver.stepNumerator, 194304u);
    EXPECT_EQ(machine.pitDivisor[0], 253u);
    // Bits 0 and 1 clear: the timer and the keyboard interrupts are let through, the other six
    // lines are masked.
    EXPECT_EQ(pc::PortIn(kPicMaskPort), 0xFC);
    EXPECT_EQ(pc::GetInterruptVector(kTimerVector), pc::RoutineAddress(PlayerInterrupt));

    // One second of music: one DSP sample per interrupt and a tick every 94th.
    uint64_t before = HeadlessAudioSamples();
    pc::Delay(1000);
    EXPECT_NEAR(double(HeadlessAudioSamples() - before), 1193180.0 / 253, 2);

    StopModule();
    EXPECT_EQ(pc::GetInterruptVector(kTimerVector), bios);
    // The timer's full count, about 18.2 interrupts a second, as at power-on.
    EXPECT_EQ(machine.pitDivisor[0], 65536u);
    // The other six mask bits come back as they were, but the timer and the keyboard stay enabled
    // whatever their bits were before.
    EXPECT_EQ(pc::PortIn(kPicMaskPort), mask & 0xFC);
    EXPECT_EQ(pc::PortIn(kSpeakerGatePort) & 3, 0);
    EXPECT_EQ(pc::LargestFreeBlock(), HeadlessOptions{}.heapBytes);  // the module is freed
    before = HeadlessAudioSamples();
    // A player still on the timer would send about 471 samples in this time.
    pc::Delay(100);
    EXPECT_EQ(HeadlessAudioSamples(), before);
}

TEST_F(SoundDriverTest, ResetMagazineFreesAModuleThatWasNeverStopped) {
    // A run that ends in the apology screen leaves its module loaded.
    TempDirectory dir;
    PowerOnWithModule();
    const uint32_t freeBefore = pc::LargestFreeBlock();
    ASSERT_EQ(StartModule("keb.snd", DetectSoundBlaster(), 4700), 0);
    // Shows that the module really took memory from this block; otherwise the equality after the
    // reset would prove nothing.
    ASSERT_LT(pc::LargestFreeBlock(), freeBefore);
    ResetMagazine();
    EXPECT_EQ(pc::LargestFreeBlock(), freeBefore);
    // The player's pointers must go together with the memory, since they would otherwise point
    // into freed blocks.
    EXPECT_EQ(player.headerBuffer, nullptr);
    EXPECT_EQ(player.patternTable[0], nullptr);
    EXPECT_EQ(player.samples[1].data, nullptr);
    EXPECT_EQ(soundDriver.soundPort, 0);
}

TEST_F(SoundDriverTest, AFailedStartLeavesTheMachineAlone) {
    TempDirectory dir;
    PowerOnWithModule();
    uint16_t port = DetectSoundBlaster();
    pc::FarPointer bios = pc::GetInterruptVector(kTimerVector);
    fs::remove("keb.snd");
    // 1 means the file could not be opened, 2 that it was read but refused, here for its unknown
    // tag. After both, the vector, the timer and the heap must be as they were at power-on.
    EXPECT_EQ(StartModule("keb.snd", port, 4700), 1);
    ModuleFixture untagged(1, "XXXX");
    ASSERT_TRUE(untagged.Write("keb.snd"));
    EXPECT_EQ(StartModule("keb.snd", port, 4700), 2);
    EXPECT_EQ(pc::GetInterruptVector(kTimerVector), bios);
    EXPECT_EQ(machine.pitDivisor[0], 65536u);
    EXPECT_FALSE(soundDriver.playing);
    EXPECT_EQ(pc::LargestFreeBlock(), HeadlessOptions{}.heapBytes);
}

TEST_F(SoundDriverTest, ACardThatStaysBusyDoesNotHoldTheInterrupt) {
    TempDirectory dir;
    PowerOnWithModule();
    ASSERT_EQ(StartModule("keb.snd", DetectSoundBlaster(), 4700), 0);
    pc::Delay(100);
    uint64_t written = HeadlessAudioSamples();
    machine.blaster.stuckBusy = true;
    // One number that grows through the song: a pattern is 1024 bytes, so order 1 at byte 17 gives
    // 1041 and order 2 at byte 1 gives 2049.
    auto songPosition = [] { return player.orderPosition.load() * 1024 + player.rowPosition; };
    int before = songPosition();
    pc::Delay(2000);  // the song goes on, row by row, without reaching the card
    EXPECT_EQ(HeadlessAudioSamples(), written);
    // Each interrupt of the two seconds gives its sample up and counts it, about 9432 in all,
    // instead of waiting for the card.
    EXPECT_NEAR(double(soundDriver.droppedSamples), 2 * 4716.0, 3);
    EXPECT_GT(songPosition(), before);
    machine.blaster.stuckBusy = false;
    pc::Delay(100);
    // 100 ms are worth about 471 samples, so more than 400 means that output resumed almost at
    // once.
    EXPECT_GT(HeadlessAudioSamples(), written + 400);
    StopModule();
}

TEST_F(SoundDriverTest, TheMasterVolumeScalesTheUnsignedSample) {
    // The expected bytes are (mix + 128) x volume / 256, rounded down: -32 at 255 is 96 x 255 /
    // 256 = 95.6, giving 95.
    struct Case {
        int8_t mix;
        uint16_t volume;
        uint8_t out;
    } cases[] = {
        {0, 256, 128}, {31, 256, 159}, {-128, 256, 0}, {124, 256, 252},  // unchanged
        {0, 255, 127}, {-32, 255, 95},                                   // towards 0, not 128
        {0, 0, 0},     {124, 0, 0},    {-128, 0, 0},                     // silence is 0
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleSample(c.mix, c.volume), c.out) << int(c.mix) << " at " << c.volume;

    // The same through the card: at volume 0 every byte the DSP gets is 0.
    TempDirectory dir;
    PowerOnWithModule();
    ASSERT_EQ(StartModule("keb.snd", DetectSoundBlaster(), 4700), 0);
    soundDriver.masterVolume = 0;
    machine.logPorts = true;
    pc::Delay(200);
    auto samples = DspSamples(0, machine.portLog.size());
    // 200 ms give about 943 samples. The count is checked first because an empty list would pass
    // the comparison below.
    EXPECT_GT(samples.size(), 900u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), std::ssize(samples));
    StopModule();
}

TEST_F(SoundDriverTest, TheCardIsMutedUntilItsSpeakerIsSwitchedOn) {
    TempDirectory dir;
    for (bool detect : {false, true}) {
        SCOPED_TRACE(detect ? "speaker on" : "speaker never switched on");
        HeadlessCaptureAudio(true);
        PowerOnWithModule();
        // The fixed port is the one detection returns, so the two passes differ only in whether
        // detection has switched the DSP's speaker on.
        uint16_t port = detect ? DetectSoundBlaster() : uint16_t{0x22C};
        ASSERT_EQ(StartModule("keb.snd", port, 4700), 0);
        pc::Delay(5000);
        StopModule();
        const auto& wav = HeadlessWav();
        // Leaves out the first second, at 22,050 recorded samples a second.
        double level = Rms(wav, 22050, wav.size());
        if (detect)
            EXPECT_GT(level, 0.02);
        else
            EXPECT_EQ(level, 0.0);
        // About 23,580 samples are due in five seconds. In the muted pass this shows that the
        // silence comes from the card's speaker and not from a player that stopped.
        EXPECT_GT(HeadlessAudioSamples(), 20000u);
        // The capture setting survives HeadlessReset, so it has to be switched off for the tests
        // that follow.
        HeadlessCaptureAudio(false);
    }
}

TEST_F(SoundDriverTest, TheSongStartsAgainAfterItsLastOrderWithThePumpRunning) {
    TempDirectory dir;
    PowerOnWithModule();
    soundDriver.soundPort = DetectSoundBlaster();
    ASSERT_EQ(StartModule("keb.snd", soundDriver.soundPort, 4700), 0);
    const uint8_t length = player.songLength.load();
    ASSERT_GE(length, 1);
    bool reachedEnd = false, startedAgain = false;
    for (int i = 0; i < 20 * 60 * 10 && !startedAgain; ++i) {  // up to ten minutes
        pc::Delay(50);
        // The position already names the next order while a pattern plays, so it equals the length
        // during the last one. The flag keeps this, as the position is set back later.
        if (player.orderPosition.load() >= length) reachedEnd = true;
        // The pump is what restarts the song at its length; ticks alone would play on into the
        // order table's remaining entries.
        PumpEvents(kPumpClicksOnly);
        // Position 1 with the first order's pattern means that the first order is playing again.
        if (reachedEnd && player.orderPosition.load() == 1 && player.notePattern == player.orderTable[0])
            startedAgain = true;
    }
    EXPECT_TRUE(reachedEnd);
    EXPECT_TRUE(startedAgain);
    StopModule();
}

TEST_F(SoundDriverTest, TheExitFadeSilencesTheMusicAsThePictureGoesBlack) {
    TempDirectory dir;
    HeadlessCaptureAudio(true);
    HeadlessReset();
    machine.logPorts = true;
    std::vector<ScriptEvent> events;
    std::string error;
    // The waits add up to 25 seconds before Escape, so the recording's seconds 20 to 25, measured
    // below, come before the exit fade.
    ASSERT_TRUE(ParseScript("wait 1\nkey n\nwait 4\nkey Space\nwait 20\nkey Escape\n", events, error)) << error;
    HeadlessSetScript(std::move(events));
    auto status = HeadlessRun([&] {
        InitialiseProgram();
        Main();
    });
    // A status of 0 means the program ended through its exit; a run that merely returned would
    // give nullopt.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(soundDriver.masterVolume.load(), 0);
    EXPECT_FALSE(soundDriver.playing);

    // The music is heard at the menu.
    const auto& wav = HeadlessWav();
    EXPECT_GT(Rms(wav, 20 * 22050, 25 * 22050), 0.02);

    // The fade's levels each start by selecting DAC entry 130; the card's bytes during
    // the first level are music, during the last the volume is at most 4 of 256, and
    // the last byte is 0.
    const auto& log = machine.portLog;
    std::vector<size_t> levels;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].write && log[i].port == kDacWriteIndexPort && log[i].value == 130) levels.push_back(i);
    ASSERT_GE(levels.size(), 64u);
    // Counted from the end of the log, so that earlier selections of entry 130 do not matter: the
    // fade is the last 64 of them.
    size_t first = levels[levels.size() - 64], last = levels.back();
    auto music = DspSamples(first, levels[levels.size() - 63]);
    auto fadedOut = DspSamples(last, log.size());
    ASSERT_FALSE(music.empty());
    ASSERT_FALSE(fadedOut.empty());
    EXPECT_GT(*std::max_element(music.begin(), music.end()) - *std::min_element(music.begin(), music.end()), 10);
    // Even the highest byte, 255, at volume 4 gives 255 x 4 / 256 = 3.98, cut to 3.
    EXPECT_LE(*std::max_element(fadedOut.begin(), fadedOut.end()), 3);
    EXPECT_EQ(fadedOut.back(), 0);
    HeadlessCaptureAudio(false);
}
