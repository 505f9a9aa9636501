#include "platform/sdl/unused_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_files.h"

namespace {

constexpr int kMostNumbers = 9999;

// Gives the temporary file the name `name` unless something stands there already.
bool PlaceWithoutReplacing(const std::string& temporary, const std::string& name) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name made exclusively, the first removed.
    if (::link(temporary.c_str(), name.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace

bool SaveUnusedFile(const std::string& stem, const std::string& extension, const std::function<bool(std::FILE*)>& write,
                    std::string& name, std::string& error) {
    std::string temporary = "." + stem + extension + ".XXXXXX";
    const int fd = CreateLockedTemporary(temporary);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    errno = 0;
    bool ok = write(file) && std::fflush(file) == 0 && !std::ferror(file) && ::fsync(fd) == 0;
    int why = errno;
    bool placed = false;
    for (int n = 1; ok && !placed && n <= kMostNumbers; ++n) {
        name = n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
        placed = PlaceWithoutReplacing(temporary, name);
        if (!placed && errno != EEXIST) {
            ok = false;
            why = errno;
        }
    }
    if (ok && !placed) {
        ok = false;
        why = EEXIST;
    }
    // Closed (and its lock let go of) only once it has its name.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (!placed) ::unlink(temporary.c_str());
    if (!ok) {
        error = why ? std::strerror(why) : "write error";
        if (placed) ::unlink(name.c_str());
        return false;
    }
    return true;
}

bool UnusedFileTemporaryTarget(std::string_view target, std::string_view prefix, std::string_view extension) {
    return target.size() >= prefix.size() + extension.size() && target.substr(0, prefix.size()) == prefix &&
           target.substr(target.size() - extension.size()) == extension && target.find('/') == std::string_view::npos;
}
