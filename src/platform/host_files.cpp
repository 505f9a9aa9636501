#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Widened before the multiplication, so that a 32-bit time_t cannot overflow.
int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Zero means that no system call left a reason, as when the caller itself reports a failed write.
std::string Reason(int err) { return err ? std::strerror(err) : "write error"; }

// The folder and the last part of a path ("dir/", "name"; "" and the path without one).
void SplitPath(const std::string& path, std::string& folder, std::string& base) {
    const size_t slash = path.find_last_of('/');
    // The folder keeps its slash, so folder and name can simply be joined: "a/b/c" gives "a/b/"
    // and "c".
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Matches the letters and digits that mkostemp puts in place of the six X's.
bool TemporarySuffix(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
    return true;
}

// Whether `path` still names the open file `fd` (a sweep may have removed it meanwhile).
bool StillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Opens `path` (not through a link) and takes its lock without waiting: the descriptor,
// still named `path`, or -1 when a live writer holds it or it cannot be opened.
int TakeDeadWritersLock(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (!LockDescriptor(fd, false) || !StillNamed(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The descriptor to write `path` to directly, or -1 when it is to be replaced: the
// standard output or error it names, or the character device or FIFO it is.
int DirectDescriptor(const std::string& path, std::string& error, bool& failed) {
    failed = false;
    struct stat target {};
    // stat follows links, so a name such as /dev/stdout is judged by what it leads to. A name that
    // does not exist yet returns -1 with `failed` still false, which sends the caller to the
    // temporary file.
    if (::stat(path.c_str(), &target) != 0) return -1;
    for (int standard : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        // Equal device and inode mean the same file under whatever name, including a regular file
        // that the output was redirected into.
        if (::fstat(standard, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
            // A duplicate, so that closing the output later leaves the standard stream itself
            // open.
            const int fd = ::fcntl(standard, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                error = Reason(errno);
                failed = true;
            }
            return fd;
        }
    }
    if (!S_ISCHR(target.st_mode) && !S_ISFIFO(target.st_mode)) return -1;
    // Opening a FIFO this way waits until some reader has it open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        failed = true;
    }
    return fd;
}

}  // namespace

int64_t HostNowNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

bool TemporaryName(std::string_view name) {
    return name.size() >= 7 && name[name.size() - 7] == '.' && TemporarySuffix(name.substr(name.size() - 6));
}

bool LockDescriptor(int fd, bool wait) {
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool LockedByLiveWriter(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool free = LockDescriptor(fd, false);
    ::close(fd);
    return !free;
}

int CreateLockedTemporary(std::string& pattern) {
    const std::string tmpl = pattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
        pattern = tmpl;
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (LockDescriptor(fd, true) && StillNamed(fd, pattern)) return fd;
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    errno = EAGAIN;
    return -1;
}

int CreateLockedFolder(std::string& pattern) {
    const std::string tmpl = pattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
        pattern = tmpl;
        if (!::mkdtemp(pattern.data())) return -1;
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1;
        if (LockDescriptor(fd, true) && StillNamed(fd, pattern)) return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool WriteAllTo(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::string& path) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view target)>& ours) {
    const std::string dir = folder.empty() ? "." : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        // ".TARGET.XXXXXX": a dot, a target of at least one character, a dot, six more.
        if (name.size() < 9 || name[0] != '.' || !TemporaryName(name)) continue;
        if (!ours(name.substr(1, name.size() - 8))) continue;
        const std::string path = dir + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Removed under its lock, so a writer that has just made it notices and makes another.
        const int fd = TakeDeadWritersLock(path, O_RDONLY);
        if (fd < 0) continue;
        ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

bool RemoveDeadFolders(const std::string& parent, const std::function<bool(std::string_view name)>& ours,
                       const std::function<bool(const std::string& path)>& contentsOurs, std::string& error,
                       const RemoveFolder& remove) {
    const std::string dir = parent.empty() ? "." : parent;
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != ".." && ours(name)) names.emplace_back(name);
        }
        ::closedir(d);
    }
    bool ok = true;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const int fd = TakeDeadWritersLock(path, O_RDONLY | O_DIRECTORY);
        if (fd < 0) continue;
        if (::rmdir(path.c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST) && contentsOurs(path)) {
            std::error_code ec;
            if (remove) {
                remove(path, ec);
            } else {
                std::filesystem::remove_all(path, ec);
            }
            if (ec && ok) {
                error = path + ": " + ec.message();
                ok = false;
            }
        }
        ::close(fd);
    }
    return ok;
}

bool OpenHostOutput(HostOutput& output, const std::string& path, bool direct, std::string& error) {
    output = HostOutput{};
    output.path = path;
    if (direct) {
        bool failed = false;
        const int fd = DirectDescriptor(path, error, failed);
        if (failed) return false;
        if (fd >= 0) {
            output.file = ::fdopen(fd, "wb");
            if (!output.file) {
                error = Reason(errno);
                ::close(fd);
                return false;
            }
            return true;
        }
    }
    std::string folder, base;
    SplitPath(path, folder, base);
    RemoveStaleTemporaries(folder, [&](std::string_view target) { return target == base; });
    output.temporary = folder + "." + base + ".XXXXXX";
    const int fd = CreateLockedTemporary(output.temporary);
    if (fd < 0) {
        error = Reason(errno);
        output.temporary.clear();
        return false;
    }
    // A temporary file is private; the output gets the mode a newly created file would.
#ifdef __EMSCRIPTEN__
    // The browser's file system creates files 0666 and has no mask (its umask answers
    // 0777, which would leave the file unreadable).
    const mode_t mask = 0;
#else
    const mode_t mask = ::umask(0);
    ::umask(mask);
#endif
    ::fchmod(fd, 0666 & ~mask);
    output.file = ::fdopen(fd, "wb");
    if (!output.file) {
        error = Reason(errno);
        ::close(fd);
        ::unlink(output.temporary.c_str());
        output.temporary.clear();
        return false;
    }
    return true;
}

bool FinishHostOutput(HostOutput& output, bool written, std::string& error) {
    if (!output.file) {
        error = "not open";
        return false;
    }
    errno = 0;
    bool ok = written && std::fflush(output.file) == 0 && !std::ferror(output.file);
    int why = errno;
    if (ok && !output.temporary.empty() && ::fsync(::fileno(output.file)) != 0) {
        ok = false;
        why = errno;
    }
    // Renamed while still open and locked, so no sweep takes it for a dead writer's.
    if (ok && !output.temporary.empty() && ::rename(output.temporary.c_str(), output.path.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    const bool renamed = ok && !output.temporary.empty();
    // After the sync and the rename the file is whole in its place: a close can lose
    // nothing of it then, so only a direct output's close is judged.
    if (std::fclose(output.file) != 0 && ok && !renamed) {
        ok = false;
        why = errno;
    }
    output.file = nullptr;
    if (renamed) output.temporary.clear();  // the new file stands in its place: nothing to remove
    if (!ok) {
        error = Reason(why);
        if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
    }
    output.temporary.clear();
    return ok;
}

// May also be called after a failed open, which leaves no stream and no temporary name.
void AbandonHostOutput(HostOutput& output) {
    if (output.file) std::fclose(output.file);
    output.file = nullptr;
    if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
    output.temporary.clear();
}
