// How kebpack puts its outputs in place: every file is written whole under a unique
// temporary name beside its target and renamed over it only once every byte reached the
// disk, so a failed write never leaves a half file and never touches what stood there.
// A target that is a character device, a FIFO or the standard output or error
// (/dev/null, a named pipe, /dev/stdout) is written to directly (platform/host_files.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes `size` bytes to `path` through a temporary file created exclusively in the same
// folder. False with `error` set ("cannot be written: No space left on device") when any
// step fails; the temporary file is then gone and `path` as it was.
bool WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size, std::string& error);
// The same for contents produced while they are written: `produce` writes to the open
// temporary file and returns false, with its own `error`, when it cannot; nothing is then
// left behind either.
using ProduceOutput = std::function<bool(std::FILE* out, std::string& error)>;
bool WriteFileWith(const std::filesystem::path& path, const ProduceOutput& produce, std::string& error);

// A set of outputs that replaces the files in a folder all together or not at all.
struct OutputSet {
    std::filesystem::path folder;    // where the outputs go
    std::filesystem::path staging;   // a fresh folder inside it, written first
    std::vector<std::string> names;  // written into staging so far
};

// Makes `folder` (with its parents) and a staging folder inside it.
bool BeginOutputs(OutputSet& set, const std::filesystem::path& folder, std::string& error);
// Writes one output into the staging folder.
bool StageOutput(OutputSet& set, const std::string& name, const void* data, size_t size, std::string& error);
// Moves every staged output into the folder; when one cannot be moved, the ones moved
// already are put back as they were. The staging folder is removed either way.
bool CommitOutputs(OutputSet& set, std::string& error);
// Removes the staging folder and everything in it; the folder's files stay as they were.
void AbandonOutputs(OutputSet& set);
