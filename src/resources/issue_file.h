// Opening an issue file: the stored ZIP archive that `kebpack build` writes, holding the
// manifest "issue.json" (the issue's words and tables, the unpacked size of each block)
// and every resource as NAME.blk (flags word and stream) or NAME.bin (plain bytes). The
// program carries one such file and opens it at start; another can be opened in its
// place before the run begins. Needs no machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Opens `bytes` as the issue the magazine shows: every table of resources.h then holds
// it. Everything is checked first: the archive (stored entries, CRCs, no entry out of
// bounds), the manifest (each field, as strictly as the builder checks the sources), the
// size and format of each resource, and that each block decodes to exactly its size.
// False with `why` naming the part and what is wrong ("issue.json: groups[2].tag: 17
// characters; at most 15"); the issue opened before stays.
bool OpenIssueFile(const uint8_t* bytes, size_t size, std::string& why);

// Whether `bytes` would open (every check of OpenIssueFile), with `why` when not; the
// issue that is open stays as it is.
bool CheckIssueFile(const uint8_t* bytes, size_t size, std::string& why);

// Opens the issue the program carries.
void OpenCarriedIssue();
