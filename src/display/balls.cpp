// The balls decoration. The figures come with the animation; until then no ball moves.
#include "display/balls.h"

BallCoordinates ballX{-1, -1, -1, -1};
BallCoordinates ballY{-1, -1, -1, -1};
uint8_t ballPattern = 1;
bool ballsLeaving = false;
int16_t ballFrame = 100;
std::array<bool, 4> ballEntering{false, true, true, true};

void ResetBalls() {
    ballX.fill(-1);
    ballY.fill(-1);
    ballPattern = 1;
    ballsLeaving = false;
    ballFrame = 100;
    ballEntering = {false, true, true, true};
}

void AnimateBalls() {}
