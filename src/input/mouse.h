// The DOS mouse driver (interrupt 33h) and the start-up choice of the input device.
#pragma once

#include <cstdint>

extern bool mouseEnabled;

bool MouseDriverPresent();
void MouseRead(int16_t& x, int16_t& y, bool& left, bool& middle, bool& right);
void MouseSetHorizontalRange(int16_t minimum, int16_t maximum);
void MouseSetVerticalRange(int16_t minimum, int16_t maximum);
void ChooseInputDevice();
