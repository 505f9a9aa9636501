// A new file under a name no file has yet: STEM.EXT, else STEM-2.EXT, STEM-3.EXT and so
// on. The name is taken by a rename that replaces nothing, so no existing file (nor one
// another process makes meanwhile) is ever opened, truncated or written through.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Writes a new file under such a name without a reader ever seeing it half written:
// `write` fills a temporary file `.STEM.EXT.XXXXXX` (locked while it is written, so a
// sweep leaves it alone), which is synced and then given the first free name in one step
// (a rename that replaces nothing). False with `error`, the temporary file removed and no
// name taken.
bool SaveUnusedFile(const std::string& stem, const std::string& extension, const std::function<bool(std::FILE*)>& write,
                    std::string& name, std::string& error);
// Whether `target` names such a file's temporary (".STEM.EXT.XXXXXX" without its dot and
// suffix) for a STEM that begins with `prefix` (or is it).
bool UnusedFileTemporaryTarget(std::string_view target, std::string_view prefix, std::string_view extension);
