// The export folder of corvanta-headless --export DIR: the files the magazine hands over
// (pc::ExportFile, pc::BeginExportAudio) are written into a staging
// folder beside DIR, which takes DIR's place whole once the export is complete. A failed
// or stopped export removes the staging folder, and DIR stays as it was.
#pragma once

#include <string>
#include <vector>

// Checks DIR and makes the staging folder beside it (DIR's parents are made as needed),
// locked for as long as this export lives and marked as an export's at once. First
// removes what dead exports into DIR left beside it (their staging folders); one that
// cannot be removed is an error.
// DIR may be missing, an empty folder or an earlier export (it holds the export's mark
// file); anything else (a file, a link, a folder of other files) is refused, so an export
// never removes what it did not write. False with `error`, the reason.
bool BeginExportFolder(const std::string& dir, std::string& error);
// The staging folder, an absolute path (empty before Begin).
const std::string& ExportStagingFolder();
// The first write that failed ("reviews/Vault_Ru.html: No space left on device"), empty
// while none has.
const std::string& ExportFailure();
// Copies the files `names` of the host folder `from` into the staging folder's top (the
// browser build beside the pages that link to it). False with `error`.
bool CopyIntoExportFolder(const std::string& from, const std::vector<std::string>& names, std::string& error);
// Syncs the staging folder's files and puts it in DIR's place (an earlier export is
// exchanged with it in one step and then removed). False with `error`, which says
// whether DIR stays as it was (the staging folder is then removed) or the export is in
// place and only the earlier export's removal or the sync of DIR's folder failed.
bool CommitExportFolder(std::string& error);
// Removes the staging folder and everything in it.
void AbandonExportFolder();
