#include "platform/sdl/window_title.h"

void Confirm(WindowTitle& title, const std::string& what, uint64_t nowMs) {
    title.confirmation = what;
    title.confirmationEnd = nowMs + kConfirmationMs;
}

std::string TitleText(const WindowTitle& title, uint64_t nowMs) {
    std::string text = title.name;
    if (title.closing) text += " - press a key to close";
    if (!title.confirmation.empty() && nowMs < title.confirmationEnd) text = title.confirmation + " - " + text;
    return text;
}
