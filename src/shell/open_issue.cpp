// Opening an issue file in place of the carried one (program.h).
#include "content/issue_files.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "resources/issue_file.h"
#include "resources/resources.h"

// Swaps in an issue read from bytes: OpenIssueFile runs first, then the record check, and if that
// check fails the carried issue is opened again before false goes back.
bool OpenIssue(const uint8_t* bytes, size_t size, std::string& why) {
    if (!OpenIssueFile(bytes, size, why)) return false;
    if (CheckIssueRecords(why)) return true;
    OpenCarriedIssue();
    return false;
}

bool IssueFileSound(const uint8_t* bytes, size_t size, std::string& why) { return CheckIssueFile(bytes, size, why); }

std::string IssueTitleText() { return pc::Utf8Text(issueWords.title); }
