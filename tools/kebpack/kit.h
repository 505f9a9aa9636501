// The author's kit: kebpack's help, `check`, `new` and `import-picture`, the warnings for
// sources that build but are surely wrong, and the report that names every problem by
// file, line, field and game.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "build_issue.h"
#include "kebpack.h"

// ---------------------------------------------------------------------------------
// Commands and their help (help_text.cpp)

using KebpackRun = int (*)(const KebpackArgs& args);

struct KebpackCommand {
    std::string_view name;
    std::string_view synopsis;  // "build ISSUE_DIR OUT_DIR": the usage line after "kebpack "
    std::string_view summary;   // one line
    std::string_view details;   // the paragraphs of `kebpack help NAME`, options included
    KebpackRun run;             // nullptr: described, not in this build
};

// Every command, in the order the usage lists them.
const std::vector<KebpackCommand>& KebpackCommands();
const KebpackCommand* FindKebpackCommand(std::string_view name);

// `kebpack --help`: the usage of every command with its options.
std::string KebpackUsageText();
// `kebpack help NAME`: the command's usage, what it does and its options.
std::string KebpackCommandHelp(const KebpackCommand& command);

// The status of a command line that is not one: no command, an unknown command or
// option, or `help` of an unknown command.
constexpr int kUsageStatus = 2;

int KebpackCheck(const KebpackArgs& args);          // check ISSUE_DIR
int KebpackNew(const KebpackArgs& args);            // new DIR
int KebpackImportPicture(const KebpackArgs& args);  // import-picture [--kind KIND] IN.png OUT.png
int KebpackWatch(const KebpackArgs& args);          // watch ISSUE_DIR OUT_FILE

// ---------------------------------------------------------------------------------
// Lines in JSON text (source_lines.cpp)

// The line (from 1) where the value at `path` starts in the JSON text: "releases[1].reviewer"
// is the member "reviewer" of the second element of the member "releases" of the top
// object. When the path does not reach that far (a member that is missing), the line
// of the deepest value it does reach; 0 when the text is not JSON or the path names
// nothing at all. `reached` (when given) is set to how many steps of the path were found.
int JsonValueLine(std::string_view text, std::string_view path, int* reached = nullptr);

// The leading JSON path of a builder's field: "releases[1].reviewer" of
// "releases[1].reviewer", "groupText" of "groupText, distributor, releaseDate", empty
// when the field does not start with a name.
std::string LeadingJsonPath(std::string_view field);

// ---------------------------------------------------------------------------------
// Warnings (build_warnings.cpp)

struct IssueWarning {
    std::filesystem::path file;
    std::string field;  // "groups[3].tag", or empty
    int line = 0;       // in a text file (a review), or 0; JSON fields are located later
    std::string what;
};

// What builds but is surely wrong: text in a colour that draws nothing visible on the
// page, two groups with one tag or name, a review file no record names, a picture whose
// palette shows colours the magazine never gives its entries. Read from the sources,
// leniently: what cannot be read is left to the builder's errors.
std::vector<IssueWarning> FindIssueWarnings(const std::filesystem::path& issueDir);

// ---------------------------------------------------------------------------------
// The report (issue_report.cpp)

// A builder's message with its JSON line and the release's game name:
// "DIR/releases.json: releases[1].reviewer: missing" becomes
// "DIR/releases.json:40: releases[1].reviewer (Vault Runner): missing". Messages that
// name no JSON field, or a line already, come back as they are.
std::string LocateMessage(const std::string& message);
// A warning as one line: "FILE:LINE: warning: FIELD (GAME): what".
std::string WarningLine(const IssueWarning& warning);

// Writes every error located, then every warning of the sources, to `out`, one a line.
// Returns the number of warnings.
size_t ReportIssueProblems(std::FILE* out, const std::filesystem::path& issueDir, const BuildErrors& errors);
