// The export's templates filled: every "{{name}}" replaced by its value.
#include <algorithm>
#include <string>
#include <vector>

#include "export/export.h"

namespace {

// Plain ASCII ranges, so the result does not depend on the locale. A space is refused too, which
// makes "{{ title }}" an error rather than a placeholder.
bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// "page.html line 7: " for the placeholder at `at`.
std::string Where(const TemplateFile& file, size_t at) {
    const auto line = std::count(file.text.begin(), file.text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    return std::string(file.name) + " line " + std::to_string(line) + ": ";
}

}  // namespace

// Copies the text up to each placeholder, then the value, in one pass. Inserted values are not
// scanned again, so a "{{" inside a value reaches the output as it is. `out` is written only on
// success, `error` only on failure.
bool FillTemplate(const TemplateFile& file, const std::vector<TemplateValue>& values, std::string& out,
                  std::string& error) {
    // The lookup below stops at the first match, so a second value of the same name would never be
    // used.
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (values[k].name == values[i].name) {
                error = std::string(file.name) + ": the value " + std::string(values[i].name) + " is given twice";
                return false;
            }
        }
    }
    const std::string_view text = file.text;
    std::vector<bool> used(values.size());
    std::string filled;
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find("{{", at);
        filled += text.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at);
        if (open == std::string_view::npos) break;
        const size_t start = open + 2, close = text.find("}}", start);
        // Without a closing "}}" the name runs to the end of the text; the test on `close` below
        // then rejects it.
        const std::string_view name =
            text.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start);
        if (close == std::string_view::npos || name.empty() || !std::all_of(name.begin(), name.end(), NameCharacter)) {
            // The excerpt for the message ends at the line's end or after 30 characters, whichever
            // comes first, and never passes the end of the text.
            const size_t end = std::min(text.find('\n', open), std::min(text.size(), open + 30));
            error = Where(file, open) + "\"" + std::string(text.substr(open, end - open)) +
                    "\" is not a placeholder (\"{{\", a name of letters, digits, - and _, \"}}\")";
            return false;
        }
        const auto value =
            std::find_if(values.begin(), values.end(), [&](const TemplateValue& v) { return v.name == name; });
        if (value == values.end()) {
            error = Where(file, open) + "the placeholder {{" + std::string(name) + "}} has no value";
            return false;
        }
        // Marked rather than counted: a placeholder may occur several times in the template.
        used[static_cast<size_t>(value - values.begin())] = true;
        filled += value->text;
        at = close + 2;
    }
    // A value that nothing used is an error as well, so template and caller must agree in both
    // directions.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!used[i]) {
            error = std::string(file.name) + ": the value " + std::string(values[i].name) + " has no placeholder {{" +
                    std::string(values[i].name) + "}} to go in";
            return false;
        }
    }
    out = std::move(filled);
    return true;
}

// For callers with no way to go on: a failed fill goes to ExportFault with the message.
std::string Filled(const TemplateFile& file, const std::vector<TemplateValue>& values) {
    std::string out, error;
    if (!FillTemplate(file, values, out, error)) ExportFault(error);
    return out;
}
