// The desktop window's parts that hold no SDL: what its title says and when, the wheel
// as keys, and the screenshots' names that never replace a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/sdl/unused_file.h"
#include "platform/sdl/wheel_keys.h"
#include "platform/sdl/window_title.h"
#include "test_support.h"

namespace {

// The titles below are built from this one string, so its double space, "#" and apostrophe must
// come through TitleText unaltered.
const std::string kName = "Corvanta  Issue# 2 '93";

// The window's title for the issue's name, with nothing confirmed yet.
WindowTitle IssueTitle() {
    WindowTitle title;
    title.name = kName;
    return title;
}

// Time is passed in as milliseconds, so the test never sleeps. The confirmation covers its start
// but not its end: confirmed at 1000, it still shows at 2999 and is gone at 3000.
TEST(WindowTitle, ConfirmsASaveForTwoSeconds) {
    WindowTitle title = IssueTitle();
    EXPECT_EQ(TitleText(title, 0), kName);
    Confirm(title, "Saved Vault_Ru.rev", 1000);
    struct Case {
        uint64_t ms;
        std::string text;
    };
    const Case cases[] = {
        {1000, "Saved Vault_Ru.rev - " + kName},
        {2999, "Saved Vault_Ru.rev - " + kName},
        {3000, kName},
        {90000, kName},
    };
    for (const auto& c : cases) EXPECT_EQ(TitleText(title, c.ms), c.text) << c.ms;
}

TEST(WindowTitle, ALaterSaveReplacesTheConfirmationAndStartsItsTwoSecondsAgain) {
    WindowTitle title = IssueTitle();
    Confirm(title, "Saved a.png", 0);
    // This comes at 1500, before the first confirmation would end at 2000. The new end is 1500 +
    // 2000 = 3500, so the check at 3400 fails if the old end is kept.
    Confirm(title, "Saved b.png", 1500);
    EXPECT_EQ(TitleText(title, 1600), "Saved b.png - " + kName);
    EXPECT_EQ(TitleText(title, 3400), "Saved b.png - " + kName);
    EXPECT_EQ(TitleText(title, 3500), kName);
}

TEST(WindowTitle, AfterTheRunItSaysAKeyClosesTheWindow) {
    WindowTitle title = IssueTitle();
    title.closing = true;
    // The closing hint has no time limit, unlike a confirmation. When both apply, the order is
    // confirmation, name, hint; the confirmation made at 10 drops out at 2010 and leaves the other
    // two.
    EXPECT_EQ(TitleText(title, 0), kName + " - press a key to close");
    Confirm(title, "Saved x.png", 10);
    EXPECT_EQ(TitleText(title, 20), "Saved x.png - " + kName + " - press a key to close");
    EXPECT_EQ(TitleText(title, 2010), kName + " - press a key to close");
}

TEST(WindowTitle, AfterARuntimeErrorItSaysWhatWentWrongAndThatAKeyCloses) {
    WindowTitle title{kName};
    // The error is stored while closing is still false and must stay out of sight until then. Once
    // closing is set, it stands in the name's place, and a confirmation still goes in front of it.
    title.error = RuntimeErrorWords(5, "cannot create keb.snd: permission denied");
    EXPECT_EQ(TitleText(title, 0), kName) << "the error shows once the run has ended";
    title.closing = true;
    EXPECT_EQ(TitleText(title, 0), "Runtime error 5: cannot create keb.snd: permission denied - press a key to close");
    Confirm(title, "Saved x.png", 10);
    EXPECT_EQ(TitleText(title, 20),
              "Saved x.png - Runtime error 5: cannot create keb.snd: permission denied - press a key to close");
    // Without a failed file operation the number's meaning.
    EXPECT_EQ(RuntimeErrorWords(203, ""), "Runtime error 203: out of memory");
    EXPECT_EQ(RuntimeErrorWords(201, ""), "Runtime error 201: range check error");
    // A number with no wording gives the bare number, without a trailing colon.
    EXPECT_EQ(RuntimeErrorWords(7, ""), "Runtime error 7");
}

TEST(WindowTitle, ItsNextChangeIsTheConfirmationsEnd) {
    WindowTitle title{kName};
    // Zero means that no change is pending. At 3000 the answer is zero again, in the same
    // millisecond in which TitleText drops the confirmation, so a caller waiting for the returned
    // time finds the title already changed.
    EXPECT_EQ(TitleChangeDue(title, 500), 0u) << "nothing to wake for";
    Confirm(title, "Saved a.rev", 1000);
    EXPECT_EQ(TitleChangeDue(title, 1000), 3000u);
    EXPECT_EQ(TitleChangeDue(title, 2999), 3000u);
    EXPECT_EQ(TitleChangeDue(title, 3000), 0u) << "once it has gone, nothing more is due";
}

TEST(WheelKeys, ANotchIsUpOrDownAndAFlickTypesAFew) {
    struct Case {
        int notches;
        bool flipped;
        HostKey key;
        int count;
    };
    // Positive notches give Up, negative ones Down, and flipped swaps the two. INT_MIN has no
    // positive counterpart in an int, so its size can't be had by plain negation before the count
    // is capped at kMostWheelKeys.
    const Case cases[] = {
        {0, false, HostKey::Up, 0},
        {1, false, HostKey::Up, 1},
        {-1, false, HostKey::Down, 1},
        {1, true, HostKey::Down, 1},
        {-1, true, HostKey::Up, 1},
        {2, false, HostKey::Up, 2},
        {-3, false, HostKey::Down, 3},
        {40, false, HostKey::Up, kMostWheelKeys},
        {INT_MIN, false, HostKey::Down, kMostWheelKeys},
        {INT_MAX, true, HostKey::Down, kMostWheelKeys},
    };
    for (const auto& c : cases) {
        const WheelKeys keys = KeysForWheel(c.notches, c.flipped);
        EXPECT_EQ(keys.count, c.count) << c.notches << (c.flipped ? " flipped" : "");
        // With no notches there is no key to press, so only the count matters.
        if (c.count > 0) {
            EXPECT_EQ(keys.key, c.key) << c.notches;
        }
    }
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SaveUnusedFile with `text` as the file's bytes: the name, or "" with `error`.
std::string SaveText(const std::string& stem, const std::string& text, std::string& error) {
    std::string name;
    // The callback's result tells SaveUnusedFile whether the bytes were written; fputs returns a
    // negative number on failure.
    const bool saved = SaveUnusedFile(
        stem, ".png", [&](std::FILE* f) { return std::fputs(text.c_str(), f) >= 0; }, name, error);
    return saved ? name : std::string();
}

// Lists the current folder, so a TempDirectory has to be in place first. Names beginning with a
// dot are included, which lets leftover temporary files show up, and sorting is needed because
// directory order is unspecified.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UnusedFile, TakesTheFirstFreeNameAndLeavesEveryOtherFileAsItWas) {
    TempDirectory dir;
    std::ofstream("shot.png") << "first";
    std::ofstream("shot-2.png") << "second";
    std::ofstream("shot-4.png") << "fourth";
    std::string names[3], error;
    // The plain name and -2 are taken, so the first save gets -3. The second skips -4 and gets -5,
    // and the third gets -6. With the three files made above, that leaves six.
    for (int i = 0; i < 3; ++i) {
        names[i] = SaveText("shot", "shot " + std::to_string(i), error);
        ASSERT_FALSE(names[i].empty()) << error;
    }
    EXPECT_EQ(names[0], "shot-3.png");
    EXPECT_EQ(names[1], "shot-5.png");
    EXPECT_EQ(names[2], "shot-6.png");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Contents(names[i]), "shot " + std::to_string(i));
    EXPECT_EQ(Contents("shot.png"), "first");
    EXPECT_EQ(Contents("shot-2.png"), "second");
    EXPECT_EQ(Contents("shot-4.png"), "fourth");
    EXPECT_EQ(Names().size(), 6u);  // no temporary file left
}

TEST(UnusedFile, NeverReplacesOrWritesThroughALinkStandingUnderTheName) {
    TempDirectory dir;
    std::ofstream("target") << "kept";
    std::filesystem::create_symlink("target", "shot.png");
    std::filesystem::create_symlink("missing", "shot-2.png");  // a dangling link is a taken name too
    std::string error;
    EXPECT_EQ(SaveText("shot", "new", error), "shot-3.png");
    EXPECT_EQ(Contents("target"), "kept");
    // The exists call follows links, so writing through the dangling shot-2.png would have created
    // this file and been caught here.
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST(UnusedFile, AFailedOrKilledWriteLeavesNoFileUnderAShotsName) {
    TempDirectory dir;
    std::string name, error;
    // The writer reports failure itself, so neither the final name nor a temporary file may
    // remain.
    EXPECT_FALSE(SaveUnusedFile(
        "shot", ".png", [](std::FILE*) { return false; }, name, error));
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(SaveUnusedFile(
        "no-such-folder/shot", ".png", [](std::FILE*) { return true; }, name, error));
    EXPECT_FALSE(error.empty());
    // Killed half way through the picture: no shot's name taken, only the temporary file,
    // which the next run's sweep removes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveUnusedFile(
            "shot", ".png",
            [](std::FILE* f) {
                std::fputs("half a picture", f);
                // Pushes the bytes out of the stdio buffer, so that the child dies with part of
                // the picture really written.
                std::fflush(f);
                std::raise(SIGKILL);
                return true;
            },
            name, error);
        // Reached only if the writer was not run to its kill; it ends the child here, so that it
        // doesn't carry on with the parent's checks and the remaining tests.
        _exit(0);
    }
    int status = 0;
    // Waiting for the child to end comes first, otherwise the folder could be listed while it is
    // still writing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto left = Names();
    ASSERT_EQ(left.size(), 1u);
    // A result of 0 from rfind with position 0 means "starts with". The temporary name is a dot,
    // the wanted name and a further part that the test leaves open.
    EXPECT_EQ(left[0].rfind(".shot.png.", 0), 0u) << left[0];
    RemoveStaleTemporaries("", [](std::string_view t) { return UnusedFileTemporaryTarget(t, "shot", ".png"); });
    EXPECT_TRUE(Names().empty());
}

}  // namespace
