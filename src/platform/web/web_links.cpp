// The browser back end's side of the links into the issue and of the screen's text: the
// page's address (and the options it keeps) gives the command line; the screen's
// description goes to the page's words for a screen reader and its address (links.js), a
// line for standard error to a note on the page; the page's Back and Forward ask the run
// to move to a link (corvanta_request_link).
//   web_command_line(out, n)       the command line from the address, into out (n bytes)
//   web_describe_screen(link, text, kind, at, of, firstLine, choosable, from, path, steps, settings)
//                                  the screen shown: its link and its text (UTF-8), where
//                                  the reader is on it (pc::ScreenPlace), and the settings'
//                                  words as last told
//   web_error_line(line)           a line the program wrote to standard error
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/core/backend_hooks.h"
#include "platform/core/backend_services.h"
#include "platform/web/web_links.h"

EM_JS(int, web_command_line, (char* out, int size), {
    const line = Module.corvantaCommandLine ? Module.corvantaCommandLine() : "";
    stringToUTF8(line, out, size);
    return lengthBytesUTF8(line);
});
EM_JS(void, web_describe_screen,
      (const char* link, const char* text, int kind, int at, int of, int firstLine, int choosable, const char* from,
       const uint8_t* path, int steps, const char* settings),
      {
          if (!Module.corvantaDescribeScreen) return;
          const place = {};
          place.kind = kind;
          place.at = at;
          place.of = of;
          place.firstLine = firstLine;
          place.choosable = choosable >>> 0;
          place.from = UTF8ToString(from);
          place.path = Array.from(HEAPU8.subarray(path, path + steps));
          Module.corvantaDescribeScreen(UTF8ToString(link), UTF8ToString(text), place, UTF8ToString(settings));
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
    const pc::ScreenPlace& place = ScreenPlaceNow();
    web_describe_screen(link.c_str(), text.c_str(), place.kind, place.at, place.of, place.firstLine,
                        static_cast<int>(place.choosable), place.from.c_str(), place.path.data(), place.steps,
                        SettingsWords().c_str());
}

// The page's Back or Forward (or its address changed by the reader): the run moves to `link`.
extern "C" EMSCRIPTEN_KEEPALIVE void corvanta_request_link(const char* link) { RequestLink(link); }

void BackendErrorLine(const std::string& line) { web_error_line(line.c_str()); }
