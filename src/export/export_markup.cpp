// The markup of the exported pages: escaping, links between pages, page lines with their
// colour codes as spans, and the frame of a page in either edition.
#include <string>

#include "export/export.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "text/text_codes.h"

#include "export_templates.h"  // made at build time

namespace {

// A colour or font code, the digit after it, or the end of the line.
bool IsCode(char c) {
    const auto b = static_cast<uint8_t>(c);
    return b == kColourCode || b == kFontCode;
}

// The digit after a code as the renderer reads it (ParseInt of one character): anything
// but a digit counts as 0.
char CodeDigit(char c) { return c >= '0' && c <= '9' ? c : '0'; }

std::string Folder(std::string_view path) {
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The way down the menu tree to the page, or nothing for the index.
std::string Trail(const ExportPage& page, const std::vector<ExportPage>& pages, const std::string& ext) {
    if (page.parent.empty()) return {};
    std::vector<const ExportPage*> trail;
    for (std::string up = page.parent; !up.empty();) {
        const ExportPage* found = nullptr;
        for (const ExportPage& p : pages)
            if (p.path == up.substr(0, up.find('#'))) found = &p;
        if (!found) break;
        trail.insert(trail.begin(), found);
        up = found->parent;
    }
    std::string d = "<nav class=\"trail\" aria-label=\"Where this page is\">\n<ol>\n";
    for (const ExportPage* p : trail)
        d += "<li><a href=\"" + Href(page.path, p->path, ext) + "\">" + Escaped(p->title) + "</a></li>\n";
    if (page.parent.find('#') != std::string::npos) {
        // A list inside the index.
        d += "<li><a href=\"" + Href(page.path, page.parent, ext) + "\">" + Escaped(page.listLabel) + "</a></li>\n";
    }
    return d + "<li>" + Escaped(page.title) + "</li>\n</ol>\n</nav>\n";
}

// The pages before and after the page in menu order (the site's; the book has its
// reading order).
std::string Pager(const ExportPage& page, const std::vector<ExportPage>& pages, const std::string& ext) {
    size_t at = 0;
    while (at < pages.size() && pages[at].path != page.path) ++at;
    std::string around;
    if (at > 0 && at < pages.size())
        around += "<li>Previous: <a rel=\"prev\" href=\"" + Href(page.path, pages[at - 1].path, ext) + "\">" +
                  Escaped(pages[at - 1].title) + "</a></li>\n";
    if (at + 1 < pages.size())
        around += "<li>Next: <a rel=\"next\" href=\"" + Href(page.path, pages[at + 1].path, ext) + "\">" +
                  Escaped(pages[at + 1].title) + "</a></li>\n";
    if (around.empty()) return {};
    return "<nav class=\"pager\" aria-label=\"Pages in menu order\">\n<ul>\n" + around + "</ul>\n</nav>\n";
}

// The body's links to other pages, which name the site's files, as the book's.
std::string BookBody(std::string body) {
    for (size_t at = 0; (at = body.find(".html", at)) != std::string::npos; at += 6)
        if (at + 5 < body.size() && (body[at + 5] == '"' || body[at + 5] == '#')) body.replace(at, 5, ".xhtml");
    return body;
}

}  // namespace

void ExportFault(std::string_view why) {
    pc::WriteErrorLine("the export cannot be made: " + std::string(why));
    pc::RunError(pc::kInvalidData);
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string Href(std::string_view from, std::string_view target, std::string_view extension) {
    const size_t hash = target.find('#');
    const std::string_view page = target.substr(0, hash);
    const std::string fragment(hash == std::string_view::npos ? std::string_view() : target.substr(hash));
    const std::string fromFolder = Folder(from), toFolder = Folder(page);
    std::string link;
    if (fromFolder == toFolder) {
        link = std::string(toFolder.empty() ? page : page.substr(toFolder.size() + 1));
    } else {
        link = (fromFolder.empty() ? "" : "../") + std::string(page);
    }
    return link + std::string(extension) + fragment;
}

std::string LineMarkup(std::string_view line, char& colour) {
    std::string out, run;
    char font = '1';  // every line starts in font 1
    auto flush = [&] {
        if (run.empty()) return;
        if (run.find_first_not_of(' ') == std::string::npos) {
            out += run;  // blanks show no colour
            run.clear();
            return;
        }
        out += "<span class=\"c";
        out += colour;
        if (font == '2') out += " f2";
        out += "\">" + Escaped(run) + "</span>";
        run.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        if (IsCode(line[i])) {
            if (i + 1 >= line.size()) break;  // a code at the very end ends the line
            flush();
            const char digit = CodeDigit(line[i + 1]);
            if (static_cast<uint8_t>(line[i]) == kColourCode) {
                colour = digit;
            } else {
                font = digit;
            }
            ++i;
            continue;
        }
        run += line[i];
    }
    flush();
    return out;
}

std::string PlainLine(std::string_view line) {
    std::string plain;
    for (size_t k = 0; k < line.size(); ++k) {
        if (IsCode(line[k])) {
            ++k;  // the code and its digit; a code at the very end goes alone
            continue;
        }
        plain += line[k];
    }
    return plain;
}

std::string PageDocument(const ExportPage& page, const std::vector<ExportPage>& pages, bool book) {
    const std::string ext = book ? ".xhtml" : ".html";
    const std::string title =
        Escaped(page.title) + (page.parent.empty() ? "" : std::string(" - ") + Escaped(issueWords.title));
    if (book) {
        return Filled(kPageXhtml, {{"title", title},
                                   {"style", Href(page.path, "book", ".css")},
                                   {"trail", Trail(page, pages, ext)},
                                   {"heading", Escaped(page.title)},
                                   {"body", BookBody(page.body)}});
    }
    const std::string self = page.path.substr(page.path.find('/') == std::string::npos ? 0 : page.path.find('/') + 1);
    return Filled(kPageHtml, {{"title", title},
                              {"description", page.description.empty() ? std::string()
                                                                       : "<meta name=\"description\" content=\"" +
                                                                             Escaped(page.description) + "\" />\n"},
                              {"self", self},
                              {"icon", Href(page.path, "favicon", ".png")},
                              {"style", Href(page.path, "style", ".css")},
                              {"data", page.data},
                              {"index", Href(page.path, "index", ext)},
                              {"issue", Escaped(issueWords.title)},
                              {"date", Escaped(issueWords.date)},
                              {"trail", Trail(page, pages, ext)},
                              {"heading", Escaped(page.title)},
                              {"body", page.body},
                              {"pager", Pager(page, pages, ext)},
                              {"aside", page.aside},
                              {"colophon", Href(page.path, "colophon", ext)}});
}
