// ZIP archives: entries compressed with method 6 (implode), for checking the encoder
// against other ZIP readers, or stored (method 0), as an issue file holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZipMember {
    std::string name;  // stored name, '/' between folders
    std::vector<uint8_t> data;
};

// Packs every member with ImplodeEncode(flags) and returns the whole archive: local
// headers with the data, the central directory and its end record. General-purpose
// flag bits 1 and 2 carry the format in both headers; version needed is 1.0. Returns
// false with `error` set when the members do not fit the format (more than 65,535
// entries, a size or offset of 4 GB or more, an empty or over-long name, two members
// of one name).
bool WriteZipArchive(const std::vector<ZipMember>& members, uint16_t flags, std::vector<uint8_t>& archive,
                     std::string& error);
// The same archive with every member stored as it is (method 0), in the order given.
bool WriteStoredZipArchive(const std::vector<ZipMember>& members, std::vector<uint8_t>& archive, std::string& error);
