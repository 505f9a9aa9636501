// kebpack's commands, each with its usage and help, in one table: the usage, `--help`
// and `help COMMAND` are all printed from it.
#include "kit.h"

namespace {

// Keeps the command table and turns it into text. An entry holds, in this order, the name, the
// synopsis, the summary, the details and the function to run. FindKebpackCommand picks an entry by
// name, KebpackUsageText prints the synopsis and summary of them all in table order, and
// KebpackCommandHelp prints one in full. The table is constant once built, but it is built during
// static initialisation, so initialisers in other source files must not count on it.
const std::vector<KebpackCommand> kCommands{
    {"implode", "implode [--8k] [--literals] IN OUT", "pack a file as a resource block",
     "Packs the bytes of IN as a resource block in OUT: a little-endian flags word, then\n"
     "the implode stream (ZIP compression method 6).\n"
     "\n"
     "  --8k        the 8 KB window (flags bit 1, 0002h) instead of 4 KB\n"
     "  --literals  code the literal bytes with a tree of their own (flags bit 2, 0004h)\n"
     "  --          ends the options\n"
     "\n"
     "An empty input is an error. A block of more than 65,536 bytes, or one that packs to\n"
     "more than 65,535 stream bytes, is still packed, with a note that the magazine's\n"
     "blocks hold no more.\n",
     KebpackImplode},
    {"explode", "explode IN OUT", "unpack a resource block",
     "Unpacks the resource block IN (the flags word, then the stream) into OUT. A block\n"
     "that is too short or whose stream is corrupt is an error, and OUT is not written.\n",
     KebpackExplode},
    {"zip", "zip [--8k] [--literals] OUT.zip FILE...", "a ZIP archive of method 6 entries",
     "Writes a standard ZIP archive whose entries are the FILEs, under their base names,\n"
     "compressed with method 6, for checking the codec against other tools.\n"
     "\n"
     "  --8k        the 8 KB window instead of 4 KB\n"
     "  --literals  a tree of their own for the literal bytes\n"
     "  --          ends the options\n",
     KebpackZip},
    {"build", "build ISSUE_DIR OUT_DIR", "check an issue's sources and write its resources",
     "Checks the issue's sources in ISSUE_DIR as `kebpack check` does and, only when\n"
     "every check passes, writes into OUT_DIR (made when missing) each compressed\n"
     "resource as NAME.blk, each plain one as NAME.bin and the C++ sources the magazine\n"
     "is built with. Each problem goes to standard error as FILE:LINE: FIELD (GAME):\n"
     "what, and nothing is written; warnings are printed too and do not stop the build.\n"
     "On success each resource's size is listed on standard output.\n",
     KebpackBuild},
    {"check", "check ISSUE_DIR", "check an issue's sources, writing nothing",
     "Reads and checks every source of the issue in ISSUE_DIR (records, reviews, groups,\n"
     "adverts, articles, pictures, palettes, music) and reports every problem in one\n"
     "pass on standard error, one a line:\n"
     "\n"
     "  FILE:LINE: FIELD (GAME): what    a field of a JSON file (GAME: the release's name)\n"
     "  FILE:LINE: what                  a line of a text file\n"
     "  FILE: what                       the file as a whole\n"
     "\n"
     "Warnings, for what builds but is surely wrong, have \"warning:\" after the place:\n"
     "review text in an invisible colour (\xC2\xB7"
     "8, \xC2\xB7"
     "9), two groups with one tag or name,\n"
     "a review file that no record names, a picture whose palette shows colours the\n"
     "magazine does not give its entries. Nothing is packed or written.\n"
     "\n"
     "Exit status 0 when the issue builds (warnings or not), 1 when it does not.\n",
     KebpackCheck},
    {"new", "new DIR", "write a small, complete issue to start from",
     "Writes a new issue's sources into DIR (made; refused when it exists and is not\n"
     "empty): issue.json, releases.json with a few releases and their reviews in two\n"
     "groups, groups.json, adverts.json, the five articles, the pictures, the start-up\n"
     "colour table and a short music module, all made by kebpack itself. The result\n"
     "passes `kebpack check` without a warning; edit it from there. The author's guide is\n"
     "issue/README.md in the sources (/usr/share/doc/corvanta/authors-guide.md in the\n"
     "package), and docs/your-own-issue.md a ten-minute tutorial.\n",
     KebpackNew},
    {"import-picture", "import-picture [--kind startup|menu|page|advert] IN.png OUT.png",
     "a paint program's PNG as an issue picture",
     "Turns any PNG of the picture's size (grey, truecolour, with alpha or indexed) into\n"
     "the 8-bit indexed PNG the builder takes: every colour in 6-bit steps (v becomes\n"
     "w = round(v * 63 / 255), stored as (w << 2) | (w >> 4)), a pixel that is not opaque\n"
     "laid on black, and the pixels on the entries the picture may use.\n"
     "\n"
     "  --kind KIND  startup (StartupPicture, 320 x 200), menu (MenuBackdrop, 320 x 200),\n"
     "               page (PageBackdrop, 320 x 200) or advert (AdvertPicture1..4,\n"
     "               320 x 199); without it the kind is OUT's file name\n"
     "\n"
     "An indexed picture that already fits keeps its entries. Otherwise each distinct\n"
     "colour takes an entry of its own: black and the colours the magazine sets itself\n"
     "(the start-up picture's red glow) go to their entries, the rest to the free ones\n"
     "(menu 130..255, start-up 1..193 and 199..200, advert 0..255). More colours than\n"
     "that is refused, naming how many fit: reduce them in the paint program. The page\n"
     "backdrop is drawn in the viewer's blue ramp, so each of its colours becomes the\n"
     "ramp's blue of its brightest component.\n",
     KebpackImportPicture},
    {"watch", "watch ISSUE_DIR OUT_FILE", "rebuild the issue file on every save",
     "Watches the issue's sources in ISSUE_DIR and rebuilds the issue file OUT_FILE on\n"
     "every save, for the live preview: the sources are looked at every 50 ms, and once a\n"
     "change has settled OUT_FILE is replaced whole. A source that fails to build keeps\n"
     "the last good issue file, prints the builder's messages and leaves them in\n"
     "OUT_FILE.log; the next good build removes it. Open OUT_FILE with\n"
     "`corvanta --issue OUT_FILE --watch` (the run starts again at its page on each\n"
     "build) or in the browser page with #issue=URL&watch=1. Ctrl+C stops the watch.\n",
     KebpackWatch},
};

}  // namespace

// Hands out the table itself, not a copy, so the entries have the same addresses as those
// FindKebpackCommand returns and stay valid while the program runs.
const std::vector<KebpackCommand>& KebpackCommands() { return kCommands; }

// Matches the whole name, case included: "zip" is found, "Zip" and "zi" give null, and so do
// "help" and "--version", which have no entry. Callers must test for null before using the result.
// The entry belongs to the table and must not be freed.
const KebpackCommand* FindKebpackCommand(std::string_view name) {
    // c has to be a reference: its address is returned, and the address of a loop copy would
    // dangle as soon as the function ended.
    for (const KebpackCommand& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Joins a fixed heading, two lines for each table entry and a fixed tail. A command added to the
// table shows up here by itself, in the place it has there.
std::string KebpackUsageText() {
    std::string text = "usage: kebpack COMMAND [OPTION]... OPERAND...\n\n";
    for (const KebpackCommand& c : kCommands) {
        // The synopsis already begins with the command's name, so the name is not added
        // separately. The explode entry gives "  kebpack explode IN OUT" and, indented under it,
        // "unpack a resource block".
        text += "  kebpack ";
        text += c.synopsis;
        text += "\n      ";
        text += c.summary;
        text += "\n";
    }
    // Written by hand for the forms that have no table entry. The options are named again here
    // too, so a change to the options of implode, zip or import-picture in the table has to be
    // carried over to this text.
    text +=
        "  kebpack help COMMAND\n"
        "      what COMMAND does, and its options\n"
        "  kebpack --help, -h\n"
        "      this text\n"
        "  kebpack --version\n"
        "      the version\n"
        "\n"
        "Options of several commands: --8k and --literals (implode, zip), --kind KIND\n"
        "(import-picture), -- (ends the options of implode, zip and import-picture).\n"
        "Exit status: 0 done, 1 failed (the reason on standard error), 2 not a command line\n"
        "kebpack takes.\n";
    return text;
}

// Takes an entry, not a name, so the caller looks it up first and deals with an unknown name
// itself. For explode the text opens with "usage: kebpack explode IN OUT", then come the summary
// as a sentence and the details, with blank lines between.
std::string KebpackCommandHelp(const KebpackCommand& command) {
    std::string text = "usage: kebpack ";
    text += command.synopsis;
    text += "\n\n";
    text += command.summary;
    // The full stop is added here, so the summaries in the table must not end in one; the usage
    // text prints the same words without it.
    text += ".\n\n";
    // Appended as it stands: details has to bring its own line breaks, the last one included, or
    // the next output would run on from its final line.
    text += command.details;
    // An entry without a function is still listed and explained, with this line at the end. Code
    // that calls run needs the same test first.
    if (!command.run) text += "\n(Not in this build of kebpack.)\n";
    return text;
}
