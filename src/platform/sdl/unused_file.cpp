/*
 * Tries numbered names in turn until an exclusive open creates one, then wraps its descriptor in a
 * stdio stream.
 */
#include "platform/sdl/unused_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kMostNumbers = 9999;

}  // namespace

std::FILE* CreateUnusedFile(const std::string& stem, const std::string& extension, std::string& name) {
    for (int n = 1; n <= kMostNumbers; ++n) {
        name = n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is worth another number; other errors end the search.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            // The cleanup calls may overwrite errno, which the caller reads.
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
        }
        return file;
    }
    errno = EEXIST;
    return nullptr;
}
