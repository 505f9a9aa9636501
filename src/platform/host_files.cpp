#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

const int64_t processStart = HostNowNanoseconds();

std::string Reason(int err) { return err ? std::strerror(err) : "write error"; }

// The folder and the last part of a path ("dir/", "name"; "" and the path without one).
void SplitPath(const std::string& path, std::string& folder, std::string& base) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool TemporarySuffix(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
    return true;
}

// The descriptor to write `path` to directly, or -1 when it is to be replaced: the
// standard output or error it names, or the character device or FIFO it is.
int DirectDescriptor(const std::string& path, std::string& error, bool& failed) {
    failed = false;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return -1;
    for (int standard : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        if (::fstat(standard, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
            const int fd = ::fcntl(standard, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                error = Reason(errno);
                failed = true;
            }
            return fd;
        }
    }
    if (!S_ISCHR(target.st_mode) && !S_ISFIFO(target.st_mode)) return -1;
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

int64_t HostProcessStartNanoseconds() { return processStart; }

void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view target)>& ours,
                            int64_t before) {
    const std::string dir = folder.empty() ? "." : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        // ".TARGET.XXXXXX": a dot, a target of at least one character, a dot, six more.
        if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') continue;
        if (!TemporarySuffix(name.substr(name.size() - 6))) continue;
        if (!ours(name.substr(1, name.size() - 8))) continue;
        const std::string path = dir + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || Nanoseconds(st.st_mtim) >= before) continue;
        ::unlink(path.c_str());
    }
    ::closedir(d);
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
    RemoveStaleTemporaries(
        folder, [&](std::string_view target) { return target == base; }, processStart);
    output.temporary = folder + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(output.temporary.data(), O_CLOEXEC);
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
    if (std::fclose(output.file) != 0 && ok) {
        ok = false;
        why = errno;
    }
    output.file = nullptr;
    if (ok && !output.temporary.empty() && ::rename(output.temporary.c_str(), output.path.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        error = Reason(why);
        if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
    }
    output.temporary.clear();
    return ok;
}

void AbandonHostOutput(HostOutput& output) {
    if (output.file) std::fclose(output.file);
    output.file = nullptr;
    if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
    output.temporary.clear();
}
