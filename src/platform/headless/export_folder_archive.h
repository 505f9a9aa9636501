// The export folder's files about the others, made once the pages, the pictures and the
// music are in: the music as FLAC, the SHA-256 of every file (SHA256SUMS), the whole
// edition in one ZIP file (issue.zip) and the pages' addresses for search engines
// (sitemap.xml). Every one depends only on the bytes it is given, so that two exports
// of the same issue are the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 16-bit mono samples at `rate` as a FLAC file (libFLAC, its best compression, the
// samples' MD5 in the stream's header). False with `error`.
bool EncodeFlac(const std::vector<int16_t>& samples, uint32_t rate, std::string& flac, std::string& error);
// The same samples as a 16-bit mono PCM WAV file.
std::string EncodeWav(const std::vector<int16_t>& samples, uint32_t rate);

// The SHA-256 of `bytes` as 64 lower-case hex digits (Nettle).
std::string Sha256Hex(std::string_view bytes);
// The SHA-256 of the regular file at `path` (not followed if it is a link), read in
// blocks; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex);
// One line of a SHA256SUMS file, as sha256sum writes and checks it: "DIGEST  NAME\n".
std::string Sha256SumLine(std::string_view bytes, std::string_view name);

struct ArchiveMember {
    std::string name;  // a relative name, "reviews/Vault_Ru.html"
    std::string bytes;
};
// A ZIP file of `members` in their order, each compressed with zlib's deflate where that
// makes it smaller and stored otherwise, every time stamp 1980-01-01 00:00 and every file
// readable by all (mode 644), so that the same members give the same bytes. False with
// `error` when the members do not fit a ZIP file (zip_archive.h).
bool ZipArchive(const std::vector<ArchiveMember>& members, std::string& zip, std::string& error);

// A sitemap (sitemaps.org 0.9) of the pages `names` under `siteUrl` (an http or https
// address; a "/" is put after it when it has none).
std::string SitemapXml(std::string_view siteUrl, const std::vector<std::string>& names);
// Whether `url` can head the sitemap's addresses: http:// or https://, a host, and
// nothing that would need escaping in an address or in XML (spaces, quotes, <, >, &,
// control characters, a fragment or a query).
bool SiteUrlUsable(std::string_view url);
