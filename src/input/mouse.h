// The DOS mouse driver (interrupt 33h) and the start-up choice of the input device.
#pragma once

#include <cstdint>

// Whether the reader chose the mouse (ChooseInputDevice); false at program start.
extern bool mouseEnabled;
void ResetMouse();  // mouseEnabled false

bool MouseDriverPresent();
void MouseRead(int16_t& x, int16_t& y, bool& left, bool& middle, bool& right);
void MouseSetHorizontalRange(int16_t minimum, int16_t maximum);
void MouseSetVerticalRange(int16_t minimum, int16_t maximum);
void ChooseInputDevice();
