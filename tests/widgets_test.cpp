// Buttons, panels, sprites and the ball layer over the real frame buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/sprites.h"
#include "display/widgets.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "text/text.h"

namespace {

// Draws through the real drawing calls into the headless platform's video memory, then reads the
// pixels back and compares them with letter pictures, single colours and counts of changed pixels.
// WidgetsTest fills the screen with one flat colour, so a stray write shows; BallLayerTest fills
// it with a pattern and keeps a copy, so a block saved or put back at the wrong place shows as
// well. Both fixtures reset the state that drawing changes before a test runs, because textState
// and ballLayer are globals shared by the tests. The other tests check the ball sprites and
// AllBallsOff as plain data.
constexpr uint8_t kBackground = 77;

class WidgetsTest : public ::testing::Test {
protected:
    // The fill comes last, so it covers whatever the resets and the text set-up leave in video
    // memory.
    void SetUp() override {
        HeadlessReset();
        ResetTextState();
        BuildFontTable();
        InitText();
        std::memset(pc::VideoMemory(), kBackground, pc::kScreenBytes);
    }
    static uint8_t At(int x, int y) { return pc::VideoMemory()[y * pc::kScreenWidth + x]; }
    static std::vector<uint8_t> Screen() { return {pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes}; }
    // The rows x0.. of the screen as letters: L light, F face, S shadow, . background,
    // t a label pixel of the grey ramp 16..20, ? anything else.
    static std::vector<std::string> Picture(int x0, int y0, int x1, int y1) {
        // Both corners are included: (7, 188) to (37, 198) gives 11 rows of 31 letters. The
        // coordinates reach At unchecked, so they must lie on the screen.
        std::vector<std::string> rows;
        for (int y = y0; y <= y1; ++y) {
            std::string row;
            for (int x = x0; x <= x1; ++x) {
                uint8_t v = At(x, y);
                row += v == 32                ? 'L'
                       : v == 33              ? 'F'
                       : v == 34              ? 'S'
                       : v == kBackground     ? '.'
                       : (v >= 16 && v <= 20) ? 't'
                                              : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// The given position is not the frame's corner: (10, 190) puts the frame at (8, 189) to (36, 197).
// Its width grows by 6 columns a letter over a base of 5, here 4 * 6 + 5 = 29.
TEST_F(WidgetsTest, AFourLetterButtonAtTheMenuPosition) {
    DrawButton(10, 190, "QUIT");
    // Columns 7..37 and rows 188..198: one pixel of background around the button.
    // clang-format off
    std::vector<std::string> expected = {
        "...............................",
        ".LLLLLLLLLLLLLLLLLLLLLLLLLLLLL.",
        ".LFFFFFFFFFFFFFFFFFFFFFFFFFFFS.",
        ".LF?????????????????????????FS.",
        ".LF?????????????????????????FS.",
        ".LF?????????????????????????FS.",
        ".LF?????????????????????????FS.",
        ".LF?????????????????????????FS.",
        ".LFFFFFFFFFFFFFFFFFFFFFFFFFFFS.",
        ".SSSSSSSSSSSSSSSSSSSSSSSSSSSSS.",
        "...............................",
    };
    // clang-format on
    auto picture = Picture(7, 188, 37, 198);
    // The label rows hold face and label pixels only: compare them by kind.
    for (int row = 3; row <= 7; ++row) {
        // A cell is overwritten with "?" after its own check, so the picture can then be compared
        // whole without spelling out the glyphs. A pixel of a wrong colour has failed by then,
        // although Picture marks it "?" too.
        for (int c = 3; c <= 27; ++c) {
            char got = picture[row][c];
            EXPECT_TRUE(got == 'F' || got == 't') << "row " << 188 + row << " column " << 7 + c;
            picture[row][c] = '?';
        }
    }
    EXPECT_EQ(picture, expected);
    // The label: "Q" of font 1 at (11, 191) in the grey ramp, row r in entry 15 + r.
    EXPECT_EQ(At(12, 191), 16);
    EXPECT_EQ(At(11, 192), 17);
    EXPECT_EQ(textState.textColour, 4);
    // Nothing outside the button.
    int changed = 0;
    // A pixel counts as changed when it is no longer 77, which works because the button's own
    // colours differ from that value.
    for (int i = 0; i < pc::kScreenBytes; ++i) changed += pc::VideoMemory()[i] != kBackground;
    EXPECT_EQ(changed, 29 * 9);
}

// With no letters only the 5 base columns remain, and the height stays at 9 rows.
TEST_F(WidgetsTest, AnEmptyLabelGivesAFivePixelButton) {
    DrawButton(10, 190, "");
    // clang-format off
    EXPECT_EQ(Picture(7, 188, 13, 198), (std::vector<std::string>{
                                            ".......",
                                            ".LLLLL.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".LFFFS.",
                                            ".SSSSS.",
                                            ".......",
                                        }));
    // clang-format on
}

TEST_F(WidgetsTest, PanelsHaveATwoPixelBevel) {
    struct Case {
        int w, h;
        std::vector<std::string> picture;  // columns x - 1 .. x + w + 1, rows y - 1 .. y + h + 1
    };
    // A panel of w by h covers w + 1 columns and h + 1 rows. At h = 3 the upper and lower bevels
    // use up the 4 rows, so no face shows; 6 by 6 leaves a face of 3 by 3.
    const Case cases[] = {
        {10, 3, {".............", ".LLLLLLLLLLL.", ".LLLLLLLLLLS.", ".LSSSSSSSSSS.", ".SSSSSSSSSSS.", "............."}},
        {6,
         6,
         {".........", ".LLLLLLL.", ".LLLLLLS.", ".LLFFFSS.", ".LLFFFSS.", ".LLFFFSS.", ".LSSSSSS.", ".SSSSSSS.",
          "........."}},
    };
    for (const Case& c : cases) {
        // The first panel is wider than the second, so without a new fill its column 27 would show
        // in the second picture.
        std::memset(pc::VideoMemory(), kBackground, pc::kScreenBytes);
        DrawPanel(static_cast<int16_t>(c.w), static_cast<int16_t>(c.h), 20, 30);
        EXPECT_EQ(Picture(19, 29, 21 + c.w, 31 + c.h), c.picture) << c.w << " x " << c.h;
    }
}

TEST_F(WidgetsTest, SpritesAreTransparentAndClippedToTheScreen) {
    // Zeros are the transparent pixels. Drawn at (318, 198), the 6 would land in column 320, which
    // in linear memory is column 0 of row 199.
    const uint8_t image[6] = {5, 0, 6, 0, 7, 0};  // 3 x 2
    DrawSprite(image, 318, 198, 3, 2);
    EXPECT_EQ(At(318, 198), 5);
    EXPECT_EQ(At(319, 198), kBackground);
    EXPECT_EQ(At(319, 199), 7);
    EXPECT_EQ(At(0, 199), kBackground);  // the third column is off the screen, not wrapped
    // Only the second row and column onwards are on the screen, so the 7 at column 1, row 1 of the
    // image lands on (0, 0).
    DrawSprite(image, -1, -1, 3, 2);
    EXPECT_EQ(At(0, 0), 7);
}

// ----- balls

std::vector<std::string> Silhouette() {
    // The first filled column of each row; the last one mirrors it at 13 minus that value, so row
    // 0 fills columns 5 to 8.
    const int from[13] = {5, 3, 2, 1, 1, 0, 0, 0, 1, 1, 2, 3, 5};
    std::vector<std::string> rows;
    for (int r = 0; r < 13; ++r) {
        std::string row(14, '.');
        for (int c = from[r]; c <= 13 - from[r]; ++c) row[c] = '#';
        rows.push_back(row);
    }
    return rows;
}

TEST(BallSprites, ShareTheSilhouetteAndCarryTheirColoursAndLetters) {
    const auto silhouette = Silhouette();
    // The darkest of five consecutive shades for each ball: 101..105, 107..111 and 112..116. The
    // letter colour 106 falls between the first two ranges, so it is tested before them.
    const int rim[4] = {0, 101, 107, 112};
    for (int b = 1; b <= 3; ++b) {
        std::vector<std::string> shape;
        std::vector<int> perColour(256);
        for (int r = 0; r < 13; ++r) {
            std::string row;
            for (int c = 0; c < 14; ++c) {
                uint8_t v = BallSprites[b][r * 14 + c];
                row += v ? '#' : '.';
                ++perColour[v];
                if (v == 106) {
                    EXPECT_TRUE(r >= 3 && r <= 9 && c >= 4 && c <= 9) << "ball " << b << " letter at " << c << "," << r;
                } else if (v != 0) {
                    EXPECT_TRUE(v >= rim[b] && v <= rim[b] + 4) << "ball " << b << " colour " << int(v);
                }
            }
            shape.push_back(row);
        }
        EXPECT_EQ(shape, silhouette) << "ball " << b;
        for (int k = 0; k < 5; ++k) EXPECT_GT(perColour[rim[b] + k], 0) << "ball " << b << " shade " << k;
        EXPECT_GT(perColour[106], 10) << "ball " << b;
        EXPECT_EQ(BallSprites[b][5 * 14 + 0], rim[b]) << "the rim is the darkest shade";
    }
    // Balls 1 and 3 need no comparison of their own: the shade checks above already hold them to
    // separate ranges.
    EXPECT_NE(BallSprites[1], BallSprites[2]);
    EXPECT_NE(BallSprites[2], BallSprites[3]);
}

class BallLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        ResetBallLayer();
        // A background where every pixel differs from its neighbours and from the balls.
        for (int y = 0; y < pc::kScreenHeight; ++y)
            for (int x = 0; x < pc::kScreenWidth; ++x)
                pc::VideoMemory()[y * pc::kScreenWidth + x] = static_cast<uint8_t>(120 + (x * 7 + y * 3) % 100 + 17);
        // The pattern runs from 137 to 236, above the highest ball shade of 116, so ball pixels
        // cannot pass for background in this copy.
        background.assign(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
    }
    std::vector<uint8_t> Screen() const { return {pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes}; }
    std::vector<uint8_t> background;
};

BallImage BackgroundBlock(const std::vector<uint8_t>& screen, int x, int y) {
    // Nothing is clipped here, so x may be at most 306 and y at most 187 for the 14 by 13 block to
    // stay on the screen.
    BallImage block{};
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 14; ++c) block[r * 14 + c] = screen[(y + r) * pc::kScreenWidth + x + c];
    return block;
}

TEST_F(BallLayerTest, OverlappingBallsKeepCleanSaveUndersAndEraseRestores) {
    // The second call has to put back all the old blocks before it saves new ones. Otherwise a
    // save-under would hold pixels of a ball that was still on the screen.
    DrawBalls({-1, 100, 106, 112}, {-1, 50, 54, 50}, false);
    DrawBalls({-1, 104, 108, 100}, {-1, 52, 56, 51}, false);  // every ball over the others' old places
    for (int b = 1; b <= 3; ++b)
        EXPECT_EQ(ballLayer.ballSaveUnder[b],
                  BackgroundBlock(background, ballLayer.drawnBallX[b], ballLayer.drawnBallY[b]))
            << "ball " << b;
    // The last-drawn ball shows whole where it lies on top.
    EXPECT_EQ(pc::VideoMemory()[51 * 320 + 100 + 6], BallSprites[3][6]);
    // The coordinates given with the erase differ from the drawn ones on purpose: the erase has to
    // work from the remembered positions.
    DrawBalls({-1, 1, 2, 3}, {-1, 4, 5, 6}, true);
    EXPECT_EQ(Screen(), background);
    EXPECT_TRUE(AllBallsOff(ballLayer.drawnBallX, ballLayer.drawnBallY));
    // A second erase changes nothing.
    std::memset(pc::VideoMemory() + 40 * 320, 9, 40 * 320);
    // Rows 40 to 79 now hold 9, so a save-under block put back a second time at rows 50 to 68
    // would show.
    auto before = Screen();
    DrawBalls({-1, 100, 106, 112}, {-1, 50, 54, 50}, true);
    EXPECT_EQ(Screen(), before);
}

TEST_F(BallLayerTest, ABallAtMinusOneIsNeitherSavedNorDrawn) {
    // Marker values in the save-unders reveal a save that should not happen. Ball 2 is off by its
    // x alone and ball 3 by its y alone.
    ballLayer.ballSaveUnder[2].fill(5);
    ballLayer.ballSaveUnder[3].fill(6);
    DrawBalls({-1, 40, -1, 200}, {-1, 60, 70, -1}, false);
    for (uint8_t v : ballLayer.ballSaveUnder[2]) ASSERT_EQ(v, 5);
    for (uint8_t v : ballLayer.ballSaveUnder[3]) ASSERT_EQ(v, 6);
    auto screen = Screen();
    // The expected count is the sum of the silhouette's row widths: 4 + 8 + 10 + 12 + 12 + 14 + 14
    // + 14 + 12 + 12 + 10 + 8 + 4 = 134.
    int changed = 0;
    for (int i = 0; i < pc::kScreenBytes; ++i) changed += screen[i] != background[i];
    EXPECT_EQ(changed, 134);  // ball 1's silhouette only
    // The positions are remembered as given, even for the balls that were not drawn.
    EXPECT_EQ((std::array<int, 3>{ballLayer.drawnBallX[1], ballLayer.drawnBallX[2], ballLayer.drawnBallX[3]}),
              (std::array<int, 3>{40, -1, 200}));
    EXPECT_EQ((std::array<int, 3>{ballLayer.drawnBallY[1], ballLayer.drawnBallY[2], ballLayer.drawnBallY[3]}),
              (std::array<int, 3>{60, 70, -1}));
}

TEST(BallLayer, AllBallsOffNeedsAllSixValues) {
    EXPECT_TRUE(AllBallsOff({-1, -1, -1, -1}, {-1, -1, -1, -1}));
    EXPECT_TRUE(AllBallsOff({5, -1, -1, -1}, {5, -1, -1, -1}));  // entry 0 is no ball
    for (int i = 1; i <= 3; ++i) {
        BallCoordinates x{-1, -1, -1, -1}, y{-1, -1, -1, -1};
        // Zero is a real coordinate, so one such value makes a ball count as on. Swapping the two
        // arguments below tests the same value as a y.
        x[i] = 0;
        EXPECT_FALSE(AllBallsOff(x, y)) << "x of ball " << i;
        EXPECT_FALSE(AllBallsOff(y, x)) << "y of ball " << i;
    }
}

}  // namespace
