// The markup of the exported pages: escaping, links between pages, page lines with their
// colour codes as spans, and the frame of a page in either edition.
#include <string>

#include "export/export.h"
#include "platform/pc.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "text/text_codes.h"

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

}  // namespace

void ExportFault(std::string_view why) {
    pc::WriteErrorLine("corvanta-headless: the export cannot be made: " + std::string(why));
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
    const std::string self = page.path.substr(page.path.find('/') == std::string::npos ? 0 : page.path.find('/') + 1);
    std::string d;
    if (book) {
        d += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" "
             "xml:lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n";
    } else {
        d += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n";
    }
    d += "<title>" + Escaped(page.title) + (page.parent.empty() ? "" : std::string(" - ") + Escaped(issueWords.title)) +
         "</title>\n";
    if (book) {
        d += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + Href(page.path, "book", ".css") + "\" />\n";
    } else {
        if (!page.description.empty())
            d += "<meta name=\"description\" content=\"" + Escaped(page.description) + "\" />\n";
        d += "<link rel=\"canonical\" href=\"" + self + ".html\" />\n";
        d += "<link rel=\"icon\" type=\"image/png\" href=\"" + Href(page.path, "favicon", ".png") + "\" />\n";
        d += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + Href(page.path, "style", ".css") + "\" />\n";
        d += "<link rel=\"alternate\" type=\"text/plain\" href=\"" + self + ".txt\" title=\"Plain text\" />\n";
        d += page.data;
    }
    d += "</head>\n<body>\n";
    if (!book) {
        d += "<header class=\"masthead\">\n<p class=\"issue\"><a href=\"" + Href(page.path, "index", ext) + "\">" +
             Escaped(issueWords.title) + "</a></p>\n<p class=\"date\">" + Escaped(issueWords.date) +
             "</p>\n</header>\n";
    }
    // The way down the menu tree to this page.
    if (!page.parent.empty()) {
        std::vector<const ExportPage*> trail;
        for (std::string up = page.parent; !up.empty();) {
            const ExportPage* found = nullptr;
            for (const ExportPage& p : pages)
                if (p.path == up.substr(0, up.find('#'))) found = &p;
            if (!found) break;
            trail.insert(trail.begin(), found);
            up = found->parent;
        }
        d += "<nav class=\"trail\" aria-label=\"Where this page is\">\n<ol>\n";
        for (const ExportPage* p : trail)
            d += "<li><a href=\"" + Href(page.path, p->path, ext) + "\">" + Escaped(p->title) + "</a></li>\n";
        if (page.parent.find('#') != std::string::npos) {
            // A list inside the index.
            d += "<li><a href=\"" + Href(page.path, page.parent, ext) + "\">" + Escaped(page.listLabel) + "</a></li>\n";
        }
        d += "<li>" + Escaped(page.title) + "</li>\n</ol>\n</nav>\n";
    }
    std::string body = page.body;
    if (book) {
        // The body's links to other pages name the site's files.
        for (size_t at = 0; (at = body.find(".html", at)) != std::string::npos; at += 6)
            if (at + 5 < body.size() && (body[at + 5] == '"' || body[at + 5] == '#')) body.replace(at, 5, ".xhtml");
    }
    d += "<main>\n<h1>" + Escaped(page.title) + "</h1>\n" + body + "</main>\n";
    if (!book) {
        // The pages before and after this one in menu order (the book has its reading order).
        size_t at = 0;
        while (at < pages.size() && pages[at].path != page.path) ++at;
        std::string around;
        if (at > 0 && at < pages.size())
            around += "<li>Previous: <a rel=\"prev\" href=\"" + Href(page.path, pages[at - 1].path, ext) + "\">" +
                      Escaped(pages[at - 1].title) + "</a></li>\n";
        if (at + 1 < pages.size())
            around += "<li>Next: <a rel=\"next\" href=\"" + Href(page.path, pages[at + 1].path, ext) + "\">" +
                      Escaped(pages[at + 1].title) + "</a></li>\n";
        if (!around.empty())
            d += "<nav class=\"pager\" aria-label=\"Pages in menu order\">\n<ul>\n" + around + "</ul>\n</nav>\n";
        d += page.aside;
        d += "<footer>\n<p>This page as <a href=\"" + self + ".txt\">plain text</a>. " + Escaped(issueWords.title) +
             ", " + Escaped(issueWords.date) + ", written out from the magazine's own pages (<a href=\"" +
             Href(page.path, "colophon", ext) + "\">who made it</a>).</p>\n</footer>\n";
    }
    d += "</body>\n</html>\n";
    return d;
}
