// kebpack's ZIP archives: every entry imploded, or every entry stored, written by the
// programs' one ZIP writer (platform/zip_archive.h).
#include "zip_writer.h"

#include <string_view>

#include "implode_encode.h"
#include "platform/zip_archive.h"

namespace {

// All entries carry one fixed time stamp, so that an archive depends only on its
// contents: 1 June 1993, 12:00; made on MS-DOS, version 1.0.
constexpr ZipStamp kStamp{12 << 11, (1993 - 1980) << 9 | 6 << 5 | 1, 10, 0};

std::string_view Bytes(const std::vector<uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

bool WriteArchive(const std::vector<ZipMember>& members, bool store, uint16_t flags, std::vector<uint8_t>& archive,
                  std::string& error) {
    if (members.size() > 0xFFFF) {
        error = "more than 65,535 files";
        return false;
    }
    const uint16_t bits = store ? 0 : flags & 0x0006;
    ZipWriter zip{kStamp, {}, {}, {}};
    for (const ZipMember& m : members) {
        const std::string_view data = Bytes(m.data);
        if (store) {
            if (!AddPackedZipEntry(zip, m.name, data, kZipStored, 0, data, error)) return false;
            continue;
        }
        // The encoder's block starts with its two header bytes, which the entry leaves out.
        const std::vector<uint8_t> block = ImplodeEncode(m.data.data(), m.data.size(), bits);
        if (!AddPackedZipEntry(zip, m.name, data, kZipImploded, bits, Bytes(block).substr(2), error)) return false;
    }
    std::string bytes;
    if (!FinishZip(zip, bytes, error)) return false;
    archive.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

bool WriteZipArchive(const std::vector<ZipMember>& members, uint16_t flags, std::vector<uint8_t>& archive,
                     std::string& error) {
    return WriteArchive(members, false, flags, archive, error);
}

bool WriteStoredZipArchive(const std::vector<ZipMember>& members, std::vector<uint8_t>& archive, std::string& error) {
    return WriteArchive(members, true, 0, archive, error);
}
