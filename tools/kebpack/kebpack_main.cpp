/*
 * Turns the command line into one call through the command table. The program's own words,
 * `--help`, `--version` and `help`, are answered first; any other first word is looked up and its
 * function gets the arguments after it, its status becoming that of the process. A command line
 * that fits none of these goes through Refuse, which returns kUsageStatus.
 */
#include <cstdio>
#include <cstring>

#include "corvanta_version.h"
#include "kebpack.h"
#include "kit.h"

namespace {

bool IsHelp(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

// A command line kebpack does not take: what was wrong, and where to read more.
int Refuse(const std::string& what) {
    std::fprintf(stderr, "kebpack: %s\n", what.c_str());
    std::fputs("usage: kebpack COMMAND ...; commands:", stderr);
    // The names are string_views, which need not end in a null character, so each is printed with
    // its length as the precision.
    for (const KebpackCommand& c : KebpackCommands())
        std::fprintf(stderr, " %.*s", static_cast<int>(c.name.size()), c.name.data());
    std::fputs("\n`kebpack --help` lists them with their options, `kebpack help COMMAND` tells one.\n", stderr);
    return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Refuse("no command");
    const char* command = argv[1];
    if (IsHelp(command) && argc == 2) {
        std::fputs(KebpackUsageText().c_str(), stdout);
        return 0;
    }
    if (std::strcmp(command, "--version") == 0 && argc == 2) {
        std::printf("kebpack %s\n", kCorvantaVersion);
        return 0;
    }
    if (std::strcmp(command, "help") == 0) {
        if (argc == 2) {
            std::fputs(KebpackUsageText().c_str(), stdout);
            return 0;
        }
        // `kebpack help build zip` has argc 4 and is refused; `kebpack help build` has 3.
        if (argc > 3) return Refuse("help takes one command");
        const KebpackCommand* c = FindKebpackCommand(argv[2]);
        if (!c) return Refuse(std::string("help: no command \"") + argv[2] + "\"");
        std::fputs(KebpackCommandHelp(*c).c_str(), stdout);
        return 0;
    }
    const KebpackCommand* c = FindKebpackCommand(command);
    if (!c) {
        if (command[0] == '-') return Refuse(std::string("unknown option \"") + command + "\"");
        return Refuse(std::string("unknown command \"") + command + "\"");
    }
    // Only a sole `--help` is answered here; beside other arguments it is passed on to the
    // command.
    if (argc == 3 && IsHelp(argv[2])) {
        std::fputs(KebpackCommandHelp(*c).c_str(), stdout);
        return 0;
    }
    // Tested after the help branches, so a command without a function can still be described.
    if (!c->run) {
        std::fprintf(stderr, "kebpack %s: not in this build of kebpack\n", command);
        return 1;
    }
    // argc is at least 2 here, so a command given alone gets an empty range.
    return c->run(KebpackArgs(argv + 2, argv + argc));
}
