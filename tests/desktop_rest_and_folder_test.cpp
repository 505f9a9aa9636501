// The desktop's parts that hold no SDL, for a run started from the application menu and
// for the audio output's rest: the folder the run goes into, and when the output rests
// and how much of it the program's thread renders meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/backend_services.h"
#include "platform/sdl/audio_rest.h"
#include "platform/sdl/menu_folder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// HOME set to `value` (unset for nullopt) for the life of the object.
struct HomeSetting {
    std::optional<std::string> saved;
    explicit HomeSetting(const std::optional<std::string>& value) {
        if (const char* home = std::getenv("HOME")) saved = home;
        if (value)
            setenv("HOME", value->c_str(), 1);
        else
            unsetenv("HOME");
    }
    ~HomeSetting() {
        if (saved)
            setenv("HOME", saved->c_str(), 1);
        else
            unsetenv("HOME");
    }
};

TEST(MenuFolder, IsCorvantaInTheHomeFolderAndNeverTheRootOrARelativePlace) {
    struct Case {
        std::optional<std::string> home;
        std::string folder;  // empty: whatever the password entry gives, never under "/" alone
    };
    const Case cases[] = {
        {"/home/reader", "/home/reader/Corvanta"},
        {"/home/reader/", "/home/reader/Corvanta"},
        {"/var/lib/x//", "/var/lib/x/Corvanta"},
        {"/", ""},
        {"//", ""},
        {"home/reader", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        HomeSetting home(c.home);
        std::string error;
        const std::string folder = MenuFolder(error);
        const std::string label = c.home ? "HOME=" + *c.home : "HOME unset";
        if (!c.folder.empty()) {
            EXPECT_EQ(folder, c.folder) << label;
            continue;
        }
        // From the password entry, or none with a reason: never the root's, never relative.
        if (folder.empty()) {
            EXPECT_FALSE(error.empty()) << label;
        } else {
            EXPECT_EQ(folder.front(), '/') << label;
            EXPECT_NE(folder, "/Corvanta") << label;
            EXPECT_EQ(fs::path(folder).filename(), "Corvanta") << label;
        }
    }
}

TEST(MenuFolder, IsMadeWhenMissingAndEnteredWithWhatItHolds) {
    TempDirectory dir;
    const std::string folder = (dir.path / "Corvanta").string();
    std::string error;
    ASSERT_TRUE(EnterFolder(folder, error)) << error;
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    std::ofstream(folder + "/Vault_Ru.rev") << "kept";
    fs::current_path(dir.path);
    ASSERT_TRUE(EnterFolder(folder, error)) << error;
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    std::ifstream in("Vault_Ru.rev");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
}

TEST(MenuFolder, AFileInItsPlaceOrAMissingHomeStopsItAndChangesNothing) {
    TempDirectory dir;
    std::ofstream("Corvanta") << "a file";
    struct Case {
        std::string folder;
        std::string reason;
    };
    const Case cases[] = {
        {(dir.path / "Corvanta").string(), "cannot enter"},
        {(dir.path / "gone" / "Corvanta").string(), "cannot make"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(EnterFolder(c.folder, error)) << c.folder;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.folder), std::string::npos) << error;
        EXPECT_EQ(fs::current_path(), dir.path);
    }
    EXPECT_TRUE(fs::is_regular_file("Corvanta"));
    EXPECT_FALSE(fs::exists("gone"));
}

TEST(AudioRest, ComesAfterASecondOfSilenceAndASoundPutsItOff) {
    const double rate = 48000;
    std::vector<float> silence(480, 0.0f), sound(480, 0.0f);
    sound[479] = 0.01f;
    std::vector<float> faint(480, 1.0f / 40000);  // below the least step of 16-bit output
    SilenceCount count;
    int chunks = 0;
    while (!RestDue(count, chunks % 2 ? silence.data() : faint.data(), 480, rate)) ++chunks;
    EXPECT_EQ(chunks + 1, 100);  // 100 chunks of 10 ms
    EXPECT_FALSE(RestDue(count, sound.data(), 480, rate));
    for (int i = 0; i < 99; ++i) EXPECT_FALSE(RestDue(count, silence.data(), 480, rate)) << i;
    EXPECT_TRUE(RestDue(count, silence.data(), 480, rate));
}

// One sample in a run of silence is heard wherever it lies (the blocks looked at together
// and the samples after the last whole block), from the least step up, either sign; NaN
// is not a sound.
TEST(AudioRest, OneSampleAtOrAboveTheLeastStepAnywhereIsHeard) {
    struct Case {
        float level;
        bool heard;
    };
    const Case cases[] = {{1.0f / 32768, true},
                          {-1.0f / 32768, true},
                          {1.0f / 32769, false},
                          {-0.5f, true},
                          {std::nanf(""), false},
                          {std::numeric_limits<float>::infinity(), true},
                          {-std::numeric_limits<float>::infinity(), true}};
    for (const Case& c : cases) {
        for (int at = 0; at < 37; ++at) {
            std::vector<float> samples(37, 1.0f / 40000);
            samples[static_cast<size_t>(at)] = c.level;
            EXPECT_EQ(AllSilent(samples.data(), 37), !c.heard) << c.level << " at " << at;
            EXPECT_TRUE(AllSilent(samples.data(), at)) << c.level << " just past " << at << " samples";
        }
    }
}

TEST(AudioRest, RendersWhatMachineTimePassesAndDropsAStallBeyondAQuarterSecond) {
    const double rate = 48000;
    RestClock clock{kTimerClock, 0};  // the rest began one second into the run
    struct Step {
        double seconds;  // machine time since the rest began
        int64_t render;  // samples the caller renders of those due
        int64_t due;     // due before it renders
    };
    const Step steps[] = {
        {0.0, 0, 0},      {0.01, 480, 480},     {0.015, 0, 240},
        {0.02, 480, 480}, {0.25, 12000, 11040}, {2.0, 12000, 12000},  // 1.5 s stalled: a quarter second made up
        {2.01, 480, 480},
    };
    for (const auto& s : steps) {
        const int64_t now = kTimerClock + static_cast<int64_t>(s.seconds * kTimerClock + 0.5);
        EXPECT_EQ(SamplesDue(clock, now, rate), s.due) << s.seconds;
        clock.rendered += std::min(s.render, s.due);
    }
}

}  // namespace
