// The balls decoration: three balls gliding across the menu and options screens in five
// figures, one frame per call of AnimateBalls.
#pragma once

#include <array>
#include <cstdint>

// Balls 1..3 (entry 0 unused): top-left corners of the 14 x 13 sprites; -1 = no ball.
using BallCoordinates = std::array<int16_t, 4>;

// The first value of the frame counter of every figure.
constexpr int16_t kFirstBallFrame = 100;

// The animation's state; the defaults are the state at program start.
struct BallsState {
    // The current positions, computed by each animation frame and read by the pointer's
    // overlap test.
    BallCoordinates ballX{-1, -1, -1, -1};
    BallCoordinates ballY{-1, -1, -1, -1};
    uint8_t ballPattern = 1;                                    // the figure 1..5
    bool ballsLeaving = false;                                  // running off before the next figure
    int16_t ballFrame = kFirstBallFrame;                        // the frame counter t
    std::array<bool, 4> ballEntering{false, true, true, true};  // 1..3: still hidden until the left edge
};
extern BallsState balls;

void ResetBalls();  // the state at program start
// The balls as the menu loop starts them: the pattern's frame 100, the three balls still
// to enter from the left edge, none on screen.
void StartBalls();
void AnimateBalls();  // one frame: new positions, then DrawBalls
