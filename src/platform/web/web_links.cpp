// The browser back end's side of the links into the issue and of the screen's text: the
// page's address gives the command line; the screen's description goes to the page's
// live region and its address (links.js), a line for standard error to a note on the page.
//   web_command_line(out, n)       the command line from the address, into out (n bytes)
//   web_describe_screen(link, text) the screen shown: its link and its text (UTF-8)
//   web_error_line(line)           a line the program wrote to standard error
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/core/backend.h"
#include "platform/web/web_links.h"

EM_JS(int, web_command_line, (char* out, int size), {
    const line = Module.corvantaCommandLine ? Module.corvantaCommandLine() : "";
    stringToUTF8(line, out, size);
    return lengthBytesUTF8(line);
});
EM_JS(void, web_describe_screen, (const char* link, const char* text), {
    if (Module.corvantaDescribeScreen) Module.corvantaDescribeScreen(UTF8ToString(link), UTF8ToString(text));
});
EM_JS(void, web_error_line, (const char* line), {
    if (Module.corvantaErrorLine) Module.corvantaErrorLine(UTF8ToString(line));
});

std::string WebCommandLine() {
    std::vector<char> line(256);
    const int length = web_command_line(line.data(), static_cast<int>(line.size()));
    // A longer fragment is cut; no page link is that long, so the magazine says it names nothing.
    return std::string(line.data(), static_cast<size_t>(std::min<int>(length, static_cast<int>(line.size()) - 1)));
}

void BackendScreenDescribed(const std::string& link, const std::string& text) {
    web_describe_screen(link.c_str(), text.c_str());
}

void BackendErrorLine(const std::string& line) { web_error_line(line.c_str()); }
