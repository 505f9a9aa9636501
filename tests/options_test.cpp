// The options screen: the volume steps and their limits, the gauge, the three toggles by
// key and by click, and the status panel.
#include <gtest/gtest.h>

#include "display/balls.h"
#include "display/sprites.h"
#include "input/mouse.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "magazine_support.h"
#include "shell/menu.h"
#include "shell/options.h"
#include "shell/release_lists.h"
#include "sound/sound_driver.h"

namespace {

// Plays scripted keys and clicks into the options screen and compares the volume, the settings,
// the menu tables and the pixels with what each step should leave. Every test calls
// PrepareScreens, then puts the globals it depends on in place, and only then runs the screen.
// Steps given to a Session are recorded and take effect when RunScreen plays them, so a check
// lambda sees the screen while it is open and the expectations after RunScreen see what it left
// behind. The globals carry over from one Options call to the next within a test, and several
// tests build on that.
constexpr uint8_t kFace = 33;

// Runs the options screen over keys typed 0.3 s apart, then Escape.
std::optional<int> Options(const std::vector<std::string>& keys, const std::function<void()>& check = {}) {
    Session s;
    s.Wait(0.2);
    for (const std::string& k : keys) s.Key(k);
    if (check) s.Check(check);
    s.Key("Escape");
    return RunScreen(s, OptionsScreen);
}

// Rows of the gauge's well filled with the bar colour, counted from the bottom.
int GaugeRows() {
    // The well is 52 rows high (71 to 122). Counting stops at the first row with a pixel of
    // another colour in columns 80 to 98, so bar colour above a gap is not counted.
    int rows = 0;
    for (int y = 122; y >= 71; --y) {
        bool bar = true;
        for (int x = 80; x <= 98; ++x) bar &= Pixel(x, y) == 15;
        if (!bar) break;
        ++rows;
    }
    return rows;
}

// The literals are split because a hex escape takes every hex digit after it: written together,
// \xFA4 would be one escape instead of the byte FA followed by the character 4.
std::string Status(const char* label, std::string_view value) {
    return std::string(
               "\xFA"
               "4")
        .append(label)
        .append(
            "\xFA"
            "3")
        .append(value);
}

}  // namespace

TEST(Options, VolumeStepsByFiveWithinItsLimits) {
    struct Case {
        uint16_t start;
        const char* key;
        uint16_t end;
    };
    // A step is taken only if all five units fit: 250 goes to 255, but 251 stays, and 4 does not
    // drop to 0. The start value 256 lies above the upper limit, so plus leaves it alone while
    // minus brings it to 251.
    const Case cases[] = {{250, "+", 255}, {251, "+", 251}, {255, "+", 255}, {256, "+", 256}, {0, "+", 5},
                          {5, "-", 0},     {4, "-", 4},     {0, "-", 0},     {256, "-", 251}, {100, "KeypadPlus", 105}};
    TempDirectory dir;
    PrepareScreens();
    for (const Case& c : cases) {
        soundDriver.masterVolume = c.start;
        EXPECT_EQ(Options({c.key}), std::nullopt);
        EXPECT_EQ(soundDriver.masterVolume.load(), c.end) << c.start << " " << c.key;
    }
}

TEST(Options, TheGaugeShowsTheVolumeAndMinusStopsAtOneWithoutACard) {
    TempDirectory dir;
    HeadlessOptions noCard = KeyboardOnly();
    noCard.soundCard = false;
    PrepareScreens(noCard);
    ASSERT_EQ(soundDriver.masterVolume.load(), 256);  // nothing set it since the driver's start
    EXPECT_EQ(Options({},
                      [] {
                          // The row counts in these tests fit volume / 5 + 1 in whole numbers: 256
                          // gives 52, 100 gives 21, and both 1 and 0 give 1.
                          EXPECT_EQ(GaugeRows(), 52);  // full
                          for (int x = 79; x <= 99; ++x) EXPECT_EQ(Pixel(x, 70), 11);
                          for (int y = 71; y <= 122; ++y) EXPECT_EQ(Pixel(79, y), 11);
                      }),
              std::nullopt);
    // The first 51 presses take 256 down to 1 (256 - 51 * 5); the 52nd must change nothing, as
    // fewer than five units are left.
    std::vector<std::string> minus(52, "-");
    EXPECT_EQ(Options(minus, [] { EXPECT_EQ(GaugeRows(), 1); }), std::nullopt);
    EXPECT_EQ(soundDriver.masterVolume.load(), 1);
    soundDriver.masterVolume = 100;
    EXPECT_EQ(Options({}, [] { EXPECT_EQ(GaugeRows(), 21); }), std::nullopt);
}

TEST(Options, SoundTwiceEndsOnAtFullVolume) {
    TempDirectory dir;
    PrepareScreens();
    soundDriver.masterVolume = 40;
    EXPECT_EQ(Options({"S"},
                      [] {
                          EXPECT_FALSE(settings.soundOn);
                          EXPECT_EQ(soundDriver.masterVolume.load(), 0);
                          EXPECT_EQ(GaugeRows(), 1);
                          EXPECT_TRUE(ShowsText(30, 30, Status("Sound is     : ", "off"), kFace));
                      }),
              std::nullopt);
    // A second run of the screen, starting with the sound off from the first. The volume comes
    // back as 255, not as the 40 it had before.
    EXPECT_EQ(Options({"S"}), std::nullopt);
    EXPECT_TRUE(settings.soundOn);
    EXPECT_EQ(soundDriver.masterVolume.load(), 255);
}

TEST(Options, LowerCaseLettersActLikeCapitals) {
    TempDirectory dir;
    PrepareScreens();
    EXPECT_EQ(Options({"s", "t", "k"},
                      [] {
                          EXPECT_FALSE(settings.soundOn);
                          EXPECT_EQ(settings.sortType, 2);
                          EXPECT_FALSE(settings.ballsOn);
                          EXPECT_EQ(menus.MenuTable[kMainMenu].entries[1].argument,
                                    kGameTypesMenu);  // "Reviews" opens the game types
                          EXPECT_TRUE(ShowsText(30, 30, Status("Sound is     : ", "off"), kFace));
                          EXPECT_TRUE(ShowsText(30, 36, Status("Sorted by    : ", "Game Type"), kFace));
                          EXPECT_TRUE(ShowsText(30, 42, Status("Keb Balls are: ", "off"), kFace));
                      }),
              std::nullopt);
    // Kept while the lists are sorted by game type, for the comparison with the group lists at the
    // end.
    const auto gameTypeLists = menus.MenuTable;
    EXPECT_EQ(Options({"T", "K"},
                      [] {
                          EXPECT_EQ(settings.sortType, 1);
                          EXPECT_TRUE(settings.ballsOn);
                          EXPECT_EQ(menus.MenuTable[kMainMenu].entries[1].argument, kGroupsMenu);
                          EXPECT_TRUE(ShowsText(30, 36, Status("Sorted by    : ", "Group"), kFace));
                          EXPECT_TRUE(ShowsText(30, 42, Status("Keb Balls are: ", "on"), kFace));
                      }),
              std::nullopt);
    // Toggling twice gives the same lists and statistics again.
    const auto groupLists = menus.MenuTable;
    const auto stats = GroupStats;
    // The sort type goes from 1 to 2 and back, so both sets of lists are rebuilt before the
    // comparison.
    EXPECT_EQ(Options({"T", "T"}), std::nullopt);
    // Menus, entries and groups are all counted from 1.
    for (int m = 1; m <= kMenuCount; ++m) {
        EXPECT_EQ(menus.MenuTable[m].count, groupLists[m].count) << m;
        for (int e = 1; e <= menus.MenuTable[m].count; ++e)
            EXPECT_EQ(menus.MenuTable[m].entries[e].caption.view(), groupLists[m].entries[e].caption.view());
    }
    for (int g = 1; g <= kGroupCount; ++g) {
        EXPECT_EQ(GroupStats[g].meggage, stats[g].meggage);
        EXPECT_EQ(GroupStats[g].score.bytes, stats[g].score.bytes);
    }
    // Shows that the sort type really changes the lists; if T left them alone, the comparisons
    // above would pass as well.
    EXPECT_NE(gameTypeLists[9].entries[1].caption.view(), groupLists[9].entries[1].caption.view());
}

TEST(Options, AClickOnAButtonActsLikeItsKey) {
    TempDirectory dir;
    PrepareScreens(HeadlessOptions{});
    mouseEnabled = true;
    MouseSetHorizontalRange(0, 1550);
    MouseSetVerticalRange(10, 189);
    soundDriver.masterVolume = 100;
    Session s;
    s.Wait(0.2);
    s.Click(70, 134);  // " + "
    s.Click(90, 154);  // "Toggle [S]ound"
    s.Check([] {
        EXPECT_FALSE(settings.soundOn);
        EXPECT_EQ(soundDriver.masterVolume.load(), 0);
    });
    s.Click(20, 195);  // "Back"
    // Must not be reached: the click on "Back" has to end the screen first. No Escape is sent, so
    // only that click can close it.
    s.Check([] { ADD_FAILURE() << "still on the options screen"; });
    EXPECT_EQ(RunScreen(s, OptionsScreen), std::nullopt);
}

TEST(Options, KErasesTheBallsAtOnceAndASecondKResumesWhereTheyStood) {
    TempDirectory dir;
    PrepareScreens();
    // As the menu loop starts them: the balls enter after their first swing.
    balls.ballFrame = 100;
    balls.ballEntering = {false, true, true, true};
    ResetBallLayer();
    Session s;
    s.Wait(5);  // long enough for all three to be on the screen
    // Filled by one check and read by later ones while RunScreen plays the steps, hence the
    // captures by reference.
    int16_t stoppedAt = 0;
    s.Check([] {
        // A drawn position of -1 means that the ball is not on the screen; balls are numbered from
        // 1.
        for (int b = 1; b <= 3; ++b) EXPECT_NE(ballLayer.drawnBallX[b], -1) << b;
    });
    s.Key("K", 1);
    s.Check([&] {
        stoppedAt = balls.ballFrame;
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(ballLayer.drawnBallX[b], -1) << b;
        // Nothing of a ball is left on the screen.
        for (int i = 0; i < pc::kScreenBytes; ++i)
            if (pc::VideoMemory()[i] >= 101 && pc::VideoMemory()[i] <= 116) {
                // Offset 650 is reported as 10, 2 on the 320-pixel rows. The loop ends at the
                // first such pixel, so a leftover ball gives one failure, not hundreds.
                ADD_FAILURE() << "ball colour at " << i % pc::kScreenWidth << ", " << i / pc::kScreenWidth;
                break;
            }
    });
    s.Wait(1);
    s.Check([&] { EXPECT_EQ(balls.ballFrame, stoppedAt); });  // no frame while off
    s.Key("K", 1);
    s.Check([&] {
        // A counter started again from 0 would fail this lower bound, and one that had jumped
        // ahead over the pause would fail the upper one.
        EXPECT_GT(balls.ballFrame, stoppedAt);
        EXPECT_LT(balls.ballFrame, stoppedAt + 80);  // went on from there, about 70 frames a second
        EXPECT_TRUE(settings.ballsOn);
    });
    s.Key("Escape");
    EXPECT_EQ(RunScreen(s, OptionsScreen), std::nullopt);
}
