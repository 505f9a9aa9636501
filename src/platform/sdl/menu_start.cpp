// A run started from the application menu (corvanta --menu) goes into its own folder
// (menu_folder.h). When that folder cannot be had the reader, who has no terminal to
// read standard error in, is told in a message box over the window as well.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/sdl/desktop.h"
#include "platform/sdl/library_chatter.h"
#include "platform/sdl/menu_folder.h"

bool EnterMenuFolder() {
    std::string error;
    const std::string folder = MenuFolder(error);
    if (!folder.empty() && EnterFolder(folder, error)) return true;
    std::fprintf(stderr, "corvanta: cannot keep its files: %s\n", error.c_str());
    const std::string message = "Corvanta cannot keep its files: " + error + ".";
    WithoutLibraryChatter(
        [&] { return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Corvanta", message.c_str(), nullptr); });
    return false;
}
