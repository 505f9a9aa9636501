// The player's shared values. Stand-in until the player lands: nothing plays.
#include "sound/module_player.h"

std::atomic<uint16_t> orderPosition{1};
std::atomic<uint8_t> songLength{1};
