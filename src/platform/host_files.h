// Files of the host that a program names as outputs, written so that a reader finds either
// what stood there before or the whole new file. Shared by the virtual PC's DOS (a saved
// review), the headless back end (shots, the WAV, the report) and kebpack.
//
// A target that is a regular file, a symbolic link or a new name is written whole under a
// temporary name `.NAME.XXXXXX` beside it, created exclusively, and renamed over it only
// once every byte is on the disk. A target that is an existing character device or FIFO
// (such as /dev/null or a named pipe), or that is the process's standard output or
// standard error (/dev/stdout, /dev/fd/2), is written to directly, never replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

struct HostOutput {
    std::string path;
    std::string temporary;  // empty when written directly
    std::FILE* file = nullptr;
};

// Opens `path` for writing as above; `direct` allows the direct writes (false: a device
// or FIFO under the name is replaced too). First removes the stale temporary files of
// that name beside it (RemoveStaleTemporaries, older than this process). False with
// `error` (the system's reason) when nothing could be opened.
bool OpenHostOutput(HostOutput& output, const std::string& path, bool direct, std::string& error);
// Given whether every write succeeded: flushes, syncs and closes, then renames the
// temporary file into place. On any failure the temporary file is removed, whatever
// stood at the path stays, and `error` says why.
bool FinishHostOutput(HostOutput& output, bool written, std::string& error);
// Closes and removes the temporary file; the path keeps what it had.
void AbandonHostOutput(HostOutput& output);

// Wall time in nanoseconds since the epoch: now, and when this process started.
int64_t HostNowNanoseconds();
int64_t HostProcessStartNanoseconds();

// Removes from `folder` the regular files named `.TARGET.XXXXXX` (six letters or digits,
// the temporary files' own pattern) whose TARGET `ours` accepts and that were last
// changed before `before` (nanoseconds since the epoch): what a killed run left.
// Nothing else is touched: no other name, no link, no folder, no newer file.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view target)>& ours,
                            int64_t before);
