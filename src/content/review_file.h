// The name a saved review gets, shared with the issue tool, which checks that no two
// releases of an issue would be saved under the same name.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

// The first eight characters of the game's name and ".rev". What DOS refuses in a name
// (and the marks the magazine always replaced) each becomes "_", so every review can be
// saved, and always in the current directory.
inline bool SavedNameCharacter(char c) {
    static const char kReplaced[] = " \"&,.:;/\\*?<>|+=[]";
    const auto u = static_cast<unsigned char>(c);
    return u >= 32 && u != 127 && !std::strchr(kReplaced, c);
}
inline std::string ReviewFileName(std::string_view gameName) {
    std::string name(gameName.substr(0, 8));
    for (char& c : name)
        if (!SavedNameCharacter(c)) c = '_';
    return name + ".rev";
}
