// Links to the pages: the words that name a page ("review=Dragonmo",
// "article=3", "rankings", "rankings-cumulative=size") and the page each names. The
// shell reads them from the command line; the viewer tells the link of the page it shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a page link names: the viewer's page and the line its first screen shows. A
// review is named by the saved review's name without ".rev", and found by the shell.
struct PageLinkTarget {
    uint8_t page = 0;
    int line = 1;
    std::string review;  // a review's name as the link gives it, or empty
};

enum PageLinkRead : uint8_t {
    kNoPageLink,         // the word is not a page link ("menu=...", anything else)
    kPageLink,           // `target` holds what it names
    kMalformedPageLink,  // a page link's word with a value it cannot have; `why` says so
};
PageLinkRead ReadPageLink(std::string_view word, PageLinkTarget& target, std::string& why);

// Whether `name` is the saved name (without ".rev") of the release `gameName`, the
// letters in either case, as DOS compares names.
bool ReviewNameMatches(std::string_view gameName, std::string_view name);

// The link of `page` shown from `topLine` (for a review, that of CurrentRelease); empty
// for a page no link names.
std::string LinkOfPage(uint8_t page, int topLine);
