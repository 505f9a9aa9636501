// A run started from the application menu (corvanta --menu) goes into its own folder
// (menu_folder.h). When that folder cannot be had the reader, who has no terminal to
// read standard error in, is told in a message box over the window as well.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/core/backend_services.h"
#include "platform/host_files.h"
#include "platform/program.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/library_chatter.h"
#include "platform/sdl/menu_folder.h"
#include "platform/sdl/unused_file.h"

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

int ClaimDesktopFolder() {
    std::string message;
    const FolderClaim claim = ClaimRunFolder(ProgramDataFiles(), message);
    if (claim == FolderClaim::Claimed) {
        // The screenshots' temporaries that dead runs left (a live writer's is locked).
        RemoveStaleTemporaries(
            "", [](std::string_view target) { return UnusedFileTemporaryTarget(target, "corvanta-", ".png"); });
        return 0;
    }
    std::fprintf(stderr, "corvanta: %s\n", message.c_str());
    // The run's folder is the reader's to sort out: said where a reader started from the
    // menu looks, as a sentence.
    std::string box = message + ".";
    if (!box.empty()) box[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(box[0])));
    WithoutLibraryChatter(
        [&] { return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Corvanta", box.c_str(), nullptr); });
    return claim == FolderClaim::InUse ? kFolderInUseStatus : kNoFolderStatus;
}
