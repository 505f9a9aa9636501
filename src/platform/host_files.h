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
#include <system_error>

struct HostOutput {
    std::string path;
    std::string temporary;  // empty when written directly
    std::FILE* file = nullptr;
};

// Opens `path` for writing as above; `direct` allows the direct writes (false: a device
// or FIFO under the name is replaced too). First removes the temporary files of that
// name beside it that dead writers left (RemoveStaleTemporaries). The temporary file is
// locked (LockDescriptor) for as long as it is open, which is how a sweep tells it from a
// dead writer's. False with `error` (the system's reason) when nothing could be opened.
bool OpenHostOutput(HostOutput& output, const std::string& path, bool direct, std::string& error);
// Given whether every write succeeded: flushes, syncs, renames the temporary file into
// place (still open, so still locked) and closes it. On any failure the temporary file is removed, whatever
// stood at the path stays, and `error` says why.
bool FinishHostOutput(HostOutput& output, bool written, std::string& error);
// Closes and removes the temporary file; the path keeps what it had.
void AbandonHostOutput(HostOutput& output);

// Wall time in nanoseconds since the epoch.
int64_t HostNowNanoseconds();

// Whether `name` ends in a temporary file's suffix: a dot and six letters or digits.
bool TemporaryName(std::string_view name);

// Removes from `folder` the regular files named `.TARGET.XXXXXX` (six letters or digits,
// the temporary files' own pattern) whose TARGET `ours` accepts and that no live process
// holds locked: what a killed writer left. A temporary file being written (by this
// process or another) is locked by its writer and stays. Nothing else is touched: no
// other name, no link, no folder.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view target)>& ours);

// ----- locks the kernel releases when their holder dies

// Takes the exclusive lock (flock) of the open file or folder `fd`: with `wait`, once it
// is free; without, false at once when another open file (of any process) holds it. The
// lock goes with the descriptor's close, or with the process.
bool LockDescriptor(int fd, bool wait);
// Whether a live process holds the lock of the file or folder at `path` (a symbolic link
// is not followed). False when there is nothing there to lock.
bool LockedByLiveWriter(const std::string& path);
// Makes a new file (mkostemp) or folder (mkdtemp) from `pattern` (ending in XXXXXX, the
// name made in its place) and locks it before anyone may take it for a dead writer's: a
// sweep that removed it in between is noticed and another name made. The locked
// descriptor, or -1 with errno.
int CreateLockedTemporary(std::string& pattern);
int CreateLockedFolder(std::string& pattern);

// Writes `size` bytes to `fd` whole, going on after an interrupted call (EINTR) and a
// short write. False with errno set (EIO for a write that took nothing).
bool WriteAllTo(int fd, const void* data, size_t size);
// Syncs the folder at `path` (its entries: a rename or a new name inside it). False with
// errno.
bool SyncFolder(const std::string& path);

// Removes from `parent` the folders whose names `ours` accepts and that no live process
// holds locked: the staging folders of dead writers. An empty one is always removed;
// one with contents only when `contentsOurs(path)` says they are a writer's own (a mark
// file). A link or a file under such a name is left alone. `remove` removes one with
// its contents (by default std::filesystem::remove_all; a writer whose mark must go last
// gives its own). False with `error` naming the first folder that could not be removed
// and why; the sweep goes on past it.
using RemoveFolder = std::function<bool(const std::string& path, std::error_code& error)>;
bool RemoveDeadFolders(const std::string& parent, const std::function<bool(std::string_view name)>& ours,
                       const std::function<bool(const std::string& path)>& contentsOurs, std::string& error,
                       const RemoveFolder& remove = {});
