// The one operation that repaints the screen background from a backdrop picture.
#pragma once

#include <cstdint>

// picture 0: the menu backdrop; 1: the page backdrop. part 0 and 2 hide the pointer
// first; the page backdrop copies 188 rows for part 0, 200 for part 1, 168 for part 2.
void DrawBackdrop(uint8_t picture, uint8_t part);
