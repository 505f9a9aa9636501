// The report of `kebpack check` and `kebpack build`: every problem as
// "FILE:LINE: FIELD (GAME): what", so that an editor can jump to it and the author sees
// which release it is about, then the warnings.
#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "kit.h"

namespace fs = std::filesystem;

namespace {

// The JSON sources one report reads, each read and parsed once. (clang-tidy takes the
// parsed value's destructor, which only checks its own invariant, for one that throws.)
struct Source {  // NOLINT(bugprone-exception-escape)
    bool readable = false;
    std::string text;
    nlohmann::json root;  // discarded when the text is not JSON
};
using Sources = std::map<std::string, Source>;

const Source& Load(Sources& sources, const std::string& file) {
    const auto [it, fresh] = sources.try_emplace(file);
    Source& s = it->second;
    if (!fresh) return s;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return s;
    std::ifstream in(file, std::ios::binary);
    if (!in) return s;
    s.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    s.readable = !in.bad();
    s.root = nlohmann::json::parse(s.text, nullptr, false);
    return s;
}

// " (Vault Runner)" for a field of releases[N] whose record has a name, else empty.
std::string GameOf(const nlohmann::json& root, std::string_view path) {
    constexpr std::string_view kReleases = "releases[";
    if (path.substr(0, kReleases.size()) != kReleases) return "";
    const size_t close = path.find(']');
    if (close == std::string_view::npos) return "";
    const std::string digits(path.substr(kReleases.size(), close - kReleases.size()));
    const size_t n = std::strtoul(digits.c_str(), nullptr, 10);
    if (!root.is_object()) return "";
    const auto releases = root.find("releases");
    if (releases == root.end() || !releases->is_array() || n >= releases->size()) return "";
    const auto& record = (*releases)[n];
    if (!record.is_object()) return "";
    const auto name = record.find("gameName");
    if (name == record.end() || !name->is_string() || name->get<std::string>().empty()) return "";
    return " (" + name->get<std::string>() + ")";
}

// The line of a builder's field in the JSON source and the game it belongs to; false
// when the field is not a path into that source.
bool LocateField(const Source& source, std::string_view field, int& line, std::string& game) {
    const std::string path = LeadingJsonPath(field);
    if (path.empty()) return false;
    if (path.size() < field.size() && field[path.size()] != ',' && field[path.size()] != ' ') return false;
    int reached = 0;
    line = JsonValueLine(source.text, path, &reached);
    if (reached == 0 || line == 0) return false;
    game = GameOf(source.root, path);
    return true;
}

bool IsJsonFile(std::string_view file) { return file.size() > 5 && file.substr(file.size() - 5) == ".json"; }

std::string Locate(Sources& sources, const std::string& message) {
    // "FILE.json: FIELD: what"; a file name with ".json" inside it is looked past.
    for (size_t at = message.find(".json: "); at != std::string::npos; at = message.find(".json: ", at + 1)) {
        const std::string file = message.substr(0, at + 5);
        const Source& source = Load(sources, file);
        if (!source.readable) continue;
        const std::string body = message.substr(at + 7);
        // The parser's own position of a syntax error.
        constexpr std::string_view kNotJson = "not valid JSON: ";
        if (body.compare(0, kNotJson.size(), kNotJson) == 0) {
            const size_t l = body.find("at line ");
            if (l == std::string::npos) return message;
            const int line = std::atoi(body.c_str() + l + 8);
            return line > 0 ? file + ":" + std::to_string(line) + ": " + body : message;
        }
        const size_t colon = body.find(": ");
        if (colon == std::string::npos) return message;
        const std::string field = body.substr(0, colon);
        int line = 0;
        std::string game;
        if (!LocateField(source, field, line, game)) return message;
        return file + ":" + std::to_string(line) + ": " + field + game + body.substr(colon);
    }
    return message;
}

std::string Warning(Sources& sources, const IssueWarning& warning) {
    std::string where = warning.file.string();
    std::string field = warning.field;
    int line = warning.line;
    if (line == 0 && !field.empty() && IsJsonFile(where)) {
        std::string game;
        const Source& source = Load(sources, where);
        if (source.readable && LocateField(source, field, line, game)) field += game;
    }
    if (line > 0) where += ":" + std::to_string(line);
    return where + ": warning: " + (field.empty() ? "" : field + ": ") + warning.what;
}

}  // namespace

std::string LocateMessage(const std::string& message) {
    Sources sources;
    return Locate(sources, message);
}

std::string WarningLine(const IssueWarning& warning) {
    Sources sources;
    return Warning(sources, warning);
}

size_t ReportIssueProblems(std::FILE* out, const fs::path& issueDir, const BuildErrors& errors) {
    Sources sources;
    for (const std::string& message : errors.messages) std::fprintf(out, "%s\n", Locate(sources, message).c_str());
    const std::vector<IssueWarning> warnings = FindIssueWarnings(issueDir);
    for (const IssueWarning& w : warnings) std::fprintf(out, "%s\n", Warning(sources, w).c_str());
    return warnings.size();
}
