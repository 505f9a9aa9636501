// The host's side of the program's words: the command line it was started with, its
// standard error, and the screen told in words for a reader who cannot see it.
#include <algorithm>
#include <utility>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/core/machine.h"

namespace {

// Code page 437 text in lines as UTF-8: the LF that ends a line stays a line end (in
// code page 437 byte 10 is also a glyph, which Cp437ToUtf8 gives).
std::string LinesToUtf8(std::string_view cp437) {
    std::string out;
    for (size_t start = 0; start <= cp437.size();) {
        const size_t end = std::min(cp437.find('\n', start), cp437.size());
        out += Cp437ToUtf8(cp437.substr(start, end - start));
        if (end == cp437.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string_view pc::CommandLine() { return machine.commandLine; }

void pc::WriteErrorLine(std::string_view cp437) { BackendErrorLine(Cp437ToUtf8(cp437)); }

void pc::DescribeScreen(std::string_view link, std::string_view text, const ScreenPlace& place) {
    std::string utf8Link = Cp437ToUtf8(link), utf8Text = LinesToUtf8(text);
    if (machine.screenDescribed && utf8Link == machine.screenLink && utf8Text == machine.screenText &&
        place == machine.screenPlace)
        return;
    machine.screenDescribed = true;
    machine.screenLink = std::move(utf8Link);
    machine.screenText = std::move(utf8Text);
    machine.screenPlace = place;
    BackendScreenDescribed(machine.screenLink, machine.screenText);
}

void pc::DescribeSettings(std::string_view words) { machine.settingsWords = Cp437ToUtf8(words); }

std::string_view pc::RequestedLink() { return machine.requestedLink; }

std::string pc::TakeRequestedLink() { return std::exchange(machine.requestedLink, std::string()); }

const std::string& ScreenLink() { return machine.screenLink; }
const std::string& ScreenText() { return machine.screenText; }
const pc::ScreenPlace& ScreenPlaceNow() { return machine.screenPlace; }
const std::string& SettingsWords() { return machine.settingsWords; }

void RequestLink(std::string_view link) { machine.requestedLink.assign(link); }
