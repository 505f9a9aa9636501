// The sources of the issue `kebpack new` writes, made in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScaffoldFile {
    std::string path;              // relative to the issue folder: "reviews/01-comet-courier.txt"
    std::vector<uint8_t> bytes;    // the file, or for a picture (height > 0):
    int height = 0;                // a 320-pixel-wide 8-bit indexed PNG of this height,
    std::vector<uint8_t> pixels;   // its pixels
    std::vector<uint8_t> palette;  // and its 256-entry 8-bit palette
};

std::vector<ScaffoldFile> ScaffoldIssueFiles();
