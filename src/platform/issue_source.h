// The issue a run is given on its command line (--issue FILE|DIR): an issue file's bytes,
// or a folder of an issue's sources, built on the way in by the issue builder. The
// desktop and the headless programs share it; the magazine then opens the bytes
// (OpenIssue, program.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kIssueStatus = 65;                   // the issue named by --issue cannot be read, built or opened
constexpr size_t kMostIssueFileBytes = 16u << 20;  // far more than any issue the format holds

// Reads the issue file `path`, or builds the folder `path`. False with `why`: one line
// naming the file and what is wrong (a build's every problem, one a line).
bool ReadIssueSource(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);
