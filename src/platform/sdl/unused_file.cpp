#include "platform/sdl/unused_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kMostNumbers = 9999;

// Renames `from` to `to` unless `to` is taken (EEXIST). A file system that cannot rename
// so gets a hard link to the new name and the old one removed, which is as safe.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

bool MoveToUnusedName(const std::string& temporary, const std::string& stem, const std::string& extension,
                      std::string& name) {
    for (int n = 1; n <= kMostNumbers; ++n) {
        name = n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
        if (RenameWithoutReplacing(temporary, name)) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}
