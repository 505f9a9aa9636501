// kebpack's commands. Each takes the arguments after its own name and returns the
// process exit status; errors go to standard error.
#pragma once

#include <string>
#include <vector>

using KebpackArgs = std::vector<std::string>;

int KebpackImplode(const KebpackArgs& args);  // implode [--8k] [--literals] IN OUT
int KebpackExplode(const KebpackArgs& args);  // explode IN OUT
int KebpackZip(const KebpackArgs& args);      // zip [--8k] [--literals] OUT.zip FILE...
int KebpackBuild(const KebpackArgs& args);    // build ISSUE_DIR OUT_DIR
