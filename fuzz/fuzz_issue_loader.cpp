// The issue loader on damaged and hostile issue files: the input is a whole issue file.
// Each must be refused with its one line or opened whole; an opened one must then hold
// together as the magazine reads it (its records checked), and the carried issue must
// open again after it. Never a crash, an overrun or a hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/issue_files.h"
#include "resources/issue_file.h"
#include "resources/resources.h"

extern const uint8_t CarriedIssueFile[];
extern const size_t CarriedIssueFileBytes;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // FUZZ_WRITE_SEEDS=DIR: the carried issue file as the one seed.
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) {
        const std::string path = std::string(dir) + "/carried.corvanta";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(CarriedIssueFile, 1, CarriedIssueFileBytes, f) != CarriedIssueFileBytes) __builtin_trap();
        std::fclose(f);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    if (OpenIssueFile(data, size, why)) {
        if (!why.empty()) __builtin_trap();  // an opened issue says nothing
        CheckIssueRecords(why);
        OpenCarriedIssue();
    } else if (why.empty() || why.find('\n') != std::string::npos) {
        __builtin_trap();  // a refusal is one line
    }
    return 0;
}
