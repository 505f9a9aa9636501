// corvanta-headless: the magazine on a virtual clock.
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "corvanta_version.h"
#include "platform/core/backend_services.h"
#include "platform/headless/export_folder.h"
#include "platform/headless/export_folder_archive.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/issue_source.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

constexpr int kUsageStatus = 64;    // a bad option or script: the run never started
constexpr int kOutputStatus = 74;   // a shot, the --wav or the --report could not be written
constexpr int kSignalStatus = 128;  // plus the signal's number: the run was stopped by it
constexpr int kExportStatus = 73;   // the --export folder could not be made or written
constexpr int kFolderStatus = 73;   // the run's folder holds a data file of the reader's
constexpr int kInUseStatus = 76;    // another run holds the run's folder

constexpr const char* kUsage =
    "usage: corvanta-headless [--script FILE|-] [--capture DIR] [--report FILE] [--wav FILE]\n"
    "                         [--no-sound-card] [--no-mouse] [--heap BYTES] [--max-time SECONDS]\n"
    "                         [--open PAGE] [--issue FILE|DIR]\n"
    "       corvanta-headless --export DIR [--with-web WEBDIR] [--with-wav] [--site-url URL]\n"
    "                         [--issue FILE|DIR]\n"
    "       corvanta-headless --help | --version\n";
constexpr const char* kHelp =
    "\n"
    "The disk magazine on a virtual clock, without a window or a sound device: a script\n"
    "types the keys and moves the mouse, the screen is saved as PNG pictures, the sound as\n"
    "a WAV file and the state at the end as a JSON report. Ten minutes take a second.\n"
    "\n"
    "  --script FILE|-      the timed input, one command a line (wait S, key NAME,\n"
    "                       type TEXT, mouse X Y, press, release, click X Y, shot NAME,\n"
    "                       remove NAME), from FILE or standard input\n"
    "  --capture DIR        the folder the script's shots go to (default: the current)\n"
    "  --report FILE        the JSON report at the end of the run\n"
    "  --wav FILE           the sound output, 16-bit mono at 22,050 Hz\n"
    "  --no-sound-card      a PC without a Sound Blaster\n"
    "  --no-mouse           a PC without a mouse driver\n"
    "  --heap BYTES         the heap budget in whole bytes (default 409600)\n"
    "  --max-time SECONDS   the virtual-time limit (default 3600); status 124 past it\n"
    "  --open PAGE          open the issue at PAGE: review=NAME, article=N (1 to 5),\n"
    "                       rankings or rankings-cumulative (=size: by size), or\n"
    "                       menu=main, groups, notes, adverts or scoring\n"
    "  --issue FILE|DIR     show the issue file FILE, or the issue built from the sources\n"
    "                       in DIR, in place of the issue the program carries\n"
    "  --export DIR         instead of a run, write the issue into DIR as plain web pages,\n"
    "                       their text, the pictures, the music and an EPUB book\n"
    "  --with-web WEBDIR    with --export: copy the browser build in beside the pages,\n"
    "                       which then link to it\n"
    "  --with-wav           with --export: the music as a WAV file too, beside the FLAC\n"
    "  --site-url URL       with --export: the address the pages will be at, for sitemap.xml\n"
    "  -h, --help           print this help and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "Options may come in any order. Exit status: the run's own (0 a normal end, the\n"
    "magazine's errors as corvanta(6) lists them); 64 a bad option or script line; 65 an\n"
    "issue that cannot be opened; 73 an export folder that cannot take the export, or a\n"
    "file of the reader's under a data file's name; 74 an output not written; 76 another\n"
    "run holds the folder; 124 the time limit; 128 + N stopped by signal N.\n";

// The signal that asked the run to stop, 0 while none has.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int number) {
    stopSignal = number;
    RequestStop();
}

// SIGTERM, SIGINT, SIGHUP and a closed output pipe (SIGPIPE) end the run the way a
// closed window ends it on the desktop: at the next platform call, with the data files
// removed and the report and capture written. While the script is read, one also ends a
// blocking read (a script on standard input) at once; from then on (`restart`) a write
// it interrupts goes on, so that a WAV or report on a pipe whose reader is slow is whole
// up to where the run stopped, not cut in the middle of a sample.
void CatchStopSignals(bool restart) { CatchSignals({SIGTERM, SIGINT, SIGHUP, SIGPIPE}, OnStopSignal, restart); }

const char* SignalName(int number) {
    switch (number) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        case SIGPIPE:
            return "SIGPIPE (the output pipe was closed)";
        default:
            return "a signal";
    }
}

struct Options {
    std::string script, capture = ".", report, wav;
    HeadlessOptions machine;
    bool version = false;    // print the version and run nothing
    bool exporting = false;  // --export: write the issue into exportDir instead of a run
    std::string exportDir;
    std::string withWeb;   // the browser build to copy beside the exported pages
    bool withWav = false;  // --with-wav: the exported music as a WAV file too
    std::string siteUrl;   // --site-url: where the exported pages will be, for sitemap.xml
    std::string issue;     // --issue: an issue file or sources folder to show instead of the carried issue
};

int Usage(const std::string& why) {
    std::cerr << "corvanta-headless: " << why << "\n" << kUsage;
    return kUsageStatus;
}

// Reads every option. False with `error` for an option the program does not take or one
// without its value; a value of the wrong form is said in `badValue` instead (the first
// one), so that --help and --version answer whatever else the line holds.
bool ParseOptions(int argc, char** argv, Options& o, bool& help, std::string& error, std::string& badValue) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--capture") {
            if (!value(o.capture)) return false;
        } else if (a == "--report") {
            if (!value(o.report)) return false;
        } else if (a == "--wav") {
            if (!value(o.wav)) return false;
        } else if (a == "--export") {
            if (!value(o.exportDir)) return false;
            o.exporting = true;
        } else if (a == "--with-web") {
            if (!value(o.withWeb)) return false;
        } else if (a == "--with-wav") {
            o.withWav = true;
        } else if (a == "--site-url") {
            if (!value(o.siteUrl)) return false;
            if (!SiteUrlUsable(o.siteUrl) && badValue.empty())
                badValue =
                    "--site-url takes an http:// or https:// address without a query, a fragment, spaces or quotes";
        } else if (a == "--issue") {
            if (!value(o.issue)) return false;
        } else if (a == "--no-sound-card") {
            o.machine.soundCard = false;
        } else if (a == "--no-mouse") {
            o.machine.mouse = false;
        } else if (a == "--heap") {
            if (!value(v)) return false;
            double n = 0;
            if (!ParseDecimal(v, false, n) || n == 0 || n > 0xFFFFFFFFu) {
                if (badValue.empty()) badValue = "--heap takes a number of bytes";
            } else {
                o.machine.heapBytes = static_cast<uint32_t>(n);
            }
        } else if (a == "--max-time") {
            if (!value(v)) return false;
            double s = 0;
            if (!ParseDecimal(v, true, s) || !(s > 0) || !(s <= 1e9)) {
                if (badValue.empty()) badValue = "--max-time takes a number of seconds up to 1000000000";
            } else {
                o.machine.maxSeconds = s;
            }
        } else if (a == "--open") {
            // The issue opens at that page, the prompt answered with the mouse (when
            // there is one: --no-mouse opens it for the keyboard).
            if (!value(v)) return false;
            std::string why;
            if (!PageLinkWellFormed(v, why)) {
                if (badValue.empty()) badValue = "--open " + v + ": " + why;
            } else {
                o.machine.commandLine = "/M " + v;
            }
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

std::string ReportText(int status) {
    nlohmann::json keys = nlohmann::json::array();
    for (auto k : KeysInRing()) keys.push_back({k.character, k.scan});
    nlohmann::json report = {
        {"exit_status", status},
        {"runtime_error", pc::RuntimeErrorCode() ? nlohmann::json(pc::RuntimeErrorCode()) : nlohmann::json(nullptr)},
        {"text_screen", TextScreenLines()},
        {"bios_keyboard",
         {{"head", pc::PeekWord(kBiosDataSegment, kKeyboardHeadOffset)},
          {"tail", pc::PeekWord(kBiosDataSegment, kKeyboardTailOffset)},
          {"keys", keys}}},
        {"frames", HeadlessFrames()},
        {"audio_samples", HeadlessAudioSamples()},
        {"speaker_changes", SpeakerChanges()},
        {"virtual_seconds", HeadlessSeconds()},
        {"screen", {{"link", HeadlessScreenLink()}, {"text", HeadlessScreenText()}}},
    };
    return report.dump(2) + "\n";
}

// Writes one output whole through WriteOutputFile; a failure is named on standard error.
bool WriteOutput(const std::string& path, const std::string& bytes) {
    std::string error;
    if (WriteOutputFile(
            path, [&](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); },
            error))
        return true;
    std::cerr << "corvanta-headless: cannot write " << path << ": " << error << "\n";
    return false;
}

// --export DIR [--with-web WEBDIR] [--with-wav] [--site-url URL]: the export program on a
// fresh machine, its current directory the staging folder (where its data files come and
// go), its command line /WEB when the browser build goes beside the pages (which then
// link to it) and /WAV for the music as a WAV file too; the browser build is copied in,
// and the folder takes DIR's place only when all is complete.
int RunExport(const std::string& dir, const std::string& web, bool withWav, const std::string& siteUrl) {
    CatchStopSignals(true);  // before the staging folder exists, so that a stop always removes it
    std::string error;
    if (!BeginExportFolder(dir, error)) {
        std::cerr << "corvanta-headless: the export folder " << dir << " " << error << "\n";
        return kExportStatus;
    }
    std::error_code code;
    const std::filesystem::path home = std::filesystem::current_path(code);
    if (code || ::chdir(ExportStagingFolder().c_str()) != 0) {
        std::cerr << "corvanta-headless: cannot enter the staging folder " << ExportStagingFolder() << "\n";
        AbandonExportFolder();
        return kExportStatus;
    }
    HeadlessOptions machine;
    machine.keepLogs = false;
    machine.commandLine = std::string(web.empty() ? "" : "/WEB") + (withWav ? (web.empty() ? "/WAV" : " /WAV") : "");
    HeadlessReset(machine);
    if (stopSignal) RequestStop();  // one that came before the power-on
    const RunEnd end = RunProgram({InitialiseExport, ExportIssue, AbandonRun});
    if (::chdir(home.c_str()) != 0) std::cerr << "corvanta-headless: cannot return to " << home.string() << "\n";
    const int status = end.status;
    if (end.how == RunEnd::Stopped) {
        // A signal, or the time limit (124).
        const int number = stopSignal;
        std::cerr << "corvanta-headless: the export was "
                  << (number ? std::string("stopped by ") + SignalName(number) : end.reason) << "; " << dir
                  << " stays as it was\n";
        AbandonExportFolder();
        return number ? kSignalStatus + number : status == 0 ? kExportStatus : status;
    }
    if (!ExportFailure().empty()) {
        std::cerr << "corvanta-headless: cannot write the export folder " << dir << ": " << ExportFailure() << "; "
                  << dir << " stays as it was\n";
        AbandonExportFolder();
        return kExportStatus;
    }
    const uint16_t runtimeError = pc::RuntimeErrorCode();
    const bool fileError = runtimeError == pc::kFileNotFound || runtimeError == pc::kPathNotFound ||
                           runtimeError == pc::kAccessDenied || runtimeError == pc::kDiskReadError ||
                           runtimeError == pc::kDiskWriteError || runtimeError == pc::kFileNotOpen;
    if (status != 0 && (fileError || !RuntimeErrorDetail().empty())) {
        // A file of its own in the staging folder (a data file) that could not be
        // written or read back: the folder cannot take the export, whatever the runtime
        // error's number.
        const std::string detail = !RuntimeErrorDetail().empty()
                                       ? RuntimeErrorDetail()
                                       : "one of its data files failed (runtime error " + std::to_string(runtimeError) +
                                             "): " + pc::FileFailureReason();
        std::cerr << "corvanta-headless: cannot write the export folder " << dir << ": " << detail << "; " << dir
                  << " stays as it was\n";
        AbandonExportFolder();
        return kExportStatus;
    }
    if (status != 0) {
        std::cerr << "corvanta-headless: the export ended with status " << status << "; " << dir
                  << " stays as it was\n";
        AbandonExportFolder();
        return status;
    }
    if (!web.empty() && !CopyIntoExportFolder(web, {"corvanta.html", "corvanta.js", "corvanta.wasm"}, error)) {
        std::cerr << "corvanta-headless: the browser build: " << error << "; " << dir << " stays as it was\n";
        AbandonExportFolder();
        return kExportStatus;
    }
    if (!CommitExportFolder(error, siteUrl)) {
        std::cerr << "corvanta-headless: the export folder " << dir << " " << error << "\n";
        return kExportStatus;
    }
    std::cout << "corvanta-headless: the issue is exported to " << dir << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is read or written: a stop signal from here on ends the run with
    // its report (PowerOn clears the stop request, so it is asked for again after it).
    CatchStopSignals(false);
    Options o;
    std::string error;
    std::string badValue;
    bool help = false;
    if (!ParseOptions(argc, argv, o, help, error, badValue)) return Usage(error);
    if (help) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (o.version) {
        std::cout << "corvanta-headless " << kCorvantaVersion << "\n";
        return 0;
    }
    if (!badValue.empty()) return Usage(badValue);
    if ((!o.withWeb.empty() || o.withWav || !o.siteUrl.empty()) && !o.exporting)
        return Usage("--with-web, --with-wav and --site-url go with --export");
    // The issue named by --issue is opened before anything runs: a damaged one is refused
    // with its one line, before a screen is drawn or a file written.
    if (!o.issue.empty()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadIssueSource(o.issue, bytes, why) || !OpenIssue(bytes.data(), bytes.size(), why)) {
            std::cerr << "corvanta-headless: " << (why.find(o.issue) == std::string::npos ? o.issue + ": " : "") << why
                      << "\n";
            return kIssueStatus;
        }
    }
    if (o.exporting) {
        if (argc !=
            (o.withWeb.empty() ? 3 : 5) + (o.issue.empty() ? 0 : 2) + (o.withWav ? 1 : 0) + (o.siteUrl.empty() ? 0 : 2))
            return Usage("--export DIR takes no other option but --with-web, --with-wav, --site-url and --issue");
        return RunExport(o.exportDir, o.withWeb, o.withWav, o.siteUrl);
    }

    std::vector<ScriptEvent> events;
    if (!o.script.empty()) {
        // Read only as far as a script may go (headless_script.h), so that an endless
        // input (/dev/zero, a pipe that never ends) is refused instead of filling memory.
        std::string text;
        if (o.script == "-") {
            if (!ReadScriptText(stdin, text) && !stopSignal) return Usage("cannot read the script from standard input");
        } else {
            std::error_code code;
            if (std::filesystem::is_directory(o.script, code)) return Usage("the script " + o.script + " is a folder");
            std::FILE* in = std::fopen(o.script.c_str(), "rbe");
            if (!in) return Usage("cannot read the script " + o.script);
            const bool read = ReadScriptText(in, text);
            std::fclose(in);
            if (!read && !stopSignal) return Usage("cannot read the script " + o.script);
        }
        // (A script cut short by a stop signal is not judged: the run stops at once.)
        if (!stopSignal && !ParseScript(text, events, error)) {
            std::cerr << "corvanta-headless: " << (o.script == "-" ? "standard input" : o.script) << ": " << error
                      << "\n";
            return kUsageStatus;
        }
    }
    CatchStopSignals(true);  // the script is read: writes that a stop interrupts go on
    // One run per folder, claimed before anything is written (the outputs too).
    {
        std::string message;
        const FolderClaim claim = ClaimRunFolder(ProgramDataFiles(), message);
        if (claim != FolderClaim::Claimed) {
            std::cerr << "corvanta-headless: " << message << "\n";
            return claim == FolderClaim::InUse ? kInUseStatus : kFolderStatus;
        }
    }
    {
        std::error_code code;
        std::filesystem::create_directories(o.capture, code);
        if (!std::filesystem::is_directory(o.capture, code)) {
            std::cerr << "corvanta-headless: cannot create the capture folder " << o.capture << "\n";
            ReleaseRunFolder();
            return kOutputStatus;
        }
    }

    HeadlessSetCaptureDir(o.capture);
    HeadlessStreamAudio(o.wav);
    o.machine.keepLogs = false;  // the logs are the in-process tests'; a long run would grow
    HeadlessReset(o.machine);
    HeadlessMirrorConsole(true);
    HeadlessSetScript(std::move(events));
    if (stopSignal) RequestStop();

    const RunEnd end = RunProgram();
    ReleaseRunFolder();
    int status = end.status;
    if (end.how == RunEnd::Stopped) {
        std::string reason = end.reason;
        if (int number = stopSignal) {
            status = kSignalStatus + number;
            reason = std::string("stopped by ") + SignalName(number);
        }
        std::cerr << "corvanta-headless: " << reason << " after " << end.seconds << " virtual seconds\n";
    }
    // A failed output overrides the run's own status: a script that finds 0 may rely on
    // every file it asked for.
    const int runStatus = status;
    for (const auto& failure : HeadlessShotErrors()) {
        std::cerr << "corvanta-headless: cannot write " << failure << "\n";
        status = kOutputStatus;
    }
    if (!o.wav.empty()) {
        std::string why;
        if (!HeadlessFinishAudio(why)) {
            std::cerr << "corvanta-headless: cannot write " << o.wav << ": " << why << "\n";
            status = kOutputStatus;
        }
    }
    if (!o.report.empty() && !WriteOutput(o.report, ReportText(status))) status = kOutputStatus;
    if (status != runStatus) std::cerr << "corvanta-headless: the run itself ended with status " << runStatus << "\n";
    return status;
}
