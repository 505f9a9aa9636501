// The ZIP writer (zip_archive.h): zlib's CRC-32 and deflate.
#include "platform/zip_archive.h"

#include <zlib.h>

namespace {

// A size or an offset of 0xFFFFFFFF or more would need ZIP64 (that value marks a ZIP64 field).
constexpr uint64_t kFourGigabytes = 0xFFFFFFFF;
constexpr size_t kMostEntries = 0xFFFF;

// A field of `bytes` bytes, the lowest first, as every number of a ZIP file is.
void PutField(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint32_t v) { PutField(out, v, 2); }
void Put32(std::string& out, uint32_t v) { PutField(out, v, 4); }

// Raw deflate at the best compression, or false when it does not make `data` smaller.
bool Deflated(std::string_view data, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done && out.size() < data.size();
}

// Whether the archive can take an entry `name` of `data`: false with `error` otherwise.
bool Fits(const ZipWriter& zip, std::string_view name, std::string_view data, std::string& error) {
    if (name.empty() || name.size() > 0xFFFF) {
        error = "a file name must have 1 to 65,535 bytes";
    } else if (zip.names.count(name)) {
        error = "two files would be stored as \"" + std::string(name) + "\"";
    } else if (zip.names.size() >= kMostEntries) {
        error = "more than 65,535 files";
    } else if (data.size() >= kFourGigabytes) {
        error = std::string(name) + ": 4 GB or more";
    } else {
        return true;
    }
    return false;
}

uint32_t Crc(std::string_view data) {
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

bool AddPackedZipEntry(ZipWriter& zip, std::string_view name, std::string_view data, uint16_t method, uint16_t flags,
                       std::string_view packed, std::string& error) {
    if (!Fits(zip, name, data, error)) return false;
    if (packed.size() >= kFourGigabytes || zip.entries.size() + 30 + name.size() + packed.size() >= kFourGigabytes) {
        error = std::string(name) + ": the archive would reach 4 GB";
        return false;
    }
    const uint32_t crc = Crc(data);
    const auto offset = static_cast<uint32_t>(zip.entries.size());
    // The fields both headers carry, from the version needed to the extra field's length.
    const auto common = [&](std::string& out) {
        Put16(out, method == kZipDeflated ? 20 : 10);  // version needed: 2.0 for deflate, else 1.0
        Put16(out, flags);
        Put16(out, method);
        Put16(out, zip.stamp.dosTime);
        Put16(out, zip.stamp.dosDate);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(packed.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);  // no extra field
    };
    Put32(zip.entries, 0x04034B50);
    common(zip.entries);
    zip.entries += name;
    zip.entries += packed;
    Put32(zip.directory, 0x02014B50);
    Put16(zip.directory, zip.stamp.madeBy);
    common(zip.directory);
    Put16(zip.directory, 0);  // comment
    Put16(zip.directory, 0);  // disk
    Put16(zip.directory, 0);  // internal attributes
    Put32(zip.directory, zip.stamp.externalAttributes);
    Put32(zip.directory, offset);
    zip.directory += name;
    zip.names.emplace(name);
    return true;
}

bool AddZipEntry(ZipWriter& zip, std::string_view name, std::string_view data, bool deflate, std::string& error) {
    if (!Fits(zip, name, data, error)) return false;
    std::string packed;
    if (deflate && Deflated(data, packed)) return AddPackedZipEntry(zip, name, data, kZipDeflated, 0, packed, error);
    return AddPackedZipEntry(zip, name, data, kZipStored, 0, data, error);
}

bool FinishZip(const ZipWriter& zip, std::string& archive, std::string& error) {
    if (zip.entries.size() + zip.directory.size() + 22 >= kFourGigabytes) {
        error = "the archive would reach 4 GB";
        return false;
    }
    archive.clear();
    archive.reserve(zip.entries.size() + zip.directory.size() + 22);
    archive += zip.entries;
    archive += zip.directory;
    const auto count = static_cast<uint32_t>(zip.names.size());
    Put32(archive, 0x06054B50);
    Put16(archive, 0);  // this disk
    Put16(archive, 0);  // the directory's disk
    Put16(archive, count);
    Put16(archive, count);
    Put32(archive, static_cast<uint32_t>(zip.directory.size()));
    Put32(archive, static_cast<uint32_t>(zip.entries.size()));
    Put16(archive, 0);  // no comment
    return true;
}
