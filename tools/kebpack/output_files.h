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

// A set of outputs that replaces the files in a folder all together or not at all, at
// any moment, also when the process is killed: the outputs are written and synced in a
// staging folder beside the folder (`.OUT.kebpack-XXXXXX`, locked while its build
// lives), the folder's other files are carried into it as further names (hard links),
// and then the two folders change places in one step. OUT is either as it was or
// complete. SIGINT, SIGTERM and SIGHUP are held back from BeginOutputs to the end of
// CommitOutputs or AbandonOutputs, so a stop removes the staging folder first; the
// next build removes what a killed one left.
struct OutputSet {
    std::filesystem::path folder;    // where the outputs go
    std::filesystem::path staging;   // a fresh folder beside it, written first
    std::vector<std::string> names;  // written into staging so far
    std::filesystem::path target;    // the folder itself, its links followed
    int lock = -1;                   // the staging folder, locked
};

// Makes `folder` (with its parents) and a staging folder beside it, after removing the
// staging folders that dead builds left beside it (and inside it, from earlier kebpacks).
bool BeginOutputs(OutputSet& set, const std::filesystem::path& folder, std::string& error);
// Writes one output into the staging folder, synced. Fails ("stopped by a signal") once
// a stop signal is waiting.
bool StageOutput(OutputSet& set, const std::string& name, const void* data, size_t size, std::string& error);
// Puts the staged outputs in the folder's place, all in one step. False with `error`:
// when OutputsInPlace() says so, the new outputs are in place and only the earlier
// ones' removal (or a sync) failed; otherwise the folder is exactly as it was. The
// staging folder is removed either way.
bool CommitOutputs(OutputSet& set, std::string& error);
// Whether the last CommitOutputs put the new outputs in place.
bool OutputsInPlace();
// Removes the staging folder and everything in it; the folder's files stay as they were.
void AbandonOutputs(OutputSet& set);
