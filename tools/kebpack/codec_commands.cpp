// kebpack implode, explode and zip.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "implode_encode.h"
#include "kebpack.h"
#include "output_files.h"
#include "resources/implode_stream.h"
#include "zip_writer.h"

namespace {

// Carries out three commands that work on single files instead of an issue. Implode and zip read
// their inputs whole, build the result in memory and write it at the end; explode writes while it
// decodes. The helpers return false with a message in an error string, which the commands hand to
// this function to print after the command's name and turn into exit status 1. Each command runs
// inside a try block, so standard exceptions end the same way.
int Fail(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "kebpack %s: %s\n", command.c_str(), message.c_str());
    return 1;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code code;
    // Tested first because some systems let fopen open a folder and fail only on reading. With the
    // error_code form a missing path does not throw; it gives false and is left to fopen to
    // refuse.
    if (std::filesystem::is_directory(path, code)) {
        error = path + ": is a folder";
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    // In one go: the size first, then one read; what follows (all of a pipe) in blocks.
    bytes.clear();
    // Stays -1 for input that cannot seek, such as a pipe; the block loop then reads everything.
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        size = std::ftell(in);
        if (std::fseek(in, 0, SEEK_SET) != 0) size = -1;
    }
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        // Cuts the buffer to what was really read, in case the file shrank after it was measured.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    }
    std::vector<uint8_t> more(65536);
    // Runs for ordinary files too and picks up bytes added since the size was taken.
    for (size_t n; (n = std::fread(more.data(), 1, more.size(), in)) > 0;)
        bytes.insert(bytes.end(), more.begin(), more.begin() + static_cast<long>(n));
    // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
    // before fclose.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    if (WriteWholeFile(path, bytes.data(), bytes.size(), error)) return true;
    error = path + ": " + error;
    return false;
}

// The sink for ImplodeDecodeToSink, with the open FILE as context. A short write returns false,
// which KebpackExplode meets as OutputOverrun with ferror set.
bool WriteToFile(void* context, const uint8_t* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

struct FormatOptions {
    uint16_t flags = 0;
    std::vector<std::string> operands;
};

// Options count only before the first operand. "--8k a b" gives flags 0002h and operands a and b,
// but "a --8k" leaves the flags at 0 and makes "--8k" the second operand. A lone "-" is an
// operand, and the "--" that ends the options is not kept.
bool ParseOptions(const KebpackArgs& args, FormatOptions& options, std::string& error) {
    bool optionsDone = false;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--8k") {
            options.flags |= 0x0002;
        } else if (!optionsDone && a == "--literals") {
            options.flags |= 0x0004;
        } else if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            optionsDone = true;
            options.operands.push_back(a);
        }
    }
    return true;
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int KebpackImplode(const KebpackArgs& args) {
    const std::string command = "implode";
    try {
        FormatOptions options;
        std::string error;
        if (!ParseOptions(args, options, error)) return Fail(command, error);
        if (options.operands.size() != 2) return Fail(command, "usage: kebpack implode [--8k] [--literals] IN OUT");
        std::vector<uint8_t> input;
        if (!ReadWholeFile(options.operands[0], input, error)) return Fail(command, error);
        if (input.empty()) {
            return Fail(command, options.operands[0] + ": empty; a block holds at least one byte");
        }
        const std::vector<uint8_t> block = ImplodeEncode(input.data(), input.size(), options.flags);
        // The 2 is the flags word, which does not count as stream. Going over a limit only prints
        // a note here, while PackBlock refuses an oversized stream; an input of 65,536 bytes draws
        // no note, one of 65,537 does.
        if (block.size() - 2 > std::numeric_limits<uint16_t>::max() || input.size() > 65536) {
            std::fprintf(stderr,
                         "kebpack implode: note: %s packs to %zu stream bytes from %zu; the magazine's blocks "
                         "hold at most 65,535 and 65,536\n",
                         options.operands[0].c_str(), block.size() - 2, input.size());
        }
        if (!WriteOutput(options.operands[1], block, error)) return Fail(command, error);
        return 0;
    } catch (const std::bad_alloc&) {
        // This handler must stay ahead of the general one: bad_alloc is a std::exception too, and
        // the first match wins.
        return Fail(command, "out of memory");
    } catch (const std::exception& e) {
        return Fail(command, e.what());
    }
}

int KebpackExplode(const KebpackArgs& args) {
    const std::string command = "explode";
    try {
        if (args.size() != 2) return Fail(command, "usage: kebpack explode IN OUT");
        std::vector<uint8_t> block;
        std::string error;
        if (!ReadWholeFile(args[0], block, error)) return Fail(command, error);
        if (block.size() < 3) {
            return Fail(command, args[0] + ": too short; a block is a 2-byte flags word and at least one stream byte");
        }
        // Allows 16,777,215 stream bytes, so the cast below loses nothing; the output bound is
        // then 2,550,137,704, which still fits in 32 bits.
        if (block.size() - 2 > std::numeric_limits<uint32_t>::max() / 256) {
            return Fail(command, args[0] + ": too long");
        }
        // Also the base of the bound below: 8 bits at 19 bytes each make 152 output bytes per
        // stream byte, so 1,000 stream bytes may unpack to 153,024 with the 1,024 added.
        const uint32_t packed = static_cast<uint32_t>(block.size() - 2);
        // The unpacked size is not stored: the bytes go to the file as the stream unpacks,
        // up to what the stream can hold. One stream bit yields at most 19 bytes (a
        // 321-byte match in 17 bits).
        const uint64_t most =
            std::min<uint64_t>(152 * static_cast<uint64_t>(packed) + 1024, std::numeric_limits<uint32_t>::max());
        const std::string& in = args[0];
        auto unpack = [&](std::FILE* out, std::string& why) {
            const ImplodeStatus status = ImplodeDecodeToSink(block.data() + 2, packed, WriteToFile, out, most);
            if (status == ImplodeStatus::Ok) return true;
            // Two cases share this status: the bound was passed, or WriteToFile refused the bytes.
            // ferror on the output separates them.
            if (status == ImplodeStatus::OutputOverrun) {
                if (std::ferror(out)) return true;  // the write failed: WriteFileWith names it
                why = in + ": corrupt: the stream unpacks to more than " + std::to_string(most) + " bytes, more than " +
                      std::to_string(packed) + " packed bytes can hold";
            } else if (status == ImplodeStatus::BadTree) {
                why = in + ": corrupt: a tree description does not make a code for its symbols";
            } else {
                why = in + ": corrupt: the stream reaches a code that no tree assigns";
            }
            return false;
        };
        if (!WriteFileWith(args[1], unpack, error)) {
            // A starts-with test: messages set by unpack already begin with the input's path and
            // stay as they are, others get the output's path in front.
            if (error.rfind(in, 0) != 0) error = args[1] + ": " + error;
            return Fail(command, error);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(command, "out of memory");
    } catch (const std::exception& e) {
        return Fail(command, e.what());
    }
}

int KebpackZip(const KebpackArgs& args) {
    const std::string command = "zip";
    try {
        FormatOptions options;
        std::string error;
        if (!ParseOptions(args, options, error)) return Fail(command, error);
        if (options.operands.size() < 2) return Fail(command, "usage: kebpack zip [--8k] [--literals] OUT.zip FILE...");
        std::vector<ZipMember> members;
        // Operand 0 is the archive, so the members start at 1 and keep the order of the command
        // line.
        for (size_t i = 1; i < options.operands.size(); ++i) {
            ZipMember m;
            m.name = BaseName(options.operands[i]);
            if (!ReadWholeFile(options.operands[i], m.data, error)) return Fail(command, error);
            members.push_back(std::move(m));
        }
        // The output is not touched until all inputs are read and the archive is complete, so an
        // unreadable input leaves an existing file alone.
        std::vector<uint8_t> archive;
        if (!WriteZipArchive(members, options.flags, archive, error)) return Fail(command, error);
        if (!WriteOutput(options.operands[0], archive, error)) return Fail(command, error);
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(command, "out of memory");
    } catch (const std::exception& e) {
        return Fail(command, e.what());
    }
}
