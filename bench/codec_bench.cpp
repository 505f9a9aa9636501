// Decoding speed of ImplodeDecode over every entry of a method-6 ZIP archive.
// Usage: codec_bench ARCHIVE.zip [RUNS]
// Prints the unpacked bytes and the best time of RUNS passes, with and without the
// CRC-32 check that unzip and 7-Zip make, and checks every entry's CRC once.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resources/implode_stream.h"

namespace {

// Reads little-endian with no bounds check, so callers must know that at + 1 lies inside b; the
// bytes 50 4B give 0x4B50.
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

struct Entry {
    std::string name;
    // Both decode loops pass data() + 2 and size() - 2, so the flags word sits directly before the
    // stream they hand over.
    std::vector<uint8_t> block;  // flags word, then the stream
    uint32_t unpacked = 0;
    uint32_t crc = 0;
};

bool ReadArchive(const char* path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty vector and ends here too; the test also keeps
    // the subtraction below from wrapping.
    if (zip.size() < 22) return false;
    const size_t end = zip.size() - 22;  // kebpack writes no archive comment
    if (Get32(zip, end) != 0x06054B50) return false;
    const uint32_t count = Get16(zip, end + 10);
    size_t at = Get32(zip, end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        // The 46 fixed bytes of a central directory record must fit before its signature and
        // fields are read.
        if (at + 46 > zip.size() || Get32(zip, at) != 0x02014B50) return false;
        Entry e;
        const uint32_t bits = Get16(zip, at + 8), method = Get16(zip, at + 10);
        e.crc = Get32(zip, at + 16);
        const uint32_t packed = Get32(zip, at + 20);
        e.unpacked = Get32(zip, at + 24);
        const uint32_t nameLength = Get16(zip, at + 28), extra = Get16(zip, at + 30), comment = Get16(zip, at + 32);
        const uint32_t local = Get32(zip, at + 42);
        e.name.assign(zip.begin() + static_cast<long>(at + 46), zip.begin() + static_cast<long>(at + 46 + nameLength));
        // Stepping on before the method test lets the continue below land on the next record: an
        // 8-byte name with no extra field or comment moves at by 54.
        at += 46 + nameLength + extra + comment;
        if (method != 6) continue;
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the central one, so the data offset is worked out from the local pair.
        const size_t data = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
        if (data + packed > zip.size()) return false;
        // Only bits 1 and 2 of the ZIP flags are kept: 0x0806 becomes the bytes 06 00.
        e.block = {static_cast<uint8_t>(bits & 6), 0};
        e.block.insert(e.block.end(), zip.begin() + static_cast<long>(data),
                       zip.begin() + static_cast<long>(data + packed));
        entries.push_back(std::move(e));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: codec_bench ARCHIVE.zip [RUNS]\n", stderr);
        return 2;
    }
    // Text that is not a number gives 0, which is raised to 1, so at least one pass replaces the
    // 1e30 starting times.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<Entry> entries;
    if (!ReadArchive(argv[1], entries)) {
        std::fprintf(stderr, "codec_bench: %s is not an archive kebpack wrote\n", argv[1]);
        return 1;
    }
    uint64_t total = 0;
    size_t largest = 0;
    for (const Entry& e : entries) {
        total += e.unpacked;
        largest = std::max<size_t>(largest, e.unpacked);
    }
    // One buffer serves every entry in turn; the extra byte keeps it non-empty when nothing
    // unpacks to any bytes.
    std::vector<uint8_t> out(largest + 1);
    int bad = 0;
    for (const Entry& e : entries) {
        uint32_t written = 0;
        const ImplodeStatus s = ImplodeDecodeStream(e.block.data() + 2, out.data(),
                                                    static_cast<uint32_t>(e.block.size() - 2), e.unpacked, &written);
        // The length is compared first, so the CRC runs only over a count known to fit in out.
        if (s != ImplodeStatus::Ok || written != e.unpacked ||
            crc32(crc32(0, nullptr, 0), out.data(), written) != e.crc) {
            std::fprintf(stderr, "codec_bench: %s does not decode to its CRC\n", e.name.c_str());
            ++bad;
        }
    }
    double best[2] = {1e30, 1e30};
    for (int r = 0; r < runs; ++r) {
        // Both variants run within each round, so a slow spell on the machine is less likely to
        // fall on just one of them.
        for (int withCrc = 0; withCrc < 2; ++withCrc) {
            const auto start = std::chrono::steady_clock::now();
            uLong crc = 0;
            for (const Entry& e : entries) {
                uint32_t written = 0;
                ImplodeDecodeStream(e.block.data() + 2, out.data(), static_cast<uint32_t>(e.block.size() - 2),
                                    e.unpacked, &written);
                if (withCrc) crc ^= crc32(crc32(0, nullptr, 0), out.data(), written);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Using crc here keeps the checksum work from being optimised away; the 1e-12 is too
            // small to show in six decimals.
            best[withCrc] = std::min(best[withCrc], seconds + (crc == 1 ? 1e-12 : 0));
        }
    }
    for (const Entry& e : entries) std::printf("entry %s %u %zu\n", e.name.c_str(), e.unpacked, e.block.size() - 2);
    std::printf("entries %zu\nunpacked_bytes %llu\nseconds %.6f\nseconds_with_crc %.6f\n", entries.size(),
                static_cast<unsigned long long>(total), best[0], best[1]);
    // A bad entry does not stop the timing; it shows only in the message above and in this exit
    // status.
    return bad ? 1 : 0;
}
