// The balls decoration frame by frame on the virtual PC: entering, the five figures, the
// leaving phase, the sprites on the screen and the pacing by the retrace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "display/balls.h"
#include "display/palette.h"
#include "display/sprites.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"

namespace {

// One call of AnimateBalls: the count and figure it computed with, and the state after it.
struct Frame {
    int t;
    int figure;
    int nextT, nextFigure;
    bool leaving;
    BallCoordinates x, y;
    bool Shown(int b) const { return x[b] != -1; }
};

// t runs from 101 to 2247 in each figure: the last frame removes ball 1.
constexpr int kFramesPerFigure = 2147;

class BallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        ResetBalls();
        ASSERT_EQ(HeadlessRun([] { SetVideoMode(0x13); }), std::nullopt);
        // A background in which neighbouring pixels differ and no pixel has a ball colour.
        for (int y = 0; y < pc::kScreenHeight; ++y)
            for (int x = 0; x < pc::kScreenWidth; ++x)
                pc::VideoMemory()[y * pc::kScreenWidth + x] = static_cast<uint8_t>(130 + (x * 7 + y * 3) % 120);
        background.assign(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
        StartBalls();  // as the menu loop starts them
    }
    // Runs n frames in virtual time; `each` runs after every frame.
    static std::vector<Frame> Frames(int n, const std::function<void(const Frame&)>& each = nullptr) {
        std::vector<Frame> log;
        EXPECT_EQ(HeadlessRun([&] {
                      for (int i = 0; i < n; ++i) {
                          int t = balls.ballFrame + 1, figure = balls.ballPattern;
                          AnimateBalls();
                          log.push_back({t, figure, balls.ballFrame, balls.ballPattern, balls.ballsLeaving, balls.ballX,
                                         balls.ballY});
                          if (each) each(log.back());
                      }
                  }),
                  std::nullopt);
        return log;
    }
    static std::vector<uint8_t> Screen() { return {pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes}; }
    // The background with the balls drawn at the frame's positions, ball 3 on top.
    std::vector<uint8_t> Expected(const Frame& f) const {
        std::vector<uint8_t> screen = background;
        for (int b = 1; b <= 3; ++b) {
            if (!f.Shown(b)) continue;
            for (int r = 0; r < kBallHeight; ++r)
                for (int c = 0; c < kBallWidth; ++c)
                    if (uint8_t v = BallSprites[b][r * kBallWidth + c])
                        screen[(f.y[b] + r) * pc::kScreenWidth + f.x[b] + c] = v;
        }
        return screen;
    }
    std::vector<uint8_t> background;
};

// The first frame on which each ball is shown (0 when never).
std::array<int, 4> FirstShown(const std::vector<Frame>& log) {
    std::array<int, 4> first{};
    for (const Frame& f : log)
        for (int b = 1; b <= 3; ++b)
            if (f.Shown(b) && first[b] == 0) first[b] = f.t;
    return first;
}

const Frame* At(const std::vector<Frame>& log, int figure, int t) {
    auto it = std::find_if(log.begin(), log.end(), [&](const Frame& f) { return f.figure == figure && f.t == t; });
    return it == log.end() ? nullptr : &*it;
}

TEST_F(BallsTest, TheBallsEnterOneByOneAtTheLeftEdge) {
    auto log = Frames(300, [&](const Frame& f) {
        if (f.t == 101) {
            EXPECT_EQ(Screen(), background);
        }
    });
    EXPECT_EQ(log[0].t, 101);
    EXPECT_TRUE(AllBallsOff(log[0].x, log[0].y));
    const auto first = FirstShown(log);
    EXPECT_EQ(first, (std::array<int, 4>{0, 266, 246, 226}));
    for (const Frame& f : log)
        for (int b = 1; b <= 3; ++b) {
            if (f.t == first[b]) {
                EXPECT_EQ(f.x[b], 1) << "ball " << b;
            }
            // Hidden until it enters, shown from then on; x and y are hidden together.
            EXPECT_EQ(f.Shown(b), f.t >= first[b]) << "ball " << b << " t " << f.t;
            EXPECT_EQ(f.x[b] == -1, f.y[b] == -1) << "ball " << b << " t " << f.t;
        }
    EXPECT_TRUE(balls.ballEntering == (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(BallsTest, AfterFrame2000TheBallsRunOffAndTheNextFigureBegins) {
    auto log = Frames(kFramesPerFigure + 1);
    const Frame& turn = log[2000 - 101];
    ASSERT_EQ(turn.t, 2000);
    EXPECT_TRUE(turn.leaving);
    EXPECT_FALSE(log[2000 - 102].leaving);
    // The balls keep moving after the turn.
    for (int b = 1; b <= 3; ++b) EXPECT_NE(log[2000 - 100].x[b], turn.x[b]) << "ball " << b;

    struct Exit {
        int ball, reaches305;
    };
    for (Exit e : {Exit{3, 2206}, Exit{2, 2226}, Exit{1, 2246}}) {
        int b = e.ball;
        for (const Frame& f : log) {
            if (f.t < 2000 || f.figure != 1) continue;
            if (f.t < e.reaches305) {
                EXPECT_LT(f.x[b], 305) << "ball " << b << " t " << f.t;
            } else if (f.t == e.reaches305) {
                EXPECT_EQ(f.x[b], 305) << "ball " << b;
            } else {
                // Gone one frame later, and it stays gone although its swing comes back.
                EXPECT_EQ((std::array<int, 2>{f.x[b], f.y[b]}), (std::array<int, 2>{-1, -1}))
                    << "ball " << b << " t " << f.t;
            }
        }
    }
    // The frame that removes ball 1 starts figure 2, its balls hidden until they enter.
    const Frame& last = log[kFramesPerFigure - 1];
    EXPECT_EQ(last.t, 2247);
    EXPECT_EQ((std::array<int, 2>{last.nextT, last.nextFigure}), (std::array<int, 2>{100, 2}));
    EXPECT_FALSE(last.leaving);
    EXPECT_TRUE(AllBallsOff(last.x, last.y));
    EXPECT_EQ(log.back().t, 101);
    EXPECT_EQ(log.back().figure, 2);
    EXPECT_TRUE(AllBallsOff(log.back().x, log.back().y));
    EXPECT_TRUE(balls.ballEntering == (std::array<bool, 4>{false, true, true, true}));
}

TEST_F(BallsTest, AWholeCycleOfTheFiveFiguresStaysOnTheScreen) {
    auto log = Frames(5 * kFramesPerFigure + 1);
    // Figures in turn, each running t = 101 .. 2247, then figure 1 again.
    for (int i = 0; i < 5 * kFramesPerFigure; ++i) {
        int figure = i / kFramesPerFigure + 1, t = 101 + i % kFramesPerFigure;
        ASSERT_EQ((std::array<int, 2>{log[i].t, log[i].figure}), (std::array<int, 2>{t, figure})) << "frame " << i;
    }
    EXPECT_EQ(log[5 * kFramesPerFigure - 1].nextFigure, 1);
    EXPECT_EQ(log.back().figure, 1);
    EXPECT_EQ(log.back().t, 101);

    struct Range {
        int low = 1000, high = -1000;
        void Add(int v) { low = std::min(low, v), high = std::max(high, v); }
    };
    std::array<std::array<Range, 4>, 6> yRange{};  // [figure][ball]
    Range xRange;
    for (const Frame& f : log) {
        int figure = f.figure;
        for (int b = 1; b <= 3; ++b) {
            if (!f.Shown(b)) continue;
            ASSERT_TRUE(f.x[b] >= 0 && f.x[b] + 13 <= 318 && f.y[b] >= 0 && f.y[b] + 12 <= 187)
                << "figure " << figure << " ball " << b << " t " << f.t << " at " << f.x[b] << "," << f.y[b];
            xRange.Add(f.x[b]);
            yRange[figure][b].Add(f.y[b]);
            if (figure == 3) {
                EXPECT_EQ(f.y[b], 80 + 30 * (b - 1)) << "ball " << b << " t " << f.t;
            }
        }
        if (figure == 5 && f.Shown(1) && f.Shown(3)) {
            EXPECT_EQ(f.y[3] - 130, 130 - f.y[1]) << "t " << f.t;
        }
    }
    EXPECT_EQ((std::array<int, 2>{xRange.low, xRange.high}), (std::array<int, 2>{1, 305}));
    struct Expect {
        int figure, ball, low, high;
    };
    for (Expect e : {Expect{1, 1, 85, 175},
                     {1, 2, 85, 175},
                     {1, 3, 85, 175},
                     {2, 1, 85, 175},
                     {2, 3, 85, 175},
                     {4, 1, 120, 165},
                     {4, 3, 120, 165},
                     {5, 1, 85, 130},
                     {5, 2, 130, 130},
                     {5, 3, 130, 175}}) {
        const Range& r = yRange[e.figure][e.ball];
        EXPECT_EQ((std::array<int, 2>{r.low, r.high}), (std::array<int, 2>{e.low, e.high}))
            << "figure " << e.figure << " ball " << e.ball;
    }

    // Single positions, among them the true halves of the vertical swings, which round
    // away from zero: 45 x sin 30 = 22.5 in figures 2 and 5, 45 x (sin 315)² in 4.
    struct Point {
        int figure, ball, t, x, y;
    };
    for (Point p : {Point{1, 3, 226, 1, 156},
                    {2, 1, 370, 179, 153},
                    {2, 1, 430, 296, 107},
                    {4, 1, 315, 46, 143},
                    {5, 1, 350, 127, 107},
                    {5, 2, 350, 179, 130},
                    {5, 3, 350, 229, 153},
                    {3, 1, 1000, 3, 80}}) {
        const Frame* f = At(log, p.figure, p.t);
        ASSERT_NE(f, nullptr) << "figure " << p.figure << " t " << p.t;
        EXPECT_EQ((std::array<int, 2>{f->x[p.ball], f->y[p.ball]}), (std::array<int, 2>{p.x, p.y}))
            << "figure " << p.figure << " ball " << p.ball << " t " << p.t;
    }
}

TEST_F(BallsTest, TheSpritesLieWhereThePositionsSayAndLeaveNoTraces) {
    int mismatches = 0;
    Frames(kFramesPerFigure, [&](const Frame& f) {
        if (Screen() != Expected(f) && ++mismatches <= 3)
            ADD_FAILURE() << "screen differs after the frame with t " << f.t;
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(Screen(), background);  // every ball has left
}

TEST_F(BallsTest, EachFrameWaitsForItsOwnRetrace) {
    // Alone, and between polls of the keyboard as the menu loop makes them.
    for (bool pollKeys : {false, true}) {
        constexpr int kFrames = 700;
        double start = HeadlessSeconds();
        Frames(kFrames, [&](const Frame&) {
            if (pollKeys)
                for (int i = 0; i < 3; ++i) pc::KeyWaiting();
        });
        EXPECT_NEAR(HeadlessSeconds() - start, kFrames / 70.0, 2 / 70.0) << (pollKeys ? "with key polls" : "alone");
    }
}

}  // namespace
