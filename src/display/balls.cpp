// The balls' current positions: none at program start.
#include "display/balls.h"

BallCoordinates ballX{-1, -1, -1, -1};
BallCoordinates ballY{-1, -1, -1, -1};
