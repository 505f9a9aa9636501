// What the desktop window's title says: the magazine's name; once the run has ended and
// the window holds its closing screen, that a key closes it, and after a runtime error
// what went wrong; and for two seconds after a file is saved (an F12 screenshot, a
// review saved with E), that it was saved. Holds no SDL: the window sets the text this
// gives, and its idle sleeps wake for the moment the text changes.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kConfirmationMs = 2000;  // how long "Saved NAME" stays

struct WindowTitle {
    std::string name;              // the title line ("Corvanta  Issue# 2 '93")
    bool closing = false;          // the run has ended; the window waits to be closed
    std::string error{};           // the runtime error the run ended with, or empty
    std::string confirmation{};    // "Saved NAME", or empty
    uint64_t confirmationEnd = 0;  // the milliseconds at which it goes
};

// Shows `what` in the title from `nowMs` for kConfirmationMs, in place of any before it.
void Confirm(WindowTitle& title, const std::string& what, uint64_t nowMs);
// The title at `nowMs`: "Saved NAME - " before the rest while a confirmation lasts; the
// name, or after the run the name and the closing hint, or after a runtime error the
// error and the closing hint ("Runtime error 5: cannot create keb.snd: permission denied
// - press a key to close").
std::string TitleText(const WindowTitle& title, uint64_t nowMs);
// The millisecond at which TitleText next changes by itself (a confirmation's end), or
// 0 when it stays as it is until the title is told otherwise.
uint64_t TitleChangeDue(const WindowTitle& title, uint64_t nowMs);
// The words for a runtime error: its number and the file operation that failed
// (`detail`, "cannot create keb.snd: permission denied"), or without one what the
// number means ("Runtime error 203: out of memory").
std::string RuntimeErrorWords(unsigned code, const std::string& detail);
