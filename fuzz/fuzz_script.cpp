// The headless program's script parser on arbitrary text. A script is either taken
// whole or refused with the number of its bad line; what it takes keeps its promises:
// events in time order, each from a line of the script, positions on the screen, names
// of files in the current folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    std::string error;
    const bool ok = ParseScript(text, events, error);
    if (!ok) {
        if (error.rfind("script line ", 0) != 0) __builtin_trap();
        return 0;
    }
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    int64_t last = 0;
    for (const ScriptEvent& e : events) {
        if (e.at < last || e.line < 1 || e.line > lines) __builtin_trap();
        last = e.at;
        if (e.kind == ScriptEvent::Mouse && (e.x < 0 || e.x >= 320 || e.y < 0 || e.y >= 200)) __builtin_trap();
        if ((e.kind == ScriptEvent::Shot || e.kind == ScriptEvent::Remove) &&
            (e.text.empty() || e.text.find('/') != std::string::npos || e.text == "." || e.text == ".."))
            __builtin_trap();
    }
    return 0;
}
