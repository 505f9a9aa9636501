// Where a value stands in JSON text. The parser keeps no positions, so the text is
// walked again along the path: each member's key is read, a value that is not on the
// path is skipped as a whole (strings with their escapes, containers to their matching
// end), and the line of the value the path leads to is counted from the start.
#include <cctype>
#include <cstdlib>
#include <optional>

#include "kit.h"

namespace {

struct PathStep {
    std::string key;  // a member, or
    long index = -1;  // an element when >= 0
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "a[1].b" as steps; nullopt when it is not such a path.
std::optional<std::vector<PathStep>> ParsePath(std::string_view path) {
    std::vector<PathStep> steps;
    size_t i = 0;
    while (i < path.size()) {
        if (!steps.empty()) {
            if (path[i] == '[') {
                const size_t close = path.find(']', i);
                if (close == std::string_view::npos || close == i + 1) return std::nullopt;
                long n = 0;
                for (size_t k = i + 1; k < close; ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(path[k])) || n > 100000000) return std::nullopt;
                    n = n * 10 + (path[k] - '0');
                }
                steps.push_back({"", n});
                i = close + 1;
                continue;
            }
            if (path[i] != '.') return std::nullopt;
            ++i;
        }
        if (i >= path.size() || !IsNameStart(path[i])) return std::nullopt;
        const size_t start = i;
        while (i < path.size() && IsNameChar(path[i])) ++i;
        steps.push_back({std::string(path.substr(start, i - start)), -1});
    }
    return steps;
}

struct Walker {
    std::string_view text;
    size_t at = 0;

    void SkipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    bool Peek(char c) {
        SkipSpace();
        return at < text.size() && text[at] == c;
    }
    // A string at `at`: its decoded text (escapes of ASCII characters are decoded, others
    // kept as written, which is enough to compare member names).
    bool String(std::string* out) {
        if (at >= text.size() || text[at] != '"') return false;
        ++at;
        while (at < text.size() && text[at] != '"') {
            char c = text[at];
            if (c == '\\') {
                if (at + 1 >= text.size()) return false;
                const char e = text[at + 1];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
                if (e == 'u') {
                    if (out) out->append(text.substr(at, 6));
                    at += 6;
                    continue;
                }
                at += 2;
            } else {
                ++at;
            }
            if (out) out->push_back(c);
        }
        if (at >= text.size()) return false;
        ++at;
        return true;
    }
    // Skips the value at `at`, whatever it is.
    bool SkipValue() {
        SkipSpace();
        if (at >= text.size()) return false;
        const char c = text[at];
        if (c == '"') return String(nullptr);
        if (c == '{' || c == '[') {
            int depth = 0;
            while (at < text.size()) {
                const char d = text[at];
                if (d == '"') {
                    if (!String(nullptr)) return false;
                    continue;
                }
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']') {
                    if (--depth == 0) {
                        ++at;
                        return true;
                    }
                }
                ++at;
            }
            return false;
        }
        const size_t start = at;
        while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && text[at] != ' ' &&
               text[at] != '\n' && text[at] != '\r' && text[at] != '\t')
            ++at;
        return at > start;
    }
    // Moves to the start of member `key` of the object at `at`.
    bool EnterMember(const std::string& key) {
        SkipSpace();
        if (at >= text.size() || text[at] != '{') return false;
        ++at;
        for (;;) {
            SkipSpace();
            std::string name;
            if (!String(&name)) return false;
            if (!Peek(':')) return false;
            ++at;
            SkipSpace();
            if (name == key) return true;
            if (!SkipValue()) return false;
            if (!Peek(',')) return false;
            ++at;
        }
    }
    // Moves to the start of element `index` of the array at `at`.
    bool EnterElement(long index) {
        SkipSpace();
        if (at >= text.size() || text[at] != '[') return false;
        ++at;
        for (long i = 0;; ++i) {
            SkipSpace();
            if (at < text.size() && text[at] == ']') return false;
            if (i == index) return true;
            if (!SkipValue()) return false;
            if (!Peek(',')) return false;
            ++at;
        }
    }
    int Line(size_t position) const {
        int line = 1;
        for (size_t i = 0; i < position && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
        return line;
    }
};

}  // namespace

int JsonValueLine(std::string_view text, std::string_view path, int* reached) {
    if (reached) *reached = 0;
    const auto steps = ParsePath(path);
    if (!steps || steps->empty()) return 0;
    Walker w{text};
    w.SkipSpace();
    size_t found = std::string_view::npos;
    int count = 0;
    for (const PathStep& step : *steps) {
        const bool entered = step.index >= 0 ? w.EnterElement(step.index) : w.EnterMember(step.key);
        if (!entered) break;
        w.SkipSpace();
        found = w.at;
        ++count;
    }
    if (reached) *reached = count;
    if (count == 0) return 0;
    // A value not reached is shown at the one that holds it, where it would be written.
    return w.Line(found);
}

std::string LeadingJsonPath(std::string_view field) {
    size_t i = 0;
    if (i >= field.size() || !IsNameStart(field[i])) return "";
    for (;;) {
        while (i < field.size() && IsNameChar(field[i])) ++i;
        while (i < field.size() && field[i] == '[') {
            size_t k = i + 1;
            while (k < field.size() && std::isdigit(static_cast<unsigned char>(field[k]))) ++k;
            if (k == i + 1 || k >= field.size() || field[k] != ']') return std::string(field.substr(0, i));
            i = k + 1;
        }
        if (i + 1 < field.size() && field[i] == '.' && IsNameStart(field[i + 1])) {
            ++i;
            continue;
        }
        return std::string(field.substr(0, i));
    }
}
