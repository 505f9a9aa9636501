/*
 * Works out the folder's path from HOME or, failing that, the password entry, without touching the
 * disk folder itself; making and entering it is a separate call, and both write `error` only on
 * failure.
 */
#include "platform/sdl/menu_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A home folder the magazine's folder may go in: absolute, and not the root itself.
bool UsableHome(const char* home) { return home && home[0] == '/' && home[std::strspn(home, "/")] != '\0'; }

}  // namespace

std::string MenuFolder(std::string& error) {
    const char* home = std::getenv("HOME");
    if (!UsableHome(home)) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!UsableHome(home)) {
        error = "no home folder to keep the magazine's files in (HOME is not set to one)";
        return {};
    }
    // Copies the path out of storage that getpwuid may reuse; /home/ann/// then gives
    // /home/ann/Corvanta.
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + kMenuFolderName;
}

bool EnterFolder(const std::string& folder, std::string& error) {
    // EEXIST can also mean a plain file of that name, which chdir below then refuses.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (::chdir(folder.c_str()) != 0) {
        error = "cannot enter " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
