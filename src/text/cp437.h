// Code page 437, the magazine's character set, and UTF-8, the sources' and the issue
// file's: the conversions the issue builder and the issue loader share. Needs no machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 to code page 437. False with `problem` set ("character 3 (U+00E9) has no code
// page 437 form") when the text is not UTF-8 or holds a character (a control character
// included) that has no code page 437 form.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem);

// The character a code page 437 byte shows, as UTF-8; empty for 00h.
std::string Cp437Character(uint8_t byte);
