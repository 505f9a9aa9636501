// Where the desktop program runs when the application menu starts it (corvanta --menu,
// as its desktop entry says): the folder Corvanta in the reader's home folder, made when
// missing. The run's data files are unpacked there and deleted at its end, and the
// reviews saved with E and the F12 screenshots stay there, so that neither the home
// folder itself nor the root folder a menu may start it in gets a file. Started from a
// terminal the program runs in the current folder, as it always has. Holds no SDL.
#pragma once

#include <string>

constexpr const char* kMenuFolderName = "Corvanta";
// The exit status when that folder cannot be had (as EX_CANTCREAT): nothing ran.
constexpr int kNoFolderStatus = 73;

// HOME/Corvanta, HOME being an absolute path other than the root (else the home folder
// of the user's password entry, under the same rule). Empty, with the reason in
// `error`, when there is no such home folder.
std::string MenuFolder(std::string& error);
// Makes `folder` when missing (not its parents) and makes it the current directory.
// False, with the reason in `error`, when it cannot be made or entered.
bool EnterFolder(const std::string& folder, std::string& error);
