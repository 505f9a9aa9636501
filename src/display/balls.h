// The balls decoration: three balls gliding across the menu and options screens in five
// figures, one frame per call of AnimateBalls.
#pragma once

#include <array>
#include <cstdint>

// Balls 1..3 (entry 0 unused): top-left corners of the 14 x 13 sprites; -1 = no ball.
using BallCoordinates = std::array<int16_t, 4>;

// The current positions, computed by each animation frame and read by the pointer's
// overlap test.
extern BallCoordinates ballX;
extern BallCoordinates ballY;

extern uint8_t ballPattern;                 // the figure 1..5
extern bool ballsLeaving;                   // running off before the next figure
extern int16_t ballFrame;                   // the frame counter t
extern std::array<bool, 4> ballEntering;    // 1..3: still hidden until the left edge

void ResetBalls();    // the state at program start
void AnimateBalls();  // one frame: new positions, then DrawBalls
