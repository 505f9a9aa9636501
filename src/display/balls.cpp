// The balls decoration: each call moves the three balls one step along the current
// figure, runs them off to the right after a fixed number of frames and then starts the
// next figure with the balls entering from the left one by one.
#include "display/balls.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "display/sprites.h"
#include "platform/pc.h"
#include "platform/ports.h"

BallsState balls;

void ResetBalls() { balls = BallsState{}; }

void StartBalls() {
    balls.ballFrame = 100;
    balls.ballEntering = {false, true, true, true};
    ballLayer.drawnBallX.fill(-1);
    ballLayer.drawnBallY.fill(-1);
}

namespace {

constexpr int16_t kLeaveFrame = 2000;
constexpr uint8_t kFigureCount = 5;
constexpr int16_t kRightEdge = 305;  // the largest x of the horizontal swing
constexpr int16_t kEnterBelow = 2;   // an entering ball shows once its x is under this

// Angles are whole degrees computed in 16 bits, as the figures' integer arithmetic wraps.
int16_t Angle(int value) { return static_cast<int16_t>(value); }

// The sine of a whole number of degrees, the angle brought into 0..359 first so that
// large frame counts lose no precision.
double SineOfDegrees(int16_t degrees) {
    int a = degrees % 360;
    if (a < 0) a += 360;
    return std::sin(a * std::numbers::pi / 180.0);
}

// Lets a retrace that is still in progress end. DrawBalls moves the sprites at the next
// retrace start, and a retrace lasts only a few scan lines: a loop that comes round
// within the one the last step used would otherwise take several steps in one displayed
// frame, and the balls would race.
void WaitForRetraceEnd() {
    while ((pc::PortIn(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
    }
}

// Rounded to the nearest integer, halves away from zero. At whole degrees the figures
// reach true halves (45 x sin 30, 45 x sin 45 squared) that floating point gives a hair
// below or above; every other value lies more than 0.008 from a half, so a value within
// kHalfTolerance of one is taken as that half.
constexpr double kHalfTolerance = 1e-9;
int16_t Nearest(double v) {
    double nudged = v + (v < 0 ? -kHalfTolerance : kHalfTolerance);
    return static_cast<int16_t>(std::round(nudged));
}

int16_t FigureX(int b, int16_t t) {
    return static_cast<int16_t>(153 + Nearest(152.0 * SineOfDegrees(Angle((b - 1) * 20 + t))));
}

int16_t FigureY(uint8_t figure, int b, int16_t t) {
    switch (figure) {
        case 1:
            return static_cast<int16_t>(130 + Nearest(45.0 * SineOfDegrees(Angle(4 * Angle((b - 1) * 40 + t)))));
        case 2:
            return static_cast<int16_t>(130 + Nearest(45.0 * SineOfDegrees(Angle(3 * Angle((b - 1) * 40 + t)))));
        case 3:
            return static_cast<int16_t>(80 + 30 * (b - 1));
        case 4: {
            double s = SineOfDegrees(Angle((b - 1) * 40 + t));
            return static_cast<int16_t>(120 + Nearest(45.0 * s * s));
        }
        default: {
            int side = b - 2;  // ball 1 above the middle row, ball 3 below it
            return static_cast<int16_t>(
                130 + Nearest(45.0 * side * std::fabs(SineOfDegrees(Angle(std::abs(side) * 40 + t)))));
        }
    }
}

}  // namespace

void AnimateBalls() {
    int16_t t = ++balls.ballFrame;
    for (std::size_t b = 1; b <= 3; ++b) {
        if (balls.ballsLeaving && (balls.ballX[b] <= 0 || balls.ballX[b] >= kRightEdge)) {
            balls.ballX[b] = -1;
            balls.ballY[b] = -1;
        } else {
            const int ball = static_cast<int>(b);  // the figures' arithmetic counts in int
            balls.ballX[b] = FigureX(ball, t);
            balls.ballY[b] = FigureY(balls.ballPattern, ball, t);
        }
    }
    for (std::size_t b = 1; b <= 3; ++b) {
        if (!balls.ballEntering[b]) continue;
        if (balls.ballX[b] >= kEnterBelow) {
            balls.ballX[b] = -1;
            balls.ballY[b] = -1;
        } else {
            balls.ballEntering[b] = false;
        }
    }
    WaitForRetraceEnd();  // one step per displayed frame
    DrawBalls(balls.ballX, balls.ballY, false);
    if (t == kLeaveFrame) balls.ballsLeaving = true;
    if (balls.ballsLeaving && AllBallsOff(balls.ballX, balls.ballY)) {
        balls.ballFrame = kFirstBallFrame;
        balls.ballsLeaving = false;
        balls.ballPattern = static_cast<uint8_t>(balls.ballPattern % kFigureCount + 1);
        for (std::size_t b = 1; b <= 3; ++b) balls.ballEntering[b] = true;
    }
}
