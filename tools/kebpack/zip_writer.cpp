// The ZIP writer: the classic layout without extensions, every entry imploded.
#include "zip_writer.h"

#include <zlib.h>

#include <limits>
#include <set>

#include "implode_encode.h"

namespace {

constexpr uint16_t kVersion = 10;  // 1.0: enough for method 6
constexpr uint16_t kMethodImplode = 6;
constexpr uint16_t kMethodStored = 0;
// All entries carry one fixed time stamp, so that an archive depends only on its
// contents: 1 June 1993, 12:00.
constexpr uint16_t kDosTime = 12 << 11;
constexpr uint16_t kDosDate = (1993 - 1980) << 9 | 6 << 5 | 1;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Written {
    uint32_t crc;
    uint32_t packed;
    uint32_t unpacked;
    uint32_t offset;
};

// The fields that the local header and the central directory share, from the version
// needed to the extra field's length.
void PutCommon(std::vector<uint8_t>& out, uint16_t bits, uint16_t method, const Written& w, const std::string& name) {
    Put16(out, kVersion);
    Put16(out, bits);
    Put16(out, method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, w.crc);
    Put32(out, w.packed);
    Put32(out, w.unpacked);
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);
}

bool WriteArchive(const std::vector<ZipMember>& members, bool store, uint16_t flags, std::vector<uint8_t>& archive,
                  std::string& error) {
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    if (members.size() > 0xFFFF) {
        error = "more than 65,535 files";
        return false;
    }
    std::set<std::string> names;
    for (const ZipMember& m : members) {
        if (m.name.empty() || m.name.size() > 0xFFFF) {
            error = "a file name must have 1 to 65,535 bytes";
            return false;
        }
        if (!names.insert(m.name).second) {
            error = "two files would be stored as \"" + m.name + "\"";
            return false;
        }
        if (m.data.size() >= kLimit) {
            error = m.name + ": 4 GB or more";
            return false;
        }
    }
    const uint16_t bits = store ? 0 : flags & 0x0006;
    const uint16_t method = store ? kMethodStored : kMethodImplode;
    archive.clear();
    std::vector<Written> written;
    for (const ZipMember& m : members) {
        std::vector<uint8_t> block{0, 0};
        if (store) {
            block.insert(block.end(), m.data.begin(), m.data.end());
        } else {
            block = ImplodeEncode(m.data.data(), m.data.size(), bits);
        }
        Written w;
        w.crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), m.data.data(), static_cast<uInt>(m.data.size())));
        w.unpacked = static_cast<uint32_t>(m.data.size());
        if (block.size() - 2 >= kLimit || archive.size() >= kLimit) {
            error = m.name + ": the archive would reach 4 GB";
            return false;
        }
        w.packed = static_cast<uint32_t>(block.size() - 2);
        w.offset = static_cast<uint32_t>(archive.size());
        Put32(archive, 0x04034B50);
        PutCommon(archive, bits, method, w, m.name);
        archive.insert(archive.end(), m.name.begin(), m.name.end());
        archive.insert(archive.end(), block.begin() + 2, block.end());
        written.push_back(w);
    }
    if (archive.size() >= kLimit) {
        error = "the archive would reach 4 GB";
        return false;
    }
    const uint32_t directory = static_cast<uint32_t>(archive.size());
    for (size_t i = 0; i < members.size(); ++i) {
        Put32(archive, 0x02014B50);
        Put16(archive, kVersion);  // made by: MS-DOS, 1.0
        PutCommon(archive, bits, method, written[i], members[i].name);
        Put16(archive, 0);  // comment
        Put16(archive, 0);  // disk
        Put16(archive, 0);  // internal attributes
        Put32(archive, 0);  // external attributes
        Put32(archive, written[i].offset);
        archive.insert(archive.end(), members[i].name.begin(), members[i].name.end());
    }
    if (archive.size() >= kLimit) {
        error = "the archive would reach 4 GB";
        return false;
    }
    const uint32_t directorySize = static_cast<uint32_t>(archive.size()) - directory;
    Put32(archive, 0x06054B50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put32(archive, directorySize);
    Put32(archive, directory);
    Put16(archive, 0);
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
