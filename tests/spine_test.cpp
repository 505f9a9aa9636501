// The program's spine: start-up and shutdown on the text screen, the data files, the
// keys left for the DOS prompt, and the fatal-error screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "display/palette.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "sound/sound_driver.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The reset comes first, so the options and the script land on a fresh machine. ASSERT_TRUE needs
// a void function: a script that does not parse is recorded as a failure and returns from this
// helper alone, before any event is installed.
void StartWithScript(const char* script, HeadlessOptions options = {}) {
    HeadlessReset(options);
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript(script, events, error)) << error;
    HeadlessSetScript(std::move(events));
}

// The program as a back end runs it; `between` runs after the initialisation.
std::optional<int> RunWholeProgram(const std::function<void()>& between = [] {}) {
    // The start-up and the main part run inside one HeadlessRun, so a fatal error in either ends
    // the run and its code comes back as the status. `between` sits where the data files are
    // already written but Main has not yet opened them, which lets a test take one away.
    return HeadlessRun([&] {
        InitialiseProgram();
        between();
        Main();
    });
}

// True when all three files are there at once; a single missing file makes it false.
bool DataFilesExist() { return fs::exists("keb.snd") && fs::exists("kebissue.idx") && fs::exists("kebissue.txt"); }

// Lets a test ask for the last line with text on it, whatever blank lines follow.
std::vector<std::string> NonEmpty(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [](const std::string& s) { return !s.empty(); });
    return out;
}

// Splits everything written to the console at the newlines and keeps empty lines, since the tests
// check the spacing too. Text after the last newline still counts as a line, but a closing newline
// adds none: "a\n\nb" gives "a", "", "b", and "a\n" gives just "a".
std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    std::string text = HeadlessConsoleOutput(), line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(Spine, AWholeRunEndsWithItsClosingLinesAndNineKeysForThePrompt) {
    TempDirectory dir;
    StartWithScript("wait 1\nkey n\nwait 4\nkey Space\nwait 60\nkey Escape\n");
    bool existedDuringRun = false;
    // The files are looked for between initialisation and Main; after the run they must be gone
    // again.
    auto status = RunWholeProgram([&] { existedDuringRun = DataFilesExist(); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(existedDuringRun);
    // Each file is tested by itself, because !DataFilesExist() would already pass with one of the
    // three removed.
    EXPECT_FALSE(fs::exists("keb.snd") || fs::exists("kebissue.idx") || fs::exists("kebissue.txt"));

    const std::vector<std::string> expected = {
        "",
        "Soundblaster detected.",
        "Mouse detected.",
        "",
        "Use:  [M]ouse [N]one",
        "Please wait...",
        "A · Brimwork · Release",
        "",
        "Corvanta  Issue# 2 '93",
        "February 7th, 1993",
    };
    EXPECT_EQ(ConsoleLines(), expected);
    // The console output keeps every line written, while the text screen shows what is left at the
    // end. The closing lines must start at the top row, so the start-up messages may no longer
    // stand above them.
    auto screen = HeadlessTextScreen();
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4),
              (std::vector<std::string>{"A · Brimwork · Release", "", "Corvanta  Issue# 2 '93", "February 7th, 1993"}));

    // The BIOS keyboard buffer: the head pointer is at 0x40:0x1A, the tail at 0x40:0x1C, and the
    // keys start at offset 0x1E with two bytes each. Nine keys take 18 bytes, so the tail must
    // stand at 0x1E + 0x12 = 0x30.
    EXPECT_EQ(pc::PeekWord(0x40, 0x1A), 0x001E);
    EXPECT_EQ(pc::PeekWord(0x40, 0x1C), 0x0030);
    const uint8_t keys[9] = {0xFA, 0xFA, 0x4B, 0xFA, 0x45, 0xFA, 0x42, 0xFA, 0xFA};
    // The whole word is compared, so the scan code in the high byte must be zero and the character
    // alone is stored.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pc::PeekWord(0x40, static_cast<uint16_t>(0x1E + 2 * i)), keys[i]) << i;
}

TEST(Spine, TheStartUpPromptWaitsForMOrN) {
    TempDirectory dir;
    // Arrows and other letters are ignored; lower-case m chooses the mouse.
    StartWithScript("wait 1\nkey Up\nkey x\nkey m\nwait 4\nkey Space\nwait 60\nkey Escape\n");
    EXPECT_EQ(RunWholeProgram(), 0);
    auto lines = ConsoleLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Use:  [M]ouse [N]one");
    // Coming directly after the prompt line, this also shows that the ignored keys printed nothing
    // in between.
    EXPECT_EQ(lines[5], "Please wait...");
}

TEST(Spine, MissingHardwareIsReportedAndSkipped) {
    TempDirectory dir;
    HeadlessOptions bare;
    // With no mouse there is nothing to choose, so the script below has no key for the prompt.
    bare.soundCard = false;
    bare.mouse = false;
    StartWithScript("wait 4\nkey Space\nwait 60\nkey Escape\n", bare);
    EXPECT_EQ(RunWholeProgram(), 0);
    auto lines = ConsoleLines();
    ASSERT_GE(lines.size(), 5u);
    // No prompt: the empty line and "Please wait..." follow at once.
    EXPECT_EQ(
        (std::vector<std::string>(lines.begin(), lines.begin() + 5)),
        (std::vector<std::string>{"", "Soundblaster not detected.", "Mouse not detected.", "", "Please wait..."}));
    const auto& opened = HeadlessOpenedFiles();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "keb.snd"), 2);  // written (created, appended), never read
    // A port of 0 is how the driver state says there is no card; MusicFadeHook is tested against
    // the same value further down.
    EXPECT_EQ(soundDriver.soundPort, 0);
}

TEST(Spine, AnUnreadableModuleStopsTheStartWithStatusOne) {
    TempDirectory dir;
    StartWithScript("wait 1\nkey n\n");
    auto status = RunWholeProgram([] {
        // InitialiseProgram has written the module by now, so it can be swapped for a folder of
        // the same name before Main tries to open it.
        fs::remove("keb.snd");
        fs::create_directory("keb.snd");  // there, but no file to open
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(NonEmpty(ConsoleLines()).back(), "keb.snd not found!");
    // Standard error says which file and why; the run's data files go with it.
    EXPECT_EQ(HeadlessErrorLines(), std::vector<std::string>{"cannot open keb.snd: is a folder"});
    EXPECT_FALSE(fs::exists("kebissue.idx") || fs::exists("kebissue.txt"));
    // The clean-up takes the two other data files but must leave a folder alone, even under the
    // module's name.
    EXPECT_TRUE(fs::is_directory("keb.snd"));
    EXPECT_EQ(pc::CurrentVideoMode(), 3);
}

TEST(Spine, AFileGoneAtShutdownEndsInTheApologyWithItsErrorCode) {
    TempDirectory dir;
    // The script removes the file while the program is running, shortly before Escape, so the
    // start finds all three files and the shutdown only two.
    StartWithScript("wait 1\nkey n\nwait 4\nkey Space\nwait 60\nremove kebissue.txt\nwait 1\nkey Escape\n");
    auto status = RunWholeProgram();
    // The exit status is the runtime error code itself; 2 is the DOS code for a file not found.
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(fs::exists("keb.snd"));
    EXPECT_FALSE(fs::exists("kebissue.idx"));
    EXPECT_EQ(pc::RuntimeErrorCode(), 2);
    auto screen = HeadlessTextScreen();
    EXPECT_EQ(screen[0], "Our apologies, an error has occured.  Please contact a KEB member with the");
    EXPECT_EQ(screen[1], "following information:");
    EXPECT_EQ(screen[2], "");
    // The address depends on the build, so only its form is checked. regex_match must cover the
    // whole row, so "  Runtime Error 2 at 12:345" passes and any text after it would fail.
    EXPECT_TRUE(std::regex_match(screen[3], std::regex("  Runtime Error 2 at [0-9]+:[0-9]+"))) << screen[3];
    EXPECT_EQ(screen[5], "Please also include a brief description of what the magazine was doing when");
    EXPECT_EQ(screen[6], "the error occured.");
    // Equal head and tail pointers mean an empty keyboard buffer, unlike the nine keys after a
    // normal end.
    EXPECT_EQ(pc::PeekWord(0x40, 0x1A), pc::PeekWord(0x40, 0x1C));  // no keys typed
}

TEST(Spine, AMissingIndexEndsTheStartInTheApology) {
    TempDirectory dir;
    // An empty script is enough, because the error comes before the program needs a key.
    StartWithScript("");
    auto status = RunWholeProgram([] { fs::remove("kebissue.idx"); });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(HeadlessTextScreen()[0], "Our apologies, an error has occured.  Please contact a KEB member with the");
    EXPECT_TRUE(fs::exists("keb.snd") && fs::exists("kebissue.txt"));  // nothing is cleaned up
}

TEST(Spine, AFatalErrorInTheGraphicModeSwitchesToTextFirst) {
    HeadlessReset();
    // InitialiseProgram does not run here, so the test installs the exit handler itself.
    pc::SetExitHandler(ShowFatalError);
    SetVideoMode(0x13);
    EXPECT_EQ(HeadlessRun([] { pc::RunError(200); }), 200);
    EXPECT_EQ(pc::CurrentVideoMode(), 3);
    EXPECT_TRUE(std::regex_match(HeadlessTextScreen()[3], std::regex("  Runtime Error 200 at [0-9]+:[0-9]+")));
    // Codes above 255 cannot be an exit status: they end with 255.
    HeadlessReset();
    pc::SetExitHandler(ShowFatalError);
    EXPECT_EQ(HeadlessRun([] { pc::RunError(300); }), 255);
}

TEST(Spine, TheTextScreenDarkensInStepsOfFour) {
    HeadlessReset();
    // A component loses 4 as long as it is above 4 and then stays: 63 takes fifteen steps down to
    // 3, 9 goes to 5 and then 1, and 8 stops at 4, not 0. Values of 4 or less do not change, as
    // the second row shows.
    const uint8_t start[][3] = {{63, 42, 21}, {4, 3, 0}, {5, 8, 9}};
    const uint8_t end[][3] = {{3, 2, 1}, {4, 3, 0}, {1, 4, 1}};
    for (uint8_t a = 0; a < 3; ++a)
        SetAttributeColour(static_cast<uint8_t>(13 + a), start[a][0], start[a][1], start[a][2]);
    FadeTextPalette();
    for (uint8_t a = 0; a < 3; ++a) {
        uint8_t r, g, b;
        GetAttributeColour(static_cast<uint8_t>(13 + a), r, g, b);
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{end[a][0], end[a][1], end[a][2]})) << int(a);
    }
}

TEST(Spine, TheMenuFadeTakesTheMusicDownAndLeavesTheLowEntries) {
    HeadlessReset();
    SetVideoMode(0x13);
    // The modulo keeps red within the DAC's range of 0 to 63, so entry 65 gets red 1. Entries 0 to
    // 129 are the ones the fade must not touch.
    for (int i = 0; i < 130; ++i) SetDacEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64), 7, 9);
    soundDriver.soundPort = 0x22C;
    soundDriver.masterVolume = 255;
    // The time is the headless machine's own clock, so the fade has to wait on that clock to pass.
    double before = HeadlessSeconds();
    FadeOutMenuColours(MusicFadeHook);
    EXPECT_GE(HeadlessSeconds() - before, 0.384);
    EXPECT_EQ(soundDriver.masterVolume.load(), 0);
    // Entries below 130 must still hold what was set above, and those from 130 up must be black.
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        HeadlessDac(static_cast<uint8_t>(i), r, g, b);
        auto expected = i < 130 ? std::array<int, 3>{i % 64, 7, 9} : std::array<int, 3>{0, 0, 0};
        EXPECT_EQ((std::array<int, 3>{r, g, b}), expected) << i;
    }
    // Without a card the hook leaves the volume alone.
    soundDriver.soundPort = 0;
    soundDriver.masterVolume = 200;
    FadeOutMenuColours(MusicFadeHook);
    EXPECT_EQ(soundDriver.masterVolume.load(), 200);
}

TEST(Spine, TheInterfacePaletteIsTheColourMap) {
    HeadlessReset();
    SetVideoMode(0x13);
    SetUpUiPalette();
    // Returns ints, so that a failed comparison prints numbers and not characters.
    auto dac = [](int i) {
        uint8_t r, g, b;
        HeadlessDac(static_cast<uint8_t>(i), r, g, b);
        return std::array<int, 3>{r, g, b};
    };
    EXPECT_EQ(dac(0), (std::array<int, 3>{0, 0, 0}));
    // Four ramps of five entries each: green in 1 to 5, red in 6 to 10, blue in 11 to 15, all
    // falling from 63 to 31 in steps of 8, and grey in 16 to 20, from 35 to 19 in steps of 4.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(dac(k), (std::array<int, 3>{0, 63 - 8 * (k - 1), 0}));
        EXPECT_EQ(dac(5 + k), (std::array<int, 3>{63 - 8 * (k - 1), 0, 0}));
        EXPECT_EQ(dac(10 + k), (std::array<int, 3>{0, 0, 63 - 8 * (k - 1)}));
        int g = 35 - 4 * (k - 1);
        EXPECT_EQ(dac(15 + k), (std::array<int, 3>{g, g, g}));
    }
    // Entries 21 to 30 are a longer red ramp, from 68 - 5 = 63 down to 68 - 50 = 18.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(dac(20 + k), (std::array<int, 3>{68 - 5 * k, 0, 0}));
    EXPECT_EQ(dac(31), (std::array<int, 3>{40, 40, 40}));
    EXPECT_EQ(dac(32), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(dac(33), (std::array<int, 3>{48, 48, 48}));
    EXPECT_EQ(dac(34), (std::array<int, 3>{33, 33, 33}));
    // The ball colours are numbered from 0 in their table but sit at 101 to 116 in the DAC.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dac(101 + i),
                  (std::array<int, 3>{BallColours[i * 3], BallColours[i * 3 + 1], BallColours[i * 3 + 2]}));
    // Fixed values for ball colours 4, 10 and 15, since the loop above compares with the table and
    // would follow a change in it.
    EXPECT_EQ(dac(105), (std::array<int, 3>{0, 0, 63}));
    EXPECT_EQ(dac(111), (std::array<int, 3>{63, 0, 0}));
    EXPECT_EQ(dac(116), (std::array<int, 3>{0, 63, 0}));
    // MenuPalette is indexed by the DAC entry itself, with no offset. It supplies the entries from
    // 130 up, the same range that FadeOutMenuColours darkens.
    for (int i = 130; i < 256; ++i)
        EXPECT_EQ(dac(i), (std::array<int, 3>{MenuPalette[i * 3], MenuPalette[i * 3 + 1], MenuPalette[i * 3 + 2]}))
            << i;
}
