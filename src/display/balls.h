// The balls decoration's current positions, computed by each animation frame and read by
// the pointer's overlap test.
#pragma once

#include <array>
#include <cstdint>

// Balls 1..3 (entry 0 unused): top-left corners of the 14 x 13 sprites; -1 = no ball.
using BallCoordinates = std::array<int16_t, 4>;

extern BallCoordinates ballX;
extern BallCoordinates ballY;
