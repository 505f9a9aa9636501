/*
 * Builds the title's words from the state in WindowTitle and the time the caller passes in. No
 * timer runs here and an expired confirmation is not cleared: TitleText and TitleChangeDue apply
 * the same time test, so asking again at the moment given finds it gone.
 */
#include "platform/sdl/window_title.h"

void Confirm(WindowTitle& title, const std::string& what, uint64_t nowMs) {
    title.confirmation = what;
    title.confirmationEnd = nowMs + kConfirmationMs;
}

std::string TitleText(const WindowTitle& title, uint64_t nowMs) {
    // An error set before closing is true does not show yet; the name stays.
    std::string text = title.closing && !title.error.empty() ? title.error : title.name;
    if (title.closing) text += " - press a key to close";
    // The end is exclusive: confirmed at 1000, the words still show at 2999 and are gone at 3000.
    if (!title.confirmation.empty() && nowMs < title.confirmationEnd) text = title.confirmation + " - " + text;
    return text;
}

uint64_t TitleChangeDue(const WindowTitle& title, uint64_t nowMs) {
    return !title.confirmation.empty() && nowMs < title.confirmationEnd ? title.confirmationEnd : 0;
}

std::string RuntimeErrorWords(unsigned code, const std::string& detail) {
    std::string words = "Runtime error " + std::to_string(code);
    // A detail wins over the table below, even for a listed code.
    if (!detail.empty()) return words + ": " + detail;
    const char* meaning = nullptr;
    switch (code) {
        case 2:
            meaning = "file not found";
            break;
        case 3:
            meaning = "path not found";
            break;
        case 5:
            meaning = "access denied";
            break;
        case 13:
            meaning = "invalid data";
            break;
        case 100:
            meaning = "disk read error";
            break;
        case 101:
            meaning = "disk write error";
            break;
        case 103:
            meaning = "file not open";
            break;
        case 200:
            meaning = "division by zero";
            break;
        case 201:
            meaning = "range check error";
            break;
        case 203:
            meaning = "out of memory";
            break;
        case 205:
            meaning = "floating-point overflow";
            break;
        default:
            break;
    }
    // A code not listed gives its number alone.
    return meaning ? words + ": " + meaning : words;
}
