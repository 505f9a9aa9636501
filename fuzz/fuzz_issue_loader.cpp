// The issue loader on damaged and hostile issue files: the input is a whole issue file.
// Each must be refused with its one line or opened whole; an opened one must then hold
// together as the magazine reads it (its records checked), and the carried issue must
// open again after it. Never a crash, an overrun or a hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Half the inputs have their entries' CRCs made right again, so that a mutation of the
// manifest or of a block reaches the checks behind the CRC's.
void MendCrcs(std::vector<uint8_t>& f) {
    if (f.size() < 22) return;
    const size_t end = f.size() - 22;
    if (Get32(f, end) != 0x06054B50) return;
    size_t at = Get32(f, end + 16);
    for (uint32_t n = Get16(f, end + 10); n > 0 && at + 46 <= end; --n) {
        if (Get32(f, at) != 0x02014B50) return;
        const uint32_t size = Get32(f, at + 24), local = Get32(f, at + 42);
        if (static_cast<uint64_t>(local) + 30 > f.size()) return;
        const uint64_t data = uint64_t{local} + 30 + Get16(f, local + 26) + Get16(f, local + 28);
        if (data + size > f.size()) return;
        const uint32_t crc = Crc32(&f[data], size);
        Put32(f, at + 16, crc);
        Put32(f, local + 14, crc);
        at += 46 + Get16(f, at + 28) + Get16(f, at + 30) + Get16(f, at + 32);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    if (size % 2 == 0) MendCrcs(input);
    std::string why;
    if (OpenIssueFile(input.data(), input.size(), why)) {
        if (!why.empty()) __builtin_trap();  // an opened issue says nothing
        CheckIssueRecords(why);
        OpenCarriedIssue();
    } else if (why.empty() || why.find('\n') != std::string::npos) {
        __builtin_trap();  // a refusal is one line
    }
    return 0;
}
