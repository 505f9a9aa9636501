// What the desktop window's title says: the magazine's name; once the run has ended and
// the window holds its closing screen, that a key closes it; and for two seconds after
// a file is saved (an F12 screenshot, a review saved with E), that it was saved. Holds
// no SDL: the window sets the text this gives.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kConfirmationMs = 2000;  // how long "Saved NAME" stays

struct WindowTitle {
    std::string name;              // the title line ("Corvanta  Issue# 2 '93")
    bool closing = false;          // the run has ended; the window waits to be closed
    std::string confirmation;      // "Saved NAME", or empty
    uint64_t confirmationEnd = 0;  // the milliseconds at which it goes
};

// Shows `what` in the title from `nowMs` for kConfirmationMs, in place of any before it.
void Confirm(WindowTitle& title, const std::string& what, uint64_t nowMs);
// The title at `nowMs`: "Saved NAME - " and the name while a confirmation
// lasts, the closing hint after the run, else the name alone.
std::string TitleText(const WindowTitle& title, uint64_t nowMs);
