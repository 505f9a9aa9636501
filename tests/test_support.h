// Helpers shared by the tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "display/balls.h"
#include "display/sprites.h"
#include "input/pointer.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "text/text.h"

// The magazine's global state as at program start, through each subsystem's reset.
inline void ResetMagazineState() {
    ResetMenus();
    ResetPageLines();
    ResetCurrentRelease();
    ClearHotspots();
    ResetPointer();
    ResetTextState();
    ResetSettings();
    ResetBalls();
    ResetBallLayer();
}

// A fresh temporary directory made current for the life of the object.
struct TempDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    TempDirectory() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvanta-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        std::filesystem::current_path(path);
    }
    ~TempDirectory() {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};
