// The EPUB 3 book: the pages as XHTML, the book's own style sheet and the pictures under
// OEBPS/, the package document and the navigation document (each from its template), in
// a ZIP whose entries are compressed with zlib's deflate where that makes them smaller
// (the mimetype entry, which must come first, is stored, as an EPUB's must be).
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "export/export.h"
#include "platform/pc.h"
#include "platform/zip_archive.h"
#include "resources/resources.h"
#include "shell/shell.h"

#include "export_templates.h"  // made at build time

namespace {

// One fixed time stamp for every entry, the issue's date at 12:00, so that the book
// depends only on its contents; made on MS-DOS, version 2.0.
ZipStamp BookStamp() {
    const std::string_view d = issueWords.published;  // YYYY-MM-DD, as the builder checked it
    const auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n && i < d.size(); ++i) v = v * 10 + (d[i] - '0');
        return v;
    };
    const int year = std::max(1980, number(0, 4));
    return {12 << 11, static_cast<uint16_t>((year - 1980) << 9 | number(5, 2) << 5 | number(8, 2)), 20, 0};
}

void AddEntry(ZipWriter& zip, std::string_view name, std::string_view data, bool compress = true) {
    std::string error;
    if (!AddZipEntry(zip, name, data, compress, error)) ExportFault("issue.epub: " + error);
}

// The table of contents from entry `at` on, while the entries are at `level` or deeper.
std::string ContentsList(const std::vector<ContentsEntry>& contents, size_t& at, int level) {
    std::string out = "<ol>\n";
    // `at` is shared with the nested calls, so each one resumes where the deeper one stopped. With
    // levels 1, 2, 2, 1 the outer list takes the first entry, the inner list the next two, and the
    // outer list the last.
    while (at < contents.size() && contents[at].level >= level) {
        const ContentsEntry& e = contents[at++];
        out += "<li>";
        // A heading has no page to link to, but the navigation document still requires a span in
        // front of a nested list.
        if (e.path.empty()) {
            out += std::string("<span>") + Escaped(e.label) + "</span>";
        } else {
            out += std::string("<a href=\"") + Href("nav", e.path, ".xhtml") + "\">" + Escaped(e.label) + "</a>";
        }
        // The nested list is written before the item is closed, since it has to lie inside its
        // parent's <li>.
        if (at < contents.size() && contents[at].level > level) {
            out += "\n";
            out += ContentsList(contents, at, level + 1);
        }
        out += "</li>\n";
    }
    return out + "</ol>\n";
}

// The package document: what the book says of itself, its files and its reading order.
std::string PackageDocument(const std::vector<ExportPage>& pages, const std::vector<ExportPicture>& pictures,
                            const BookInfo& info) {
    std::string items, itemrefs, creators;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string id = "page" + std::to_string(i + 1);
        items +=
            "<item id=\"" + id + "\" href=\"" + pages[i].path + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        itemrefs += "<itemref idref=\"" + id + "\"/>\n";
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        items += "<item id=\"picture" + std::to_string(i + 1) + "\" href=\"" + pictures[i].path +
                 "\" media-type=\"image/png\"" + (i == 0 ? " properties=\"cover-image\"" : "") + "/>\n";
    for (size_t i = 0; i < info.creators.size(); ++i) {
        const std::string id = "creator" + std::to_string(i + 1);
        creators += "<dc:creator id=\"" + id + "\">" + Escaped(info.creators[i]) + "</dc:creator>\n<meta refines=\"#" +
                    id + "\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n";
    }
    return Filled(kContentOpf, {{"identifier", info.identifier},
                                {"title", Escaped(info.title)},
                                {"creators", creators},
                                {"published", info.published},
                                {"publisher", Escaped(info.publisher)},
                                {"description", Escaped(info.description)},
                                {"rights", Escaped(info.rights)},
                                {"items", items},
                                {"itemrefs", itemrefs}});
}

}  // namespace

std::string NameBasedUuid(std::string_view space, std::string_view name) {
    std::array<uint8_t, 16> id{};
    size_t at = 0;
    for (char c : space) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0 || at >= 32) continue;
        id[at / 2] = static_cast<uint8_t>(id[at / 2] | (at % 2 ? v : v << 4));
        ++at;
    }
    sha1_ctx sha{};
    sha1_init(&sha);
    sha1_update(&sha, id.size(), id.data());
    sha1_update(&sha, name.size(), reinterpret_cast<const uint8_t*>(name.data()));
    std::array<uint8_t, SHA1_DIGEST_SIZE> digest{};
    sha1_digest(&sha, digest.size(), digest.data());
    digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);  // version 5
    digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string BuildBook(const std::vector<ExportPage>& pages, const std::vector<ContentsEntry>& contents,
                      const std::vector<ExportPicture>& pictures, std::string_view css, const BookInfo& info) {
    ZipWriter zip{BookStamp(), {}, {}, {}};
    AddEntry(zip, "mimetype", "application/epub+zip", false);
    AddEntry(zip, "META-INF/container.xml", Filled(kContainerXml, {}));
    for (const ExportPage& page : pages)
        AddEntry(zip, "OEBPS/" + page.path + ".xhtml", pc::Utf8Text(PageDocument(page, pages, true)));
    for (const ExportPicture& picture : pictures) AddEntry(zip, "OEBPS/" + picture.path, picture.png);
    AddEntry(zip, "OEBPS/book.css", css);
    size_t at = 0;
    AddEntry(zip, "OEBPS/nav.xhtml", pc::Utf8Text(Filled(kNavXhtml, {{"contents", ContentsList(contents, at, 1)}})));
    AddEntry(zip, "OEBPS/content.opf", pc::Utf8Text(PackageDocument(pages, pictures, info)));
    std::string book, error;
    if (!FinishZip(zip, book, error)) ExportFault("issue.epub: " + error);
    return book;
}
