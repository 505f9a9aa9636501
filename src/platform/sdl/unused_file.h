// A finished file put under a name no file has yet: STEM.EXT, else STEM-2.EXT, STEM-3.EXT
// and so on. The file is written whole under a temporary name first and then given its
// name in one step that never replaces a file (nor one another process makes meanwhile),
// so no existing file is ever opened, truncated or written through, and a name never
// leads to half a file.
#pragma once

#include <string>

// Gives the file at `temporary` the first free name, in `name`. False (with errno) when
// none can be given: a failure other than the name's being taken, or every numbered
// name taken; the file then stays at `temporary`.
bool MoveToUnusedName(const std::string& temporary, const std::string& stem, const std::string& extension,
                      std::string& name);
