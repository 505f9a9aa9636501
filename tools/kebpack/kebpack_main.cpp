/*
 * Picks a command by exact match on the first argument, passes it the rest and returns its result
 * as the exit status; anything unmatched, including --version with further arguments, prints the
 * usage and returns 2.
 */
#include <cstdio>
#include <cstring>

#include "corvanta_version.h"
#include "kebpack.h"

static int Usage() {
    std::fputs(
        "usage: kebpack implode [--8k] [--literals] IN OUT\n"
        "       kebpack explode IN OUT\n"
        "       kebpack zip [--8k] [--literals] OUT.zip FILE...\n"
        "       kebpack build ISSUE_DIR OUT_DIR\n"
        "       kebpack --version\n",
        stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // Needs the argc check above: argv + 2 would otherwise lie past the end. A command name alone
    // gives an empty list.
    KebpackArgs args(argv + 2, argv + argc);
    const char* command = argv[1];
    if (std::strcmp(command, "--version") == 0 && argc == 2) {
        std::printf("kebpack %s\n", kCorvantaVersion);
        return 0;
    }
    if (std::strcmp(command, "implode") == 0) return KebpackImplode(args);
    if (std::strcmp(command, "explode") == 0) return KebpackExplode(args);
    if (std::strcmp(command, "zip") == 0) return KebpackZip(args);
    if (std::strcmp(command, "build") == 0) return KebpackBuild(args);
    return Usage();
}
