// The issue written out as files: a web site of plain pages, a plain-text twin of every
// page, the saved reviews, the pictures, the music and an EPUB book, all composed from
// what the magazine's own page builders put in PageLines and its menus.
//
// Every text here is code page 437, as the magazine holds it; pc::Utf8Text turns a whole
// file into the host's UTF-8 as it is handed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One page of the site and the book.
struct ExportPage {
    std::string path;         // without extension, "reviews/Vault_Ru"; at most one folder deep
    std::string title;        // the page's title and heading
    std::string body;         // the markup inside <main>, links to other pages ending in ".html"
    std::string aside;        // site-only markup after <main>: downloads, the magazine's link
    std::string text;         // the plain-text twin, LF line ends
    std::string parent;       // the page one level up the menu tree ("" for the index), or a
                              // list inside it ("index#group-3")
    std::string listLabel;    // that list's name
    std::string description;  // a sentence or two of its text, for the page's description
    std::string data;         // site-only markup in the head: the review's structured data
};

// One entry of the table of contents, in menu order: a page or a heading over the
// entries of the next level that follow it.
struct ContentsEntry {
    int level;  // 1 for the main menu's entries
    std::string label;
    std::string path;  // the page, or empty for a heading
};

struct ExportPicture {
    std::string path;  // "pictures/title.png"
    std::string png;
};

// Markup.
std::string Escaped(std::string_view text);  // &, <, > and " as references
// `target` as a link from the page at `from` (paths without extension).
std::string Href(std::string_view from, std::string_view target, std::string_view extension);
// A page line with its colour and font codes as spans ("c4", "f2"); `colour` carries
// the colour from one line to the next, as the magazine's renderer does.
std::string LineMarkup(std::string_view line, char& colour);
// The line as the saved review holds it: every code pair taken out.
std::string PlainLine(std::string_view line);

// The documents' templates: the files of src/export/templates, carried in the program
// (export_templates.h, made at build time: "page.html" is kPageHtml, "content.opf"
// kContentOpf). Each "{{name}}" in one (a name of letters, digits, '-' and '_') stands for
// a value; a template holds "{{" nowhere else. The export's texts are code page 437 until
// a file is handed over, so the templates are ASCII (the build refuses any other byte).
struct TemplateFile {
    std::string_view name;  // "page.html"
    std::string_view text;
};
// One placeholder's value, put in as it is: text from the issue comes escaped (Escaped)
// where the document is HTML or XML, as everywhere in the export.
struct TemplateValue {
    std::string name;
    std::string text;
};
// `file` with each placeholder replaced by the value of its name. False with `error`,
// which names the file (and the line of a placeholder), for a placeholder that no value
// names, a value that no placeholder takes, a value given twice, or a "{{" that does not
// open a placeholder; `out` is then left as it was.
bool FillTemplate(const TemplateFile& file, const std::vector<TemplateValue>& values, std::string& out,
                  std::string& error);
// The same, where a failure is a fault of the export (ExportFault).
std::string Filled(const TemplateFile& file, const std::vector<TemplateValue>& values);

// A fault of the export's own making (the book cannot be held by a ZIP file, a template
// and the code that fills it disagree): the reason on standard error, then runtime error
// 13, so that the export ends and DIR stays as it was.
[[noreturn]] void ExportFault(std::string_view why);

// A name-based UUID (version 5, SHA-1; RFC 4122) of `name` in the namespace `space`
// ("6ba7b811-9dad-11d1-80b4-00c04fd430c8"), in its usual form, lower case.
std::string NameBasedUuid(std::string_view space, std::string_view name);

// What the book's package document says of it.
struct BookInfo {
    std::string title;
    std::string identifier;  // a UUID
    std::string published;   // YYYY-MM-DD
    std::vector<std::string> creators;
    std::string publisher;
    std::string description;
    std::string rights;
};

// The book: the pages, its own style sheet and the pictures in an EPUB 3 file (a ZIP whose
// entries are compressed, the mimetype entry first and stored), its table of contents and
// reading order those of `contents`.
std::string BuildBook(const std::vector<ExportPage>& pages, const std::vector<ContentsEntry>& contents,
                      const std::vector<ExportPicture>& pictures, std::string_view css, const BookInfo& info);
// The whole page file of one edition: ".html" for the site (with its description, the
// icon, its own address, the plain-text twin and the pages before and after it in menu
// order), ".xhtml" for the book.
std::string PageDocument(const ExportPage& page, const std::vector<ExportPage>& pages, bool book);
