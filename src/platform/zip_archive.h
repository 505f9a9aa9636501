// ZIP archives in the classic layout, written in memory: a local header before every
// entry's data, then the central directory and its end record; no data descriptors, no
// extra fields, no ZIP64. One writer for every ZIP the programs make: the export's book
// (issue.epub) and its whole edition (issue.zip), and kebpack's issue file and its
// `kebpack zip`. An archive depends only on its entries and its stamp, so that the same
// entries give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// What every entry of one archive says of when and where it was made.
struct ZipStamp {
    uint16_t dosTime = 0;             // hours << 11 | minutes << 5 | seconds / 2
    uint16_t dosDate = 1 << 5 | 1;    // (year - 1980) << 9 | month << 5 | day: 1980-01-01
    uint16_t madeBy = 20;             // the host (the high byte: 0 MS-DOS, 3 Unix) and version 2.0
    uint32_t externalAttributes = 0;  // on Unix, the file's mode << 16
};

// The compression methods the writer knows by number.
constexpr uint16_t kZipStored = 0;
constexpr uint16_t kZipImploded = 6;
constexpr uint16_t kZipDeflated = 8;

struct ZipWriter {
    ZipStamp stamp;
    std::string entries;    // the local headers and the data so far
    std::string directory;  // the central directory so far
    std::set<std::string, std::less<>> names;
};

// Adds `data` as the entry `name` ('/' between folders): with `deflate`, compressed by
// zlib's deflate at its best where that makes it smaller, else stored as it is. False
// with `error` when the archive cannot hold it: an empty name or one over 65,535 bytes,
// a name given before, a 65,536th entry, 4 GB or more of data, or an archive that would
// reach 4 GB.
bool AddZipEntry(ZipWriter& zip, std::string_view name, std::string_view data, bool deflate, std::string& error);
// The same for an entry already packed by `method` with its general-purpose bits
// `flags` (kebpack's implode): `packed` is what the archive holds, `data` what it unpacks
// to (for the CRC and the size).
bool AddPackedZipEntry(ZipWriter& zip, std::string_view name, std::string_view data, uint16_t method, uint16_t flags,
                       std::string_view packed, std::string& error);
// The whole archive: the entries, the directory and its end record. False with `error`
// when it would reach 4 GB.
bool FinishZip(const ZipWriter& zip, std::string& archive, std::string& error);
