// The export folder of corvanta-headless --export DIR: the files the magazine hands over
// (pc::ExportFile, pc::BeginExportAudio) are written into a staging
// folder beside DIR, which takes DIR's place whole once the export is complete. A failed
// or stopped export removes the staging folder, and DIR stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Checks DIR and makes the staging folder beside it (DIR's parents are made as needed),
// locked for as long as this export lives and marked as an export's at once. First
// removes what dead exports into DIR left beside it (their staging folders); one that
// cannot be removed is an error. DIR may be missing, an empty folder or an earlier export
// holding only the files its mark file lists, unchanged; anything else (a file, a link, a
// folder holding a file of the reader's or a changed one) is refused, so an export never
// removes what it did not write. False with `error`, the reason (naming the first foreign
// file).
bool BeginExportFolder(const std::string& dir, std::string& error);
// The staging folder, an absolute path (empty before Begin).
const std::string& ExportStagingFolder();
// The first write that failed ("reviews/Vault_Ru.html: No space left on device"), empty
// while none has.
const std::string& ExportFailure();
// Copies the files `names` of the host folder `from` into the staging folder's top (the
// browser build beside the pages that link to it). False with `error`.
bool CopyIntoExportFolder(const std::string& from, const std::vector<std::string>& names, std::string& error);
// Completes the staging folder, syncs its files and puts it in DIR's place (an earlier
// export, looked at once more, is exchanged with it in one step and then removed): with
// `siteUrl`, sitemap.xml of the pages under that address (SiteUrlUsable); then issue.zip
// of every file, SHA256SUMS of every file and the mark file listing them all. False with
// `error`, which says whether DIR stays as it was ("cannot be completed: issue.zip: No
// space left on device; it stays as it was"; the staging folder is then removed) or the
// export is in place and only the earlier export's removal or the sync of DIR's folder
// failed.
bool CommitExportFolder(std::string& error, std::string_view siteUrl = {});
// Removes the staging folder and everything in it.
void AbandonExportFolder();
