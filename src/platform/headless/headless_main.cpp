// corvanta-headless: the magazine on a virtual clock.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/core/machine.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/program.h"

namespace {

constexpr int kUsageStatus = 64;  // a bad option or script: the run never started

struct Options {
    std::string script, capture = ".", report, wav;
    HeadlessOptions machine;
};

int Usage(const std::string& why) {
    std::cerr << "corvanta-headless: " << why << "\n"
              << "usage: corvanta-headless [--script FILE|-] [--capture DIR] [--report FILE] [--wav FILE]\n"
                 "                         [--no-sound-card] [--no-mouse] [--heap BYTES] [--max-time SECONDS]\n";
    return kUsageStatus;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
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
        if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--capture") {
            if (!value(o.capture)) return false;
        } else if (a == "--report") {
            if (!value(o.report)) return false;
        } else if (a == "--wav") {
            if (!value(o.wav)) return false;
        } else if (a == "--no-sound-card") {
            o.machine.soundCard = false;
        } else if (a == "--no-mouse") {
            o.machine.mouse = false;
        } else if (a == "--heap") {
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (!end || *end || n == 0 || n > 0xFFFFFFFFull) {
                error = "--heap takes a number of bytes";
                return false;
            }
            o.machine.heapBytes = static_cast<uint32_t>(n);
        } else if (a == "--max-time") {
            if (!value(v)) return false;
            char* end = nullptr;
            double s = std::strtod(v.c_str(), &end);
            if (!end || *end || !(s > 0) || !(s <= 1e9)) {
                error = "--max-time takes a number of seconds up to 1000000000";
                return false;
            }
            o.machine.maxSeconds = s;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

bool WriteReport(const std::string& path, int status) {
    nlohmann::json keys = nlohmann::json::array();
    for (auto k : KeysInRing()) keys.push_back({k.character, k.scan});
    nlohmann::json report = {
        {"exit_status", status},
        {"runtime_error", RuntimeErrorCode() ? nlohmann::json(RuntimeErrorCode()) : nlohmann::json(nullptr)},
        {"text_screen", TextScreenLines()},
        {"bios_keyboard", {{"head", PeekWord(0x40, 0x1A)}, {"tail", PeekWord(0x40, 0x1C)}, {"keys", keys}}},
        {"frames", machine.frames},
        {"audio_samples", machine.blaster.samples},
        {"virtual_seconds", TicksToSeconds(machine.now)},
    };
    std::ofstream out(path);
    out << report.dump(2) << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) return Usage(error);

    std::vector<ScriptEvent> events;
    if (!o.script.empty()) {
        std::stringstream text;
        if (o.script == "-") {
            text << std::cin.rdbuf();
        } else {
            std::ifstream in(o.script);
            if (!in) return Usage("cannot read the script " + o.script);
            text << in.rdbuf();
        }
        if (!ParseScript(text.str(), events, error)) {
            std::cerr << "corvanta-headless: " << (o.script == "-" ? "standard input" : o.script) << ": " << error << "\n";
            return kUsageStatus;
        }
    }

    HeadlessSetCaptureDir(o.capture);
    HeadlessStreamAudio(o.wav);
    HeadlessReset(o.machine);
    HeadlessMirrorConsole(true);
    HeadlessSetScript(std::move(events));

    int status = 0;
    try {
        InitialiseProgram();
        Main();
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const HostStop& s) {
        std::cerr << "corvanta-headless: " << s.reason << " after " << TicksToSeconds(machine.now) << " virtual seconds\n";
        status = s.status;
        EnableInterrupts();
        machine.maxTicks = kNever;
        hostStopRequested = false;
        try {
            AbandonRun();
        } catch (...) {
        }
    }
    std::fflush(stdout);
    for (const auto& path : HeadlessShotErrors()) {
        std::cerr << "corvanta-headless: cannot write " << path << "\n";
        if (status == 0) status = 1;
    }
    if (!o.wav.empty() && !HeadlessFinishAudio()) {
        std::cerr << "corvanta-headless: cannot write " << o.wav << "\n";
        if (status == 0) status = 1;
    }
    if (!o.report.empty() && !WriteReport(o.report, status)) {
        std::cerr << "corvanta-headless: cannot write " << o.report << "\n";
        if (status == 0) status = 1;
    }
    return status;
}
