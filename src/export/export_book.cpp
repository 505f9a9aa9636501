// The EPUB 3 book: the pages as XHTML, the style sheet and the pictures under OEBPS/,
// the package document and the navigation document, in a ZIP whose entries are stored
// (an EPUB's mimetype entry must be; the rest are small) with zlib's CRC-32.
#include <zlib.h>
#include <algorithm>

#include <cstdint>
#include <string>

#include "export/export.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/shell.h"

namespace {

// One fixed time stamp for every entry, the issue's date at 12:00, so that the book
// depends only on its contents.
constexpr uint16_t kDosTime = 12 << 11;
uint16_t DosDate() {
    const std::string_view d = issueWords.published;  // YYYY-MM-DD, as the builder checked it
    const auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n && i < d.size(); ++i) v = v * 10 + (d[i] - '0');
        return v;
    };
    const int year = std::max(1980, number(0, 4));
    return static_cast<uint16_t>((year - 1980) << 9 | number(5, 2) << 5 | number(8, 2));
}
constexpr const char* kIdentifier = "urn:uuid:6f1c2a3e-93b2-4c0e-9d27-c0a7a0000293";

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct StoredZip {
    std::string bytes;
    std::string directory;
    uint16_t count = 0;
};

void AddEntry(StoredZip& zip, std::string_view name, std::string_view data) {
    const auto crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<uint32_t>(data.size());
    const auto offset = static_cast<uint32_t>(zip.bytes.size());
    auto common = [&](std::string& out) {
        Put16(out, 10);  // version needed: 1.0, stored
        Put16(out, 0);   // flags
        Put16(out, 0);   // method: stored
        Put16(out, kDosTime);
        Put16(out, DosDate());
        Put32(out, crc);
        Put32(out, size);
        Put32(out, size);
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);  // no extra field
    };
    Put32(zip.bytes, 0x04034B50);
    common(zip.bytes);
    zip.bytes += name;
    zip.bytes += data;
    Put32(zip.directory, 0x02014B50);
    Put16(zip.directory, 10);  // made by: MS-DOS, 1.0
    common(zip.directory);
    Put16(zip.directory, 0);  // comment
    Put16(zip.directory, 0);  // disk
    Put16(zip.directory, 0);  // internal attributes
    Put32(zip.directory, 0);  // external attributes
    Put32(zip.directory, offset);
    zip.directory += name;
    ++zip.count;
}

std::string FinishZip(StoredZip& zip) {
    const auto start = static_cast<uint32_t>(zip.bytes.size());
    std::string out = zip.bytes + zip.directory;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, zip.count);
    Put16(out, zip.count);
    Put32(out, static_cast<uint32_t>(zip.directory.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

// The table of contents from entry `at` on, while the entries are at `level` or deeper.
std::string ContentsList(const std::vector<ContentsEntry>& contents, size_t& at, int level) {
    std::string out = "<ol>\n";
    while (at < contents.size() && contents[at].level >= level) {
        const ContentsEntry& e = contents[at++];
        out += "<li>";
        if (e.path.empty()) {
            out += std::string("<span>") + Escaped(e.label) + "</span>";
        } else {
            out += std::string("<a href=\"") + Href("nav", e.path, ".xhtml") + "\">" + Escaped(e.label) + "</a>";
        }
        if (at < contents.size() && contents[at].level > level) {
            out += "\n";
            out += ContentsList(contents, at, level + 1);
        }
        out += "</li>\n";
    }
    return out + "</ol>\n";
}

}  // namespace

std::string BuildBook(const std::vector<ExportPage>& pages, const std::vector<ContentsEntry>& contents,
                      const std::vector<ExportPicture>& pictures, std::string_view css, std::string_view title) {
    StoredZip zip;
    AddEntry(zip, "mimetype", "application/epub+zip");
    AddEntry(zip, "META-INF/container.xml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
             "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
             "</rootfiles>\n</container>\n");

    std::string manifest =
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
        "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
    std::string spine;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string id = "page" + std::to_string(i + 1);
        manifest +=
            "<item id=\"" + id + "\" href=\"" + pages[i].path + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        AddEntry(zip, "OEBPS/" + pages[i].path + ".xhtml", pc::Utf8Text(PageDocument(pages[i], pages, true)));
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        manifest += "<item id=\"picture" + std::to_string(i + 1) + "\" href=\"" + pictures[i].path +
                    "\" media-type=\"image/png\"" + (i == 0 ? " properties=\"cover-image\"" : "") + "/>\n";
        AddEntry(zip, "OEBPS/" + pictures[i].path, pictures[i].png);
    }
    AddEntry(zip, "OEBPS/style.css", css);

    size_t at = 0;
    AddEntry(zip, "OEBPS/nav.xhtml",
             pc::Utf8Text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                          "lang=\"en\" xml:lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n<title>Contents</title>\n"
                          "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\" />\n</head>\n<body>\n"
                          "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n" +
                          ContentsList(contents, at, 1) + "</nav>\n</body>\n</html>\n"));

    AddEntry(zip, "OEBPS/content.opf",
             pc::Utf8Text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\" "
                          "xml:lang=\"en\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                          "<dc:identifier id=\"id\">" +
                          std::string(kIdentifier) + "</dc:identifier>\n<dc:title>" + Escaped(title) +
                          "</dc:title>\n<dc:language>en</dc:language>\n<dc:date>" + std::string(issueWords.published) +
                          "</dc:date>\n"
                          "<dc:publisher>Brimwork</dc:publisher>\n<meta property=\"dcterms:modified\">" +
                          std::string(issueWords.published) + "T12:00:00Z</meta>\n</metadata>\n<manifest>\n" +
                          manifest + "</manifest>\n<spine>\n" + spine + "</spine>\n</package>\n"));
    return FinishZip(zip);
}
