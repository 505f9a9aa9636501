// Scripts of timed input for the headless back end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/backend.h"

struct ScriptEvent {
    enum Kind { Key, Mouse, Press, Release, Shot, Remove } kind = Key;
    int64_t at = 0;  // machine time in timer ticks
    KeyStroke key{};
    int x = 0, y = 0;
    std::string text;
    int line = 0;
};

// A plain decimal number: digits only, with a decimal fraction when `fraction` allows
// one ("2", "0.25"); no sign, exponent, hexadecimal or surrounding bytes.
bool ParseDecimal(std::string_view word, bool fraction, double& value);

// Parses a whole script. On a bad line returns false with `error` naming the line.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

void HeadlessSetScript(std::vector<ScriptEvent> events);
void HeadlessSetCaptureDir(const std::string& dir);
void HeadlessCaptureAudio(bool on);
void HeadlessMirrorConsole(bool on);
const std::vector<int16_t>& HeadlessWav();
const std::vector<std::string>& HeadlessShotErrors();
