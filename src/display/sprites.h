// The sprite layer of the three balls: it moves them without traces by saving and
// restoring what lies under each one.
#pragma once

#include <array>
#include <cstdint>

#include "display/balls.h"

constexpr int kBallWidth = 14;
constexpr int kBallHeight = 13;
using BallImage = std::array<uint8_t, kBallWidth * kBallHeight>;

// Balls 1..3 (entry 0 unused): blue "K", red "E", green "B", shaded in rings from the
// rim to the middle, the letter in white (entry 106).
extern const std::array<BallImage, 4> BallSprites;

// The ball layer: where balls 1..3 were last drawn (-1 = not on the screen) and the
// screen under each drawn ball, 14 x 13 row-major. The defaults: no ball on the screen,
// empty save-unders.
struct BallLayer {
    BallCoordinates drawnBallX{-1, -1, -1, -1};
    BallCoordinates drawnBallY{-1, -1, -1, -1};
    std::array<BallImage, 4> ballSaveUnder{};
};
extern BallLayer ballLayer;
void ResetBallLayer();  // the defaults

// Waits for the retrace, restores all drawn balls, saves under all new ones, then draws
// them. With `erase` every new position counts as -1: the balls only disappear.
void DrawBalls(const BallCoordinates& newX, const BallCoordinates& newY, bool erase);
// True when all six values of balls 1..3 are -1.
bool AllBallsOff(const BallCoordinates& x, const BallCoordinates& y);
