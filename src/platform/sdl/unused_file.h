// A new file under a name no file has yet: STEM.EXT, else STEM-2.EXT, STEM-3.EXT and so
// on. The name is taken by creating the file exclusively, so no existing file (nor one
// another process makes meanwhile) is ever opened, truncated or written through.
#pragma once

#include <cstdio>
#include <string>

// The new file open for writing, its name in `name`; null (with errno) when none can
// be made: a failure other than the name's being taken, or every numbered name taken.
std::FILE* CreateUnusedFile(const std::string& stem, const std::string& extension, std::string& name);
