// Scripts of timed input for the headless back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/backend_services.h"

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

// A script's bounds, so that no script can take the run's memory: a script file of at
// most 256 KiB, lines of at most 1,024 bytes, a `type` text of at most 256 characters.
// (The largest script then holds some 260,000 events, a few tens of megabytes.)
constexpr size_t kScriptMostBytes = 256 * 1024;
constexpr size_t kScriptLineMostBytes = 1024;
constexpr size_t kTypeTextMostCharacters = 256;
// A bad line is quoted in an error up to this many bytes, then "...".
constexpr size_t kScriptQuoteBytes = 40;

// Parses a whole script. On a bad line returns false with `error` naming the line (and
// the bound, for a script or a line past its bound) and quoting its start.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
// Reads a script from `file` up to one byte past kScriptMostBytes (what ParseScript needs
// to refuse a longer one), so that an endless input (/dev/zero) ends the read. False with
// errno when the read fails.
bool ReadScriptText(std::FILE* file, std::string& text);

void HeadlessSetScript(std::vector<ScriptEvent> events);
void HeadlessSetCaptureDir(const std::string& dir);
void HeadlessCaptureAudio(bool on);
void HeadlessMirrorConsole(bool on);
const std::vector<int16_t>& HeadlessWav();
const std::vector<std::string>& HeadlessShotErrors();
