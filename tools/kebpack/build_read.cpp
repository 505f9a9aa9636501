// The issue builder's reading side: every source under issue/ is read, converted to the
// form the magazine carries and checked against the sizes and limits the magazine relies
// on. Problems are collected, each naming its file and field or line, so that one run
// reports all of them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>
#include <utility>

#include <png.h>

#include <nlohmann/json.hpp>

#include "build_issue.h"
#include "content/issue_records.h"
#include "content/review_file.h"
#include "text/text_codes.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Turns the issue's source folder into the tables of an IssueData and gathers the problems met on
// the way as messages. ReadIssue runs one reader per source in a fixed order, because releases are
// checked against groups and game types, and releases, articles and module against the exact sizes
// from issue.json. Readers report through AddError, or through a JsonContext that adds the field's
// path, and success means that the message list did not grow. Texts become code page 437 before
// they are measured. Index, review text, articles, pictures and module are stored only after their
// own source has passed.
constexpr int64_t kInt32Max = 2147483647;
constexpr size_t kMaxTagChars = kMaxGroupTagChars;
constexpr size_t kMaxNameChars = kMaxGroupNameChars;
constexpr int kTextLeft = 10;  // the viewer draws every page line at x = 10

// The fonts hold the glyphs of codes 32..96 and fold lower case onto the capitals, so
// they draw the bytes 20h..7Ah. "{", "|", "}", "~", control bytes and codes from 7Fh up
// have no glyph.
bool FontDraws(uint8_t b) { return b >= 0x20 && b <= 0x7A; }

// The index counts from 0 and must lie inside the text, while the message counts from 1. A "{" at
// index 4 is named as character 5, byte 7Bh.
std::string Undrawable(std::string_view cp437, size_t i) {
    const auto b = static_cast<uint8_t>(cp437[i]);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02Xh", b);
    return "character " + std::to_string(i + 1) + " \"" + Cp437Character(b) + "\" (byte " + hex +
           ") is not in the fonts, which draw space to \"`\" and the letters (lower case as capitals)";
}

// Codes that a terminal may not show are written as two hex digits in angle brackets, so the
// colour and font codes inside a page line stay visible in a message.
std::string Quoted(std::string_view cp437) {
    std::string out = "\"";
    for (char c : cp437) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            out += hex;
        }
    }
    return out + "\"";
}

// Why `path` cannot be read as a file, or empty when it can.
std::string NotAFile(const fs::path& path) {
    std::error_code ec;
    // This call follows a symbolic link to its target, while symlink_status below looks at the
    // link itself. Both views are needed to tell a file that is not there from a link whose target
    // is not there.
    const fs::file_status target = fs::status(path, ec);
    // A looping link gives an error and no file type, so it is caught before the type tests.
    // Further down it would be reported as a link to nothing.
    if (ec && ec.value() == ELOOP) return "a symbolic link that loops back on itself, not a file";
    if (fs::is_regular_file(target)) return "";
    if (fs::is_directory(target)) return "a folder, not a file";
    std::error_code linkEc;
    if (fs::is_symlink(fs::symlink_status(path, linkEc)) && !fs::exists(target))
        return "a symbolic link to nothing (its target is missing)";
    if (fs::exists(target)) return "not a regular file (a pipe, socket or device)";
    // Absence can also arrive as an error code: ENOENT when nothing is there, ENOTDIR when the
    // path runs through a plain file. Both are left to the last message; other failures keep the
    // system's own words.
    if (ec && ec.value() != ENOENT && ec.value() != ENOTDIR) return "cannot be looked at: " + ec.message();
    return "missing (no such file)";
}

bool ReadBytes(const fs::path& path, std::vector<uint8_t>& bytes, BuildErrors& errors) {
    // The path is looked at before it is opened because opening a named pipe can wait for a
    // writer, and because a folder or a broken link gets a more exact message than "cannot be
    // opened".
    if (const std::string why = NotAFile(path); !why.empty()) {
        AddError(errors, path, "", why);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AddError(errors, path, "", "cannot be opened");
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        AddError(errors, path, "", "cannot be read");
        return false;
    }
    return true;
}

// The first key of valid JSON text that its object holds twice, with the line (from 1)
// of its second appearance. A parser keeps only one of the two, so the other would be
// lost without a word.
bool FindDuplicateKey(const std::vector<uint8_t>& text, std::string& key, int& line) {
    // One entry for each object or array still open. Each has its own set of keys, so the same
    // name in a nested object or in two neighbouring objects is no duplicate. In
    // {"a":1,"b":{"a":2},"a":3} the inner "a" goes into a second set, and only the last one is
    // found.
    struct Container {
        bool object;
        bool keyNext;
        std::set<std::string> keys;
    };
    std::vector<Container> open;
    line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            // Finds the closing quote. A backslash takes the character after it along, so an
            // escaped quote does not end the string.
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2u : 1u;
            // Strings that are values or array elements are passed over: a string counts as a key
            // only right after an object's opening brace or one of its commas.
            if (!open.empty() && open.back().object && open.back().keyNext) {
                const auto name =
                    json::parse(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end) + 1)
                        .get<std::string>();
                if (!open.back().keys.insert(name).second) {
                    key = name;
                    return true;
                }
                open.back().keyNext = false;
            }
            // Continues behind the string, so braces, brackets and commas inside it do not disturb
            // the stack.
            i = end;
        } else if (c == '{' || c == '[') {
            open.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!open.empty()) open.pop_back();
        } else if (c == ',' && !open.empty() && open.back().object) {
            // Only the innermost container is asked, so a comma inside an array that an object
            // holds does not announce a key.
            open.back().keyNext = true;
        }
    }
    return false;
}

bool ReadJson(const fs::path& path, json& value, BuildErrors& errors) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes, errors)) return false;
    try {
        // Parsing comes first because FindDuplicateKey walks the text without checking its grammar
        // and parses key tokens outside this try block. With text already known to be valid,
        // neither the walk nor those small parses can fail.
        value = json::parse(bytes.begin(), bytes.end());
    } catch (const json::parse_error& e) {
        AddError(errors, path, "", std::string("not valid JSON: ") + e.what());
        return false;
    }
    // At this point the value is already filled, with one of the two entries lost. A caller
    // therefore has to give up on false and must not use what it received.
    std::string key;
    int line = 0;
    if (FindDuplicateKey(bytes, key, line)) {
        AddError(errors, path, std::to_string(line), "the key \"" + key + "\" appears a second time in its object");
        return false;
    }
    return true;
}

// The lines of a UTF-8 text file that ends every line with LF. Line numbers count from 1.
bool ReadLines(const fs::path& path, std::vector<std::string>& lines, BuildErrors& errors) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes, errors)) return false;
    lines.clear();
    // An empty file is accepted as zero lines. Whether that is enough is for the caller to decide.
    if (bytes.empty()) return true;
    bool ok = true;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    if (!line.empty()) {
        AddError(errors, path, std::to_string(lines.size() + 1), "the last line has no line end (LF)");
        ok = false;
    }
    // A separate pass, so that a file saved with CR LF gets one message for each of its lines.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\r') != std::string::npos) {
            AddError(errors, path, std::to_string(i + 1), "carriage return; lines end with LF alone");
            ok = false;
        }
    }
    return ok;
}

// The rightmost screen column that DrawText at x = 10 paints for `text`: codes take no
// cell, a font code sets the pitch of the cells that follow, and only glyphs of codes
// 33..96 (after folding lower case) paint anything. 0 when nothing is painted.
int RightEdge(std::string_view text) {
    // Each line starts in font 1, whatever the line before it used. The cell counter counts
    // characters, not pixels, so after a change of font the new pitch applies to all the cells so
    // far: a glyph after ten font 1 characters and a change to font 2 starts at 10 + 7 * 10 = 80.
    int font = 1;
    int cell = 0;
    int edge = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == kColourCode || b == kFontCode) {
            // A code as the very last byte has no argument and paints nothing. Review lines have
            // had such codes refused before they get here.
            if (i + 1 >= text.size()) break;
            if (b == kFontCode) font = text[i + 1] == '2' ? 2 : 1;
            ++i;
            continue;
        }
        const int u = (b >= 'a' && b <= 'z') ? b - 32 : b;
        const int width = font == 1 ? 5 : 6;
        // A space moves the cell on but leaves the edge alone, so trailing spaces may run off the
        // screen without harm.
        if (u >= 33 && u <= 96) edge = kTextLeft + (width + 1) * cell + width;
        ++cell;
    }
    return edge;
}

// Spaces count here, unlike in RightEdge. The number is used for wording a message and does not
// decide whether a line fits.
int VisibleCells(std::string_view text) {
    int cells = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == kColourCode || b == kFontCode) {
            ++i;
            continue;
        }
        ++cells;
    }
    return cells;
}

// Column 319 is the last one. In font 1 the 51st glyph ends at 10 + 6 * 50 + 5 = 315 and a 52nd
// would end at 321; in font 2 the 44th ends at 10 + 7 * 43 + 6 = 317 and a 45th at 324.
bool FitsScreen(std::string_view text) { return RightEdge(text) <= 319; }

// One JSON object being read: the file and the path of the object in it.
struct JsonContext {
    // A reference, like the error list below, so both must outlive the context. The flag further
    // down covers this context alone: where a nested object gets a context of its own, its failure
    // has to be carried to the outer one by hand.
    const fs::path& file;
    std::string at;  // "releases[3]"
    BuildErrors& errors;
    bool ok = true;

    // Joins the two parts with a dot only when both exist: "releases[3]" and "review" give
    // "releases[3].review", while an empty key names the object itself.
    std::string Field(std::string_view key) const {
        if (at.empty() || key.empty()) return at + std::string(key);
        return at + "." + std::string(key);
    }
    void Error(std::string_view key, std::string_view what) {
        AddError(errors, file, Field(key), what);
        ok = false;
    }
};

// Unknown fields are all named and reading goes on, so a misspelt key usually shows up twice: here
// as unknown and later as missing under its right name.
void CheckKeys(const json& object, std::initializer_list<std::string_view> keys, JsonContext& ctx) {
    for (const auto& [key, value] : object.items()) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) ctx.Error(key, "unknown field");
    }
}

const json* Member(const json& object, std::string_view key, JsonContext& ctx) {
    const auto it = object.find(std::string(key));
    if (it == object.end()) {
        ctx.Error(key, "missing");
        return nullptr;
    }
    // Points into the caller's JSON value, so it holds only as long as that value does. After a
    // null return the message has already been written and callers just stop.
    return &*it;
}

bool GetInteger(const json& object, std::string_view key, int64_t low, int64_t high, int64_t& out, JsonContext& ctx) {
    const json* value = Member(object, key, ctx);
    if (!value) return false;
    // A number written with a fraction or an exponent is held as floating point, so 3.0 is refused
    // even though its value is whole.
    if (!value->is_number_integer()) {
        ctx.Error(key, "must be a whole number");
        return false;
    }
    // Values beyond the signed 64-bit range are compared as unsigned first, since reading them as
    // int64_t would turn them negative. The upper limit must not be negative, or its own cast
    // would make it huge.
    const bool tooBig = value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(high);
    if (tooBig || value->get<int64_t>() < low || value->get<int64_t>() > high) {
        ctx.Error(key, value->dump() + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return false;
    }
    out = value->get<int64_t>();
    return true;
}

// None: plain text; LeadingFont: a menu caption, which may start with a font code;
// Colours: a line of the text screen, where "·" and "√" are the glyphs they are.
enum class Codes { None, LeadingFont, Colours };

// A text field: converted to code page 437, at most `maxChars` characters. Texts of the
// index and the tables are plain; a menu caption may start with a font code.
bool GetText(const json& object, std::string_view key, size_t maxChars, Codes codes, std::string& out,
             JsonContext& ctx) {
    const json* value = Member(object, key, ctx);
    if (!value) return false;
    if (!value->is_string()) {
        ctx.Error(key, "must be a string");
        return false;
    }
    std::string problem;
    // Conversion comes before the length check, so the limit counts code page bytes, one per
    // character, and not UTF-8 bytes. The output is also written when a later check refuses the
    // text.
    if (!Utf8ToCp437(value->get<std::string>(), out, problem)) {
        ctx.Error(key, problem);
        return false;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<uint8_t>(out[i]);
        if (b != kColourCode && b != kFontCode) {
            if (FontDraws(b)) continue;
            ctx.Error(key, Undrawable(out, i));
            return false;
        }
        // In a colour text the code byte counts as an ordinary glyph and takes no argument, so the
        // byte after it is checked like any other character.
        if (codes == Codes::Colours) continue;
        // Accepted only as the first two bytes and only with a 1 or 2 behind it. A code without a
        // digit, or one further on in the caption, gets the message below.
        const bool leadingFont = codes == Codes::LeadingFont && i == 0 && b == kFontCode && out.size() > 1 &&
                                 (out[1] == '1' || out[1] == '2');
        if (!leadingFont) {
            ctx.Error(key, std::string("character ") + std::to_string(i + 1) +
                               (b == kColourCode ? " is the colour code \"\xC2\xB7\""
                                                 : " is the font code \"\xE2\x88\x9A\"") +
                               (codes == Codes::LeadingFont ? "; a caption may only start with \"\xE2\x88\x9A"
                                                              "1\" or \"\xE2\x88\x9A"
                                                              "2\""
                                                            : "; this text is plain"));
            return false;
        }
        ++i;
    }
    // The leading font code counts as two characters, so a caption limited to 50 has room for 48
    // more behind it. An empty text passes, so callers that need content test for that themselves.
    if (out.size() > maxChars) {
        ctx.Error(key, std::to_string(out.size()) + " characters; at most " + std::to_string(maxChars));
        return false;
    }
    return true;
}

const json* GetArray(const json& root, std::string_view key, JsonContext& ctx) {
    // The root is tested before its member is looked up, so a file that holds a bare array is told
    // what it should hold instead of that a key is missing.
    if (!root.is_object()) {
        ctx.Error("", "the file must hold a JSON object");
        return nullptr;
    }
    const json* array = Member(root, key, ctx);
    if (array && !array->is_array()) {
        ctx.Error(key, "must be an array");
        return nullptr;
    }
    return array;
}

// ---------------------------------------------------------------------------------
// issue.json: the issue's own words, its game types and the sizes it asks for

void ReadIdentity(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path file = dir / "issue.json";
    json root;
    if (!ReadJson(file, root, errors)) return;
    JsonContext top{file, "", errors};
    if (!root.is_object()) {
        top.Error("", "the file must hold a JSON object");
        return;
    }
    // Written out again from the parsed value, so the layout of the source file does not carry
    // over. The library keeps an object's keys sorted, which makes the text the same for the same
    // content whatever the order in the file.
    issue.identityJson = root.dump();
    CheckKeys(root,
              {"title", "date", "published", "credit", "titlePictureShows", "articles", "gameTypes", "exactSizes"},
              top);
    GetText(root, "title", kMaxIssueLineChars, Codes::None, issue.title, top);
    GetText(root, "date", kMaxIssueLineChars, Codes::None, issue.date, top);
    if (GetText(root, "credit", kMaxIssueLineChars, Codes::Colours, issue.credit, top) && issue.credit.empty())
        top.Error("credit", "empty");
    GetText(root, "titlePictureShows", kMaxDescriptionChars, Codes::None, issue.titlePictureShows, top);
    // Guarded by the flag because a title that is absent or of the wrong type also leaves this
    // string empty, and it has already had a message.
    if (issue.title.empty() && top.ok) top.Error("title", "empty; the title line names the issue");
    if (GetText(root, "published", 10, Codes::None, issue.published, top)) {
        const std::string& d = issue.published;
        const bool shaped = d.size() == 10 && d[4] == '-' && d[7] == '-' &&
                            std::all_of(d.begin(), d.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
        const int month = shaped ? std::stoi(d.substr(5, 2)) : 0, day = shaped ? std::stoi(d.substr(8, 2)) : 0;
        if (!shaped || month < 1 || month > 12 || day < 1 || day > 31)
            top.Error("published", "\"" + d + "\" is not a date as YYYY-MM-DD");
    }
    if (const json* articles = Member(root, "articles", top)) {
        if (!articles->is_array() || articles->size() != kBuildArticles) {
            top.Error("articles", "must be an array of the 5 articles' titles, by article number");
        } else {
            for (size_t i = 0; i < kBuildArticles; ++i) {
                JsonContext ctx{file, "articles", errors};
                // GetText reads named members, so the bare array element is wrapped in an object
                // with a single field. A problem with the first title is then named
                // "articles[0].title".
                const json wrapped = {{"title", (*articles)[i]}};
                JsonContext item{file, "articles[" + std::to_string(i) + "]", errors};
                if (GetText(wrapped, "title", kMaxCaptionChars, Codes::LeadingFont, issue.articleTitles[i + 1], item) &&
                    issue.articleTitles[i + 1].empty())
                    item.Error("title", "empty");
                if (!item.ok) top.ok = false;
            }
        }
    }
    if (const json* types = Member(root, "gameTypes", top)) {
        if (!types->is_array() || types->empty() || types->size() > kGameTypeCount) {
            top.Error("gameTypes", "must be an array of 1 to 13 game types");
        } else {
            for (size_t i = 0; i < types->size(); ++i) {
                const json& t = (*types)[i];
                JsonContext ctx{file, "gameTypes[" + std::to_string(i) + "]", errors};
                if (!t.is_object()) {
                    ctx.Error("", "must be an object");
                    top.ok = false;
                    continue;
                }
                CheckKeys(t, {"name", "menu"}, ctx);
                GameTypeSource type;
                GetText(t, "name", kMaxGameTypeChars, Codes::None, type.name, ctx);
                GetText(t, "menu", kMaxCaptionChars, Codes::LeadingFont, type.menu, ctx);
                if (ctx.ok && (type.name.empty() || type.menu.empty())) ctx.Error("", "a name and a menu caption");
                if (!ctx.ok) top.ok = false;
                // Stored even when its name or caption was refused, so the types behind it keep
                // their numbers and the releases' gameTypeIndex values are not reported as well.
                issue.gameTypes.push_back(type);
            }
        }
    }
    // This object is optional. Without it only the general limits apply to the releases, the
    // articles and the module.
    if (const auto it = root.find("exactSizes"); it != root.end()) {
        const json& e = *it;
        JsonContext ctx{file, "exactSizes", errors};
        if (!e.is_object()) {
            ctx.Error("", "must be an object");
            return;
        }
        CheckKeys(e, {"records", "reviewLines", "moduleBytes", "articleBytes"}, ctx);
        int64_t records = 0, lines = 0, module = 0;
        GetInteger(e, "records", 1, kMaxReleaseRecords, records, ctx);
        GetInteger(e, "reviewLines", 1, kMaxIssueLines, lines, ctx);
        // The lower limit is the module's header size, which ReadModule requires in any case.
        // Nothing smaller could be met.
        GetInteger(e, "moduleBytes", 1084, kMaxModuleBytes, module, ctx);
        if (const json* articles = Member(e, "articleBytes", ctx)) {
            if (!articles->is_array() || articles->size() != kBuildArticles) {
                ctx.Error("articleBytes", "must be an array of the 5 article blocks' sizes");
            } else {
                for (size_t i = 0; i < kBuildArticles; ++i) {
                    const json wrapped = {{"size", (*articles)[i]}};
                    JsonContext item{file, "exactSizes.articleBytes[" + std::to_string(i) + "]", errors};
                    // The smallest block is 2 bytes, the length word with no text. The limit is
                    // therefore the text limit plus 2, since the word is counted in the size.
                    int64_t size = 0;
                    if (GetInteger(wrapped, "size", 2, kMaxArticleTextBytes + 2, size, item))
                        issue.exact.articleBytes[i + 1] = static_cast<uint32_t>(size);
                    if (!item.ok) ctx.ok = false;
                }
            }
        }
        // The sizes take effect all together or not at all. An article size may already be stored
        // when another field fails, but the readers look at these values only once the flag below
        // is set.
        if (!ctx.ok) return;
        issue.exact.asked = true;
        issue.exact.records = static_cast<int>(records);
        issue.exact.reviewLines = static_cast<int>(lines);
        issue.exact.moduleBytes = static_cast<uint32_t>(module);
    }
}

// ---------------------------------------------------------------------------------
// groups.json and adverts.json

void ReadGroups(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path file = dir / "groups.json";
    json root;
    if (!ReadJson(file, root, errors)) return;
    JsonContext top{file, "", errors};
    const json* groups = GetArray(root, "groups", top);
    if (!groups) return;
    // A wrong count does not end the reading: the entries that fit the table are still checked, so
    // their own problems appear in the same run.
    if (groups->empty() || groups->size() > kBuildGroups)
        top.Error("groups", std::to_string(groups->size()) + " entries; the group table holds 1 to 14");
    issue.groupCount = static_cast<int>(std::min<size_t>(groups->size(), kBuildGroups));
    for (size_t i = 0; i < groups->size() && i < kBuildGroups; ++i) {
        const json& g = (*groups)[i];
        JsonContext ctx{file, "groups[" + std::to_string(i) + "]", errors};
        if (!g.is_object()) {
            ctx.Error("", "must be an object");
            continue;
        }
        CheckKeys(g, {"tag", "name", "caption", "priorMeggage", "priorScore"}, ctx);
        // Entry 0 of the table stays unused, so a release's groupIndex can be used as the index
        // directly.
        GroupSource& out = issue.groups[i + 1];
        GetText(g, "tag", kMaxTagChars, Codes::None, out.tag, ctx);
        GetText(g, "name", kMaxNameChars, Codes::None, out.name, ctx);
        GetText(g, "caption", kMaxCaptionChars, Codes::LeadingFont, out.caption, ctx);
        int64_t meggage = 0;
        if (GetInteger(g, "priorMeggage", 0, kInt32Max, meggage, ctx)) out.priorMeggage = static_cast<int32_t>(meggage);
        if (const json* score = Member(g, "priorScore", ctx)) {
            const bool number = score->is_number();
            const double v = number ? score->get<double>() : 0.0;
            // Doubling turns a multiple of 0.5 into a whole number: 12.5 gives 25 with no
            // remainder, while 12.25 gives 24.5 and is refused. A value that is not a number is
            // caught by the first half of the test.
            if (!number || std::fmod(v * 2.0, 1.0) != 0.0) {
                ctx.Error("priorScore", "must be a number that is a whole multiple of 0.5");
            } else if (!Real6FromDouble(v, out.priorScore)) {
                ctx.Error("priorScore", score->dump() + " has no exact 6-byte real form");
            }
        }
    }
}

void ReadAdverts(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path file = dir / "adverts.json";
    json root;
    if (!ReadJson(file, root, errors)) return;
    JsonContext top{file, "", errors};
    const json* adverts = GetArray(root, "adverts", top);
    if (!adverts) return;
    // As with the groups, the entries that are present are still read after a wrong count, so one
    // run names their problems too.
    if (adverts->size() != kBuildAdverts)
        top.Error("adverts", std::to_string(adverts->size()) + " entries; the advert menu has exactly 4");
    for (size_t i = 0; i < adverts->size() && i < kBuildAdverts; ++i) {
        const json& a = (*adverts)[i];
        JsonContext ctx{file, "adverts[" + std::to_string(i) + "]", errors};
        if (!a.is_object()) {
            ctx.Error("", "must be an object");
            continue;
        }
        CheckKeys(a, {"caption", "shows"}, ctx);
        GetText(a, "caption", kMaxCaptionChars, Codes::LeadingFont, issue.advertCaptions[i + 1], ctx);
        GetText(a, "shows", kMaxDescriptionChars, Codes::None, issue.advertShows[i + 1], ctx);
    }
}

// ---------------------------------------------------------------------------------
// reviews/*.txt

// Checks the characters of one converted review line: the fonts draw each, a colour code
// has its digit, a font code "1" or "2".
bool CheckLineCharacters(std::string_view line, std::string& problem) {
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<uint8_t>(line[i]);
        if (b != kColourCode && b != kFontCode) {
            if (FontDraws(b)) continue;
            problem = Undrawable(line, i);
            return false;
        }
        // At the end of the line the next byte is taken as zero. That is neither a digit nor a
        // font number, so a code left without its argument is reported instead of being read past
        // the end.
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (b == kColourCode && !(next >= '0' && next <= '9')) {
            problem = "the colour code \"\xC2\xB7\" at byte " + std::to_string(i + 1) + " is not followed by a digit";
            return false;
        }
        if (b == kFontCode && next != '1' && next != '2') {
            problem = "the font code \"\xE2\x88\x9A\" at byte " + std::to_string(i + 1) + " is not followed by 1 or 2";
            return false;
        }
        // Steps over the argument, which has just been checked.
        ++i;
    }
    return true;
}

// Reads one review: its converted lines, each at most 50 bytes.
bool ReadReview(const fs::path& file, std::vector<std::string>& lines, BuildErrors& errors) {
    std::vector<std::string> utf8;
    if (!ReadLines(file, utf8, errors)) return false;
    bool ok = true;
    lines.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const std::string where = std::to_string(i + 1);
        std::string line;
        std::string problem;
        // The order of these tests matters: the later ones work on the converted bytes, and
        // FitsScreen expects each code to have its argument, which CheckLineCharacters makes sure
        // of. Each line gets at most one message.
        if (!Utf8ToCp437(utf8[i], line, problem)) {
            AddError(errors, file, where, problem);
            ok = false;
        } else if (line.size() > kReviewLineTextBytes) {
            AddError(errors, file, where,
                     std::to_string(line.size()) +
                         " bytes after conversion (a colour code counts 2); a review line holds at most 50");
            ok = false;
        } else if (!CheckLineCharacters(line, problem)) {
            AddError(errors, file, where, problem);
            ok = false;
        } else if (!FitsScreen(line)) {
            // Only font 2 can lead here: 50 glyphs in font 1 end at column 10 + 6 * 49 + 5 = 309,
            // while a font code followed by 48 glyphs in font 2 would end at 10 + 7 * 47 + 6 =
            // 345.
            AddError(errors, file, where, "runs past the right edge of the screen (font 2 fits 44 characters a line)");
            ok = false;
        }
        // Refused lines are kept as well, so the line count below is that of the file.
        lines.push_back(std::move(line));
    }
    if (lines.size() > kMaxReviewLines) {
        AddError(errors, file, "",
                 std::to_string(lines.size()) + " lines; a review holds at most " + std::to_string(kMaxReviewLines));
        ok = false;
    }
    return ok;
}

// A path named inside the issue: relative, without "..".
bool InsideIssue(const std::string& name) {
    // The parts of the path are compared whole, so a name such as "a..b.txt" is accepted. A ".."
    // is refused even where the path would lead back inside the folder.
    const fs::path p(name);
    if (name.empty() || p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// ---------------------------------------------------------------------------------
// releases.json

// A record field read from releases.json: its key, its limits and where it goes in the
// ReleaseRecord. A string field's limit is its ShortString's.
struct StringField {
    std::string_view key;
    // The store function is handed text that GetText has already held to this limit.
    size_t maxChars;
    void (*store)(ReleaseRecord& record, std::string_view text);
};
template <auto Member>
constexpr StringField Text(std::string_view key) {
    using Field = std::remove_reference_t<decltype(std::declval<ReleaseRecord&>().*Member)>;
    // The limit is taken from the size of the member's own character array, so it follows the
    // record when that changes. The member is a template argument, so the lambda captures nothing
    // and converts to a plain function pointer.
    return {key, std::tuple_size_v<decltype(Field::chars)>,
            [](ReleaseRecord& record, std::string_view text) { (record.*Member).assign(text); }};
}
// The length is written out and must match the entries. With a larger number the array would still
// compile, but its last entries would have an empty key and a null store function.
constexpr std::array<StringField, 14> kStringFields{
    {Text<&ReleaseRecord::gameName>("gameName"), Text<&ReleaseRecord::fileInfo>("fileInfo"),
     Text<&ReleaseRecord::groupText>("groupText"), Text<&ReleaseRecord::releaseDate>("releaseDate"),
     Text<&ReleaseRecord::distributor>("distributor"), Text<&ReleaseRecord::gameTypeText>("gameTypeText"),
     Text<&ReleaseRecord::soundInfo>("soundInfo"), Text<&ReleaseRecord::videoInfo>("videoInfo"),
     Text<&ReleaseRecord::installNotes1>("installNotes1"), Text<&ReleaseRecord::installNotes2>("installNotes2"),
     Text<&ReleaseRecord::reviewTime>("reviewTime"), Text<&ReleaseRecord::docsInfo>("docsInfo"),
     Text<&ReleaseRecord::cheatsInfo>("cheatsInfo"), Text<&ReleaseRecord::reviewer>("reviewer")}};

struct NumberField {
    std::string_view key;
    int64_t low, high;
    void (*store)(ReleaseRecord& record, int64_t value);
};
template <auto Member>
constexpr NumberField Number(std::string_view key, int64_t low, int64_t high) {
    // The limits have to fit the member they belong to, because the store function narrows the
    // value without a further check. GetInteger enforces them first.
    return {key, low, high, [](ReleaseRecord& record, int64_t value) {
                using Field = std::remove_reference_t<decltype(record.*Member)>;
                // The record holds two kinds of number, little-endian 32-bit ones with a setter
                // and single bytes. The choice is made at compile time for each member.
                if constexpr (std::is_same_v<Field, LittleInt32>) {
                    (record.*Member).set(static_cast<int32_t>(value));
                } else {
                    record.*Member = static_cast<uint8_t>(value);
                }
            }};
}
// The record's firstTextLine and textLineCount are not listed, because PackRecords works them out
// from the reviews. Written into releases.json, they are refused as unknown fields.
constexpr std::array<NumberField, 12> kNumberFields{
    {Number<&ReleaseRecord::diskCount>("diskCount", 0, 255),
     Number<&ReleaseRecord::installedSize>("installedSize", 0, kInt32Max),
     Number<&ReleaseRecord::zipSize>("zipSize", 0, kInt32Max),
     Number<&ReleaseRecord::gameTypeIndex>("gameTypeIndex", 0, 13),
     Number<&ReleaseRecord::groupIndex>("groupIndex", 0, 15), Number<&ReleaseRecord::playability>("playability", 0, 10),
     Number<&ReleaseRecord::graphics>("graphics", 0, 10), Number<&ReleaseRecord::originality>("originality", 0, 10),
     Number<&ReleaseRecord::sound>("sound", 0, 10), Number<&ReleaseRecord::quality>("quality", 0, 255),
     Number<&ReleaseRecord::bonus>("bonus", 0, 255), Number<&ReleaseRecord::penalty>("penalty", 0, 255)}};

struct Release {
    // Only accepted values are entered, so an absent key means a refused field. The transparent
    // comparison lets a string_view find an entry without building a string.
    std::map<std::string, std::string, std::less<>> text;
    std::map<std::string, int64_t, std::less<>> number;
    bool complete = false;  // every field read
};

// The lines of the review page's header that hold record values, with the fields that
// fill them, so that a line running off the screen can be named.
void CheckReviewPageLines(const Release& r, const IssueData& issue, JsonContext& ctx) {
    // These lookups do not test for an absent key, so the record must be complete. CheckRecord
    // returns before calling this for one that is not.
    const auto t = [&](std::string_view key) { return r.text.find(key)->second; };
    const int64_t type = r.number.find("gameTypeIndex")->second;
    const int64_t group = r.number.find("groupIndex")->second;
    // Index 0 shows the record's own text and 15 the fixed word. What remains indexes the group
    // table, so this needs a group table that was read without problems.
    std::string groupName = group == 0    ? t("groupText")
                            : group == 15 ? std::string("Other")
                                          : issue.groups[static_cast<size_t>(group)].tag;
    // The digit stands in a literal of its own because a hex escape takes in all the hex digits
    // that follow it: written together, the code and its "1" would be read as one number too large
    // for a char.
    const std::string c1 =
        "\xFA"
        "1";
    const std::string c4 =
        "\xFA"
        "4";
    struct PageLine {
        std::string text;
        std::string_view fields;
    };
    // The game name alone is set in font 2, where 44 cells fit. Its label takes 10 of them,
    // leaving 34 for the name. The 20-cell labels in font 1 leave 31, which group, distributor,
    // date and the two slashes have to share.
    const std::array<PageLine, 10> lines{{
        {c1 + "Game Name:" + c4 +
             "\xFB"
             "2" +
             t("gameName"),
         "gameName"},
        {c1 + "Game Type         : " + c4 +
             (type == 0 || type > static_cast<int64_t>(issue.gameTypes.size())
                  ? t("gameTypeText")
                  : issue.gameTypes[static_cast<size_t>(type - 1)].name),
         "gameTypeText"},
        {c1 + "File Name/Size    : " + c4 + t("fileInfo"), "fileInfo"},
        {c1 + "Group/Dist./Date  : " + c4 + groupName + "/" + t("distributor") + "/" + t("releaseDate"),
         group == 0 ? "groupText, distributor, releaseDate" : "distributor, releaseDate (with the group's tag)"},
        {c1 + "Installation Notes: " + c4 + t("installNotes1"), "installNotes1"},
        {std::string(20, ' ') + t("installNotes2"), "installNotes2"},
        {c1 + "Sound     : " + c4 + t("soundInfo"), "soundInfo"},
        {c1 + "Video     : " + c4 + t("videoInfo"), "videoInfo"},
        {c1 + "Docs      : " + c4 + t("docsInfo"), "docsInfo"},
        {c1 + "Cheats    : " + c4 + t("cheatsInfo"), "cheatsInfo"},
    }};
    // Each line is checked as a whole because the fields' own length limits do not know about the
    // labels or about values sharing a line.
    for (const PageLine& line : lines) {
        if (FitsScreen(line.text)) continue;
        ctx.Error(line.fields,
                  "the review page line " + Quoted(line.text) + " runs past the right edge of the screen (" +
                      std::to_string(VisibleCells(line.text)) + " characters; 51 fit in font 1, 44 in font 2)");
    }
}

// What the release records share while they are read: the review files named so far,
// the saved reviews' names, each record's review lines.
struct ReleaseReading {
    const fs::path& dir;
    const IssueData& issue;
    // Tells whether the group table can be relied on. When it cannot, checks that need it are
    // skipped, so that one fault in the groups does not bring a message for each release.
    bool groupsOk;
    BuildErrors& errors;
    // This list and the next run in step: entry i of both belongs to record i. A refused record
    // keeps its place with empty contents.
    std::vector<Release> parsed;
    std::vector<std::vector<std::string>> reviews;
    std::set<std::string> reviewFiles;
    std::map<std::string, int> reviewNames;  // .rev file name -> first record
    // Once false it stays false, and then the total of review lines is not judged, because the
    // lines of at least one review are not known.
    bool reviewsOk = true;
};

void CheckRecordCount(int count, const IssueData& issue, JsonContext& top) {
    // One message at most, the general limit before the exact count. The records are read whatever
    // the outcome, but the failed context keeps them from being packed.
    if (count > kMaxReleaseRecords) {
        top.Error("releases", std::to_string(count) + " records; an index holds at most 51 (pages 0..50)");
    } else if (count == 0) {
        top.Error("releases", "no records; an issue reviews at least one release");
    } else if (issue.exact.asked && count != issue.exact.records) {
        top.Error("releases", std::to_string(count) + " records; issue.json asks for exactly " +
                                  std::to_string(issue.exact.records) + " (" +
                                  Grouped(int64_t{issue.exact.records} * kReleaseRecordBytes) + " bytes)");
    }
}

// The record's fields, and its review file read (in.reviewsOk false when it cannot be had).
void ReadRecordFields(const json& rec, int i, ReleaseReading& in, JsonContext& ctx) {
    // The allowed keys come from the two field tables, so a field added there is accepted here
    // without another change.
    std::vector<std::string_view> keys{"review"};
    for (const auto& f : kStringFields) keys.push_back(f.key);
    for (const auto& f : kNumberFields) keys.push_back(f.key);
    for (const auto& [key, value] : rec.items())
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) ctx.Error(key, "unknown field");
    Release& r = in.parsed[static_cast<size_t>(i)];
    for (const auto& f : kStringFields) {
        std::string value;
        // A refused value is left out of the map, and the size comparison at the end notices the
        // gap.
        if (GetText(rec, f.key, f.maxChars, Codes::None, value, ctx)) r.text.emplace(std::string(f.key), value);
    }
    for (const auto& f : kNumberFields) {
        int64_t value = 0;
        if (GetInteger(rec, f.key, f.low, f.high, value, ctx)) r.number.emplace(std::string(f.key), value);
    }
    // The cases go from cheap to costly, and the file is opened only for a name that is well
    // formed and new. The insertion is itself the test for a repeat, so a name stays registered
    // even if its file then fails.
    const json* review = Member(rec, "review", ctx);
    if (!review) {
        in.reviewsOk = false;
    } else if (!review->is_string() || !InsideIssue(review->get<std::string>())) {
        ctx.Error("review", "must name a file inside the issue folder, such as \"reviews/01-name.txt\"");
        in.reviewsOk = false;
    } else if (!in.reviewFiles.insert(review->get<std::string>()).second) {
        ctx.Error("review", "\"" + review->get<std::string>() + "\" is already the review of an earlier record");
        in.reviewsOk = false;
    } else if (!ReadReview(in.dir / review->get<std::string>(), in.reviews[static_cast<size_t>(i)], in.errors)) {
        in.reviewsOk = false;
        // ReadReview writes its messages straight to the shared list, past this context, so its
        // failure has to be entered here.
        ctx.ok = false;
    }
    // The sizes compare what was stored with what the tables ask for. The functions that follow
    // look fields up without testing and depend on this.
    r.complete = ctx.ok && r.text.size() == kStringFields.size() && r.number.size() == kNumberFields.size();
}

// A whole record's checks across its fields: its group and game type among the issue's,
// its saved review's name its own, its page's lines on the screen.
void CheckRecord(int i, ReleaseReading& in, JsonContext& ctx) {
    Release& r = in.parsed[static_cast<size_t>(i)];
    const int64_t group = r.number.find("groupIndex")->second;
    // Index 0 passes because it is not above the count, and 15 by its own test. With 12 groups in
    // the file, 13 and 14 are refused.
    if (in.groupsOk && group > in.issue.groupCount && group != kOtherGroupIndex) {
        ctx.Error("groupIndex", std::to_string(group) + " names no group: groups.json has " +
                                    std::to_string(in.issue.groupCount) + " (0 and 15 are \"Other\")");
        // Withdraws the record from the list and meggage checks, where its index would count
        // towards a group that does not exist. The game type is still checked before the return
        // below, so both faults are named.
        r.complete = false;
    }
    const int64_t type = r.number.find("gameTypeIndex")->second;
    if (type > static_cast<int64_t>(in.issue.gameTypes.size())) {
        ctx.Error("gameTypeIndex", std::to_string(type) + " names no game type: issue.json has " +
                                       std::to_string(in.issue.gameTypes.size()) + " (0 is \"Other\")");
        r.complete = false;
    }
    if (!r.complete) return;
    const std::string& name = r.text.find("gameName")->second;
    if (name.empty()) ctx.Error("gameName", "empty; every release needs its name");
    // The review is saved under a name made of the first eight characters; DOS names
    // do not tell capitals from small letters.
    std::string stem = ReviewFileName(name);
    // Takes off the four characters of the extension, dot included. What ReviewFileName returns
    // must therefore be at least that long.
    stem.resize(stem.size() - 4);
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Names that give an empty stem are not compared with each other.
    if (!stem.empty()) {
        // An insertion that fails leaves the entry as it was, so further clashes are also reported
        // against the first record that had the name.
        const auto [it, fresh] = in.reviewNames.emplace(stem, i);
        if (!fresh)
            ctx.Error("gameName", "its first eight characters give the same review file " + Quoted(stem + ".REV") +
                                      " as releases[" + std::to_string(it->second) + "]");
    }
    // Comes last because it reads the group's tag, which is sound only if the groups are and the
    // index has been checked above.
    if (in.groupsOk) CheckReviewPageLines(r, in.issue, ctx);
}

// The lists: a group's or a type's list holds 14 releases below its two header lines,
// the "Other" lists 16.
void CheckLists(const std::vector<Release>& parsed, JsonContext& top) {
    // Incomplete records are left out, so an overfull list is judged on releases whose group and
    // type are known to be right.
    std::map<int64_t, std::vector<int>> byGroup, byType;
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (!parsed[i].complete) continue;
        const int64_t g = parsed[i].number.find("groupIndex")->second;
        const int64_t t = parsed[i].number.find("gameTypeIndex")->second;
        // Indices 0 and 15 share one list, so ten releases under 0 and seven under 15 make 17, one
        // over the limit of 16. For the types, 0 becomes 14, a key that no real type has, since
        // they end at 13.
        byGroup[(g == 0 || g == 15) ? 15 : g].push_back(static_cast<int>(i));
        byType[t == 0 ? 14 : t].push_back(static_cast<int>(i));
    }
    const auto check = [&](const std::map<int64_t, std::vector<int>>& lists, int64_t otherKey, std::string_view field,
                           const std::string& other, const std::string& one) {
        for (const auto& [key, members] : lists) {
            const size_t cap = key == otherKey ? kMaxOtherReleases : kMaxListReleases;
            if (members.size() <= cap) continue;
            // The message names records by their position from 0, the same number that the
            // "releases[3]" form uses.
            std::string what = (key == otherKey ? other : one + " " + std::to_string(key)) + " holds " +
                               std::to_string(members.size()) + " releases; its list has room for " +
                               std::to_string(cap) + " (releases";
            // Appended piece by piece: GCC 12 at -O2 takes " " + a temporary string for an
            // overlapping copy inside std::string (a false -Wrestrict).
            for (int m : members) what.append(" ").append(std::to_string(m));
            top.Error(field, what + ")");
        }
    };
    check(byGroup, 15, "groupIndex", "the \"Other\" list (groupIndex 0 and 15)", "group");
    check(byType, 14, "gameTypeIndex", "the \"Other\" list (gameTypeIndex 0)", "game type");
}

// Meggage is summed in signed 32 bits: per group, with the earlier issues, and over all
// groups for the rankings' totals.
void CheckMeggage(const std::vector<Release>& parsed, const IssueData& issue, JsonContext& top) {
    // Summed in 64 bits, so the sum itself cannot wrap before it is compared. Releases under 0 or
    // 15 belong to no group and are left out.
    int64_t cumulative = 0;
    for (const Release& r : parsed) {
        if (!r.complete) continue;
        const int64_t g = r.number.find("groupIndex")->second;
        if (g >= 1 && g <= kBuildGroups) cumulative += r.number.find("zipSize")->second;
    }
    for (int g = 1; g <= kBuildGroups; ++g) cumulative += issue.groups[static_cast<size_t>(g)].priorMeggage;
    // One comparison is enough for the group totals as well: sizes and earlier meggage are not
    // negative, so no partial sum can exceed the whole.
    if (cumulative > kInt32Max)
        top.Error("zipSize", "the groups' meggage with priorMeggage sums to " + Grouped(cumulative) +
                                 ", beyond the 2,147,483,647 a signed 32-bit total holds");
}

// The review lines in all: one block's worth, or the exact count the issue asks for.
bool CheckReviewLines(const ReleaseReading& in, int count, size_t totalLines) {
    const IssueData& issue = in.issue;
    if (totalLines > static_cast<size_t>(kMaxIssueLines)) {
        AddError(in.errors, in.dir / "reviews", "",
                 "the reviews hold " + Grouped(static_cast<int64_t>(totalLines)) +
                     " lines in all; kebissue.txt holds at most 1,092 (65,535 bytes, one block)");
        return false;
    }
    // With a wrong number of records the line total would be off as well, and that fault has its
    // own message. The exact total is therefore judged only when the records match.
    if (issue.exact.asked && (!issue.exact.records || count == issue.exact.records) &&
        totalLines != static_cast<size_t>(issue.exact.reviewLines)) {
        AddError(in.errors, in.dir / "reviews", "",
                 "the reviews hold " + std::to_string(totalLines) + " lines in all; issue.json asks for exactly " +
                     std::to_string(issue.exact.reviewLines) + " (" +
                     Grouped(int64_t{issue.exact.reviewLines} * kReviewLineBytes) + " bytes)");
        return false;
    }
    return true;
}

// The two issue files: the records in index order, their review lines back to back.
void PackRecords(const ReleaseReading& in, size_t totalLines, IssueData& issue) {
    const size_t count = in.parsed.size();
    // Both buffers start as zeros at their final size. What a short review text leaves of its slot
    // stays zero.
    issue.issueIndex.assign(count * kReleaseRecordBytes, 0);
    issue.reviewText.assign(totalLines * kReviewLineBytes, 0);
    size_t line = 0;
    for (size_t i = 0; i < count; ++i) {
        const Release& r = in.parsed[i];
        ReleaseRecord record{};
        // Lines are counted from 0 across all reviews: reviews of 20, 30 and 10 lines start at 0,
        // 20 and 50. The index order must therefore be the order in which the text is copied.
        record.firstTextLine.set(static_cast<int32_t>(line));
        // The lookups are not tested, so this runs only when each record is complete, which the
        // caller's flag stands for.
        for (const auto& f : kStringFields) f.store(record, r.text.find(f.key)->second);
        for (const auto& f : kNumberFields) f.store(record, r.number.find(f.key)->second);
        const auto& lines = in.reviews[i];
        // Fits a byte only because ReadReview has held the review to its limit of lines.
        record.textLineCount = static_cast<uint8_t>(lines.size());
        std::memcpy(issue.issueIndex.data() + i * kReleaseRecordBytes, &record, sizeof record);
        for (const std::string& text : lines) {
            // The text has no terminator and no length of its own here; ReadReview has limited it
            // to fewer bytes than would reach the next slot.
            std::memcpy(issue.reviewText.data() + line * kReviewLineBytes, text.data(), text.size());
            ++line;
        }
    }
}

void ReadReleases(const fs::path& dir, IssueData& issue, bool groupsOk, BuildErrors& errors) {
    const fs::path file = dir / "releases.json";
    json root;
    if (!ReadJson(file, root, errors)) return;
    JsonContext top{file, "", errors};
    const json* releases = GetArray(root, "releases", top);
    if (!releases) return;
    const auto count = static_cast<int>(releases->size());
    CheckRecordCount(count, issue, top);

    ReleaseReading in{dir, issue, groupsOk, errors, {}, {}, {}, {}, true};
    // Both lists get their full size before the loop, so a record is reached by its index even
    // when earlier ones were refused.
    in.parsed.resize(static_cast<size_t>(count));
    in.reviews.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const json& rec = (*releases)[static_cast<size_t>(i)];
        JsonContext ctx{file, "releases[" + std::to_string(i) + "]", errors};
        if (!rec.is_object()) {
            ctx.Error("", "must be an object");
            in.reviewsOk = false;
            top.ok = false;
            continue;
        }
        ReadRecordFields(rec, i, in, ctx);
        // A record with gaps goes no further, since CheckRecord looks up its fields without
        // testing for them. Its problems have been reported by then.
        if (in.parsed[static_cast<size_t>(i)].complete) CheckRecord(i, in, ctx);
        if (!ctx.ok || !in.parsed[static_cast<size_t>(i)].complete) top.ok = false;
    }
    CheckLists(in.parsed, top);
    if (groupsOk) CheckMeggage(in.parsed, issue, top);
    size_t totalLines = 0;
    for (const auto& lines : in.reviews) totalLines += lines.size();
    // Needs all the reviews: one that could not be read would make the total too small and bring a
    // second, misleading message.
    if (in.reviewsOk && !CheckReviewLines(in, count, totalLines)) top.ok = false;
    // Index and text are written together or not at all, so a refused source leaves both tables
    // empty.
    if (top.ok) PackRecords(in, totalLines, issue);
}

// ---------------------------------------------------------------------------------
// articles/N-slug.txt

void ReadArticles(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path folder = dir / "articles";
    std::array<std::vector<fs::path>, kBuildArticles + 1> found;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        AddError(errors, folder, "", "missing (the five articles live here)");
        return;
    }
    // The folder is listed once and the files are sorted into places by their leading digit.
    // Directory order is not defined, so nothing is reported about a number until all the names
    // have been seen.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Files with another extension are passed over in silence; a text file without a valid
        // number is an error, so a misnamed article is not simply taken as absent.
        if (entry.path().extension() != ".txt") continue;
        const bool numbered = name.size() > 2 && name[0] >= '1' && name[0] <= '5' && name[1] == '-';
        if (!numbered) {
            AddError(errors, entry.path(), "", "not an article name: articles are N-slug.txt with N = 1..5");
            continue;
        }
        found[static_cast<size_t>(name[0] - '0')].push_back(entry.path());
    }
    for (int n = 1; n <= kBuildArticles; ++n) {
        auto& files = found[static_cast<size_t>(n)];
        if (files.empty()) {
            AddError(errors, folder / (std::to_string(n) + "-*.txt"), "", "missing: article " + std::to_string(n));
            continue;
        }
        if (files.size() > 1) {
            // Sorted so that the message is the same on each machine. Neither file is read,
            // because nothing tells which one is meant.
            std::sort(files.begin(), files.end());
            AddError(errors, files[1], "",
                     "a second article " + std::to_string(n) + " beside " + files[0].filename().string());
            continue;
        }
        const fs::path& file = files[0];
        std::vector<uint8_t> bytes;
        if (!ReadBytes(file, bytes, errors)) continue;
        bool ok = true;
        int lineNumber = 1;
        size_t lineLength = 0;
        std::string lineText;
        for (uint8_t b : bytes) {
            if (b == '\n') {
                // Length is tested before width, so an overlong line gets one message. A line of
                // exactly 52 characters passes here and depends on the second test, where a 52nd
                // glyph would end at column 321.
                if (lineLength > kMaxArticleLineChars) {
                    AddError(errors, file, std::to_string(lineNumber),
                             std::to_string(lineLength) + " characters; an article line holds at most 52");
                    ok = false;
                } else if (!FitsScreen(lineText)) {
                    AddError(errors, file, std::to_string(lineNumber),
                             "runs past the right edge of the screen: the viewer shows 51 characters, so a 52nd must "
                             "be a space");
                    ok = false;
                }
                ++lineNumber;
                lineLength = 0;
                lineText.clear();
                continue;
            }
            // A wrong byte is reported and still counted as a character, so the line numbers and
            // lengths that follow stay right.
            if (!FontDraws(b)) {
                std::string what;
                if (b == '\r') {
                    what = "carriage return; lines end with LF alone";
                } else if (b >= 0x20 && b <= 0x7E) {
                    // Only the four signs from 7Bh to 7Eh reach this case. The byte is not yet
                    // part of the line, so it is appended for the call, and the current length is
                    // then its index.
                    what = Undrawable(lineText + static_cast<char>(b), lineLength);
                } else {
                    what =
                        "byte " + std::to_string(b) + " is not printable ASCII (no colour or font codes in articles)";
                }
                AddError(errors, file, std::to_string(lineNumber), what);
                ok = false;
            }
            ++lineLength;
            lineText.push_back(static_cast<char>(b));
        }
        // The last line's length is checked only when its LF is met, so a text without one must
        // not pass. An empty file has no such line and is accepted.
        if (!bytes.empty() && bytes.back() != '\n') {
            AddError(errors, file, std::to_string(lineNumber), "the text must end with a line end (LF)");
            ok = false;
        }
        // The size is that of the converted text: 100 bytes with 10 line ends become 110. The line
        // count is one higher than the number of LFs because the position behind the last one is a
        // line too, here the 11th.
        const auto lfs = static_cast<uint32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        const uint32_t size = static_cast<uint32_t>(bytes.size()) + lfs;  // every LF becomes CR LF
        const int lines = static_cast<int>(lfs) + 1;
        // Zero when no exact sizes were asked for, which is why the flag is tested before the
        // value is used.
        const uint32_t want = issue.exact.articleBytes[static_cast<size_t>(n)];
        if (issue.exact.asked && size + 2 != want) {
            AddError(errors, file, "",
                     Grouped(size) + " bytes with CR LF line ends; issue.json asks for a block of exactly " +
                         Grouped(want) + " (" + Grouped(want - 2) + " bytes of text and the length word)");
            ok = false;
        } else if (size > kMaxArticleTextBytes || lines > kMaxArticleLines) {
            AddError(errors, file, "",
                     Grouped(size) + " bytes in " + std::to_string(lines) +
                         " lines with CR LF line ends (counting the empty line after the last line end); the page "
                         "viewer holds at most 5,000 bytes in 125 lines");
            ok = false;
        }
        if (!ok) continue;
        auto& block = issue.articleBlock[static_cast<size_t>(n)];
        // The length word counts itself and is stored low byte first: a text of 985 bytes gives
        // 987, or 3DBh, written as DBh, 03h. The text limit keeps this well within 16 bits.
        const uint32_t length = size + 2;
        block = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        for (uint8_t b : bytes) {
            // The CR is put in while copying, which makes the block exactly as long as the size
            // worked out above.
            if (b == '\n') block.push_back('\r');
            block.push_back(b);
        }
    }
}

// ---------------------------------------------------------------------------------
// pictures/*.png

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // DecodePng first fills this with the PNG's 8-bit values; ReadPicture then reduces them in
    // place. A caller may use the palette only after ReadPicture has succeeded.
    std::array<uint8_t, 768> palette{};  // 6-bit values; entries past the PNG's are 0
    int paletteEntries = 0;
};

struct PngSource {
    // The same object is handed to libpng twice, as the source of the bytes and as the place for
    // an error text, so both callbacks can find it.
    const std::vector<uint8_t>* bytes;
    size_t position;
    std::string error;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The error call does not return: it ends in PngFail, which jumps back to DecodePng. The copy
    // below is therefore never reached with too few bytes.
    if (source->position + length > source->bytes->size()) png_error(png, "the file is cut short");
    std::memcpy(out, source->bytes->data() + source->position, length);
    source->position += length;
}

void PngFail(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    // The text is copied before the jump because the library's message need not last beyond it.
    // The string belongs to DecodePng's own PngSource and is still alive after the jump.
    source->error = message;
    std::longjmp(png_jmpbuf(png), 1);
}

// Warnings are dropped: a picture that libpng can still read is judged by its size, its entries
// and its palette.
void PngWarn(png_structp, png_const_charp) {}

// Decodes an indexed-colour PNG into one byte a pixel and its palette. No object with a
// destructor is created between setjmp and the end of the reading.
bool DecodePng(const std::vector<uint8_t>& bytes, Picture& picture, std::vector<png_bytep>& rows,
               std::string& problem) {
    PngSource source{&bytes, 0, {}};
    // The signature is tested without moving the read position, so libpng reads the same eight
    // bytes again from the start.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        problem = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngFail, PngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Covers both failures: libpng accepts null handles here and frees whichever of the two
        // was created.
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "out of memory";
        return false;
    }
    // Reached a second time, with a non-zero value, when a libpng call below fails. Neither handle
    // is changed after this line, so both still have their values after the jump and can be
    // released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = source.error.empty() ? std::string("not a readable PNG") : "not a readable PNG: " + source.error;
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    // Set before the header is read, so that a file claiming huge dimensions is refused before
    // memory is taken for it. At the limit the pixels need 4096 * 4096 bytes, 16 MiB.
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "not an indexed-colour (palette) PNG";
        return false;
    }
    // Pictures of 1, 2 or 4 bits a pixel are spread to one byte each, with the entry numbers
    // unchanged. The row pointers below count on one byte a pixel.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    // Puts the settings above into effect, so it has to follow them and come before the image is
    // read.
    png_read_update_info(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    // The row list belongs to the caller because a jump out of a failed read would skip the
    // destructor of a vector created here.
    rows.resize(height);
    // The rows point into the pixel buffer, so that must not be resized again before the reading
    // ends.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.pixels.data() + static_cast<size_t>(y) * width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    // Remembers how many entries the file really has, so that ReadPicture can find pixels that
    // point beyond them.
    picture.paletteEntries = std::min(count, 256);
    for (int i = 0; i < picture.paletteEntries; ++i) {
        picture.palette[static_cast<size_t>(3 * i)] = entries[i].red;
        picture.palette[static_cast<size_t>(3 * i + 1)] = entries[i].green;
        picture.palette[static_cast<size_t>(3 * i + 2)] = entries[i].blue;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct EntryRange {
    // Both ends are included.
    int low, high;
};

// Reads a picture of the given size whose pixels use only the listed entries, and turns
// its PNG palette back into 6-bit values.
bool ReadPicture(const fs::path& file, int width, int height, std::initializer_list<EntryRange> allowed,
                 std::string_view allowedText, Picture& picture, BuildErrors& errors) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(file, bytes, errors)) return false;
    std::vector<png_bytep> rows;
    std::string problem;
    if (!DecodePng(bytes, picture, rows, problem)) {
        AddError(errors, file, "", problem);
        return false;
    }
    bool ok = true;
    // Ends here without looking further: the ranges are meant for the right picture, and the
    // coordinates in the message below are worked out from the expected width.
    if (picture.width != width || picture.height != height) {
        AddError(errors, file, "size",
                 "is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels, must be " +
                     std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    for (int i = 0; i < picture.paletteEntries * 3; ++i) {
        const uint8_t c = picture.palette[static_cast<size_t>(i)];
        // The two lowest bits of a component must repeat its two highest. 182 gives v = 45 and 45
        // * 4 + 2 = 182 again, so it passes; 183 also gives 45 and is refused.
        const auto v = static_cast<uint8_t>(c >> 2);
        if (static_cast<uint8_t>(v << 2 | v >> 4) != c) {
            static constexpr const char* kComponent[] = {"red", "green", "blue"};
            AddError(errors, file, "palette entry " + std::to_string(i / 3),
                     std::string(kComponent[i % 3]) + " " + std::to_string(c) +
                         " is not a 6-bit value v stored as (v << 2) | (v >> 4)");
            ok = false;
            // Stops at the first wrong component. A palette made of ordinary 8-bit colours would
            // otherwise bring hundreds of messages.
            break;
        }
        picture.palette[static_cast<size_t>(i)] = v;
    }
    std::array<bool, 256> may{};
    for (const EntryRange& r : allowed)
        for (int e = r.low; e <= r.high; ++e) may[static_cast<size_t>(e)] = true;
    size_t outside = 0;
    size_t first = 0;
    size_t beyondPalette = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint8_t p = picture.pixels[i];
        // Counted apart from the allowed ranges: an advert may use all 256 entries by range and
        // still point beyond the palette that its own file carries.
        if (p >= picture.paletteEntries) ++beyondPalette;
        if (!may[p]) {
            // Only the first pixel outside the ranges is kept, to give the message a place. The
            // others are just counted, so one wrong area does not flood the report.
            if (outside == 0) first = i;
            ++outside;
        }
    }
    if (outside > 0) {
        // Turns the index back into a position: at a width of 320, pixel 1000 is x = 40, y = 3.
        const size_t x = first % static_cast<size_t>(width), y = first / static_cast<size_t>(width);
        AddError(errors, file, "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")",
                 "uses entry " + std::to_string(picture.pixels[first]) + "; this picture may use " +
                     std::string(allowedText) + " (" + std::to_string(outside) + " pixels outside)");
        ok = false;
    }
    if (beyondPalette > 0) {
        AddError(errors, file, "palette",
                 std::to_string(picture.paletteEntries) + " entries, but " + std::to_string(beyondPalette) +
                     " pixels use entries beyond them");
        ok = false;
    }
    return ok;
}

void ReadPictures(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path folder = dir / "pictures";
    Picture p;
    // Only the pixels are taken. The colours for this picture come from StartupColourTable.json,
    // although the PNG's own palette still has to pass the 6-bit check.
    if (ReadPicture(folder / "StartupPicture.png", 320, 200, {{0, 193}, {199, 200}, {230, 255}},
                    "0..200 and 230..255 but not 194..198 (the prompt's entries)", p, errors))
        issue.startupPicture = p.pixels;
    // Cleared before each further picture because DecodePng writes only the entries that its PNG
    // has. After a longer palette, a shorter one would keep colours of the picture before.
    p = {};
    if (ReadPicture(folder / "MenuBackdrop.png", 320, 200, {{0, 0}, {130, 255}}, "0 and 130..255", p, errors)) {
        issue.menuBackdrop = p.pixels;
        issue.menuPalette = p.palette;
    }
    p = {};
    // This palette is checked but not kept either; only the menu backdrop and the adverts pass
    // theirs on.
    if (ReadPicture(folder / "PageBackdrop.png", 320, 200, {{121, 178}}, "121..178", p, errors))
        issue.pageBackdrop = p.pixels;
    for (int n = 1; n <= kBuildAdverts; ++n) {
        p = {};
        // Adverts are one row shorter than the other pictures, so a full screen of 200 rows is
        // refused here.
        if (ReadPicture(folder / ("AdvertPicture" + std::to_string(n) + ".png"), 320, 199, {{0, 255}}, "0..255", p,
                        errors)) {
            issue.advertPicture[static_cast<size_t>(n)] = p.pixels;
            issue.picturePalette[static_cast<size_t>(n)] = p.palette;
        }
    }
}

// ---------------------------------------------------------------------------------
// palettes/StartupColourTable.json and music/keb.snd

void ReadStartupColours(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path file = dir / "palettes" / "StartupColourTable.json";
    json root;
    if (!ReadJson(file, root, errors)) return;
    JsonContext top{file, "", errors};
    const json* colours = GetArray(root, "colours", top);
    if (!colours) return;
    CheckKeys(root, {"colours"}, top);
    // With another count the loop below would read past the end or leave colours unset, so the
    // entries are not looked at.
    if (colours->size() != 256) {
        top.Error("colours", std::to_string(colours->size()) + " entries; the table has exactly 256");
        return;
    }
    for (size_t k = 0; k < 256; ++k) {
        const json& c = (*colours)[k];
        const std::string at = "colours[" + std::to_string(k) + "]";
        bool good = c.is_array() && c.size() == 3;
        for (size_t j = 0; good && j < 3; ++j) {
            // A number too large for 64 signed bits turns negative when it is read and fails the
            // lower limit. The loop condition ends the entry at its first wrong component.
            good = c[j].is_number_integer() && c[j].get<int64_t>() >= 0 && c[j].get<int64_t>() <= 63;
            if (good) issue.startupColourTable[3 * k + j] = static_cast<uint8_t>(c[j].get<int64_t>());
        }
        // One message per entry, and the loop goes on, so all wrong colours are named together.
        // The values are 6-bit already and need no conversion, unlike those from a PNG.
        if (!good) top.Error(at, c.dump() + " is not [r, g, b] with values 0..63");
    }
}

// One note of the module as the player reads it.
struct ModuleNote {
    int period;
    int sample;  // 0 = none
    int effect;
    int parameter;
};

ModuleNote NoteAt(const std::vector<uint8_t>& module, int pattern, int row, int channel) {
    // Patterns follow the 1,084-byte header, each with 64 rows of 4 channels of 4 bytes, 1,024 in
    // all. Channels count from 1: pattern 2, row 3, channel 4 starts at 1084 + 2048 + 48 + 12 =
    // 3192. ReadModule has made sure that the file is long enough.
    const uint8_t* b = module.data() + 1084 + 1024 * static_cast<size_t>(pattern) + 16 * static_cast<size_t>(row) +
                       4 * static_cast<size_t>(channel - 1);
    // The sample number is split over two bytes and the period over one and a half. The bytes 11h,
    // ACh, 2Ch, 20h give period 1ACh = 428, sample 10h + 2 = 18, effect Ch and parameter 20h.
    return {(b[0] & 0x0F) << 8 | b[1], (b[0] & 0x10) | b[2] >> 4, b[2] & 0x0F, b[3]};
}

std::string EffectName(const ModuleNote& note) {
    char text[8];
    // Written the way trackers show it, one digit for the effect and two for its parameter: effect
    // 10 with parameter 15 becomes A0F.
    std::snprintf(text, sizeof text, "%X%02X", note.effect, note.parameter);
    return text;
}

// Orders count from 0 as trackers show them; a pattern in no order is named without one.
std::string NotePlace(const std::vector<uint8_t>& module, int order, int pattern, int row, int channel) {
    // A negative order asks for a search: the first place in the order table that names the
    // pattern is used. All 128 entries are looked at, including those behind the song's length.
    if (order < 0) {
        for (int k = 0; k < 128 && order < 0; ++k)
            if (module[952 + static_cast<size_t>(k)] == pattern) order = k;
    }
    return (order < 0 ? std::string("in no order, ") : "order " + std::to_string(order) + " ") + "pattern " +
           std::to_string(pattern) + " row " + std::to_string(row) + " channel " + std::to_string(channel);
}

// What is wrong with a note's effect, or empty: the module uses only what the player
// does, in the forms where other players agree with it.
std::string EffectProblem(const ModuleNote& note, int songLength) {
    const std::string name = "effect " + EffectName(note);
    switch (note.effect) {
        case 0x0:
            return note.parameter == 0
                       ? ""
                       : name + " is an arpeggio, which the player does not play; effect 0 only with 00";
        case 0x1:
        case 0x2:
            return "";
        case 0xA:
            // One of the two nibbles has to be zero. A40 and A03 pass, and A00 too; for A43 the
            // message offers exactly those first two as replacements.
            return (note.parameter & 0x0F) == 0 || (note.parameter & 0xF0) == 0
                       ? ""
                       : name + " slides the volume both up and down, where players differ; give one nibble (" +
                             EffectName({0, 0, 0xA, note.parameter & 0xF0}) + " or " +
                             EffectName({0, 0, 0xA, note.parameter & 0x0F}) + ")";
        case 0xB:
            // Orders count from 0, so the parameter must be below the length: in a song of 20
            // orders B13 leads to the last one, 19, and B14 is refused.
            return note.parameter < songLength ? ""
                                               : name + " jumps to order " + std::to_string(note.parameter) +
                                                     ", beyond the song's orders 0.." + std::to_string(songLength - 1);
        case 0xC:
            return note.parameter <= 64 ? "" : name + " sets a volume above 64 (40h)";
        case 0xD:
            return note.parameter == 0
                       ? ""
                       : name + " breaks to a row, but the player starts every pattern at row 0; D only with 00";
        case 0xF:
            // Zero is taken out first because it has a different effect elsewhere from the values
            // above 1Fh, and so needs its own explanation.
            if (note.parameter == 0)
                return name + " stops the song in other players, where this one ignores it; F only with 01..1F";
            return note.parameter <= 0x1F ? ""
                                          : name +
                                                " sets the tempo in other players, where this one counts it as ticks a "
                                                "row; F only with 01..1F";
        default:
            return name +
                   " is not one the player does (it does notes and samples, 0 with 00, 1, 2, A, B, C, D with 00, F "
                   "01..1F)";
    }
}

// Every note of every loaded pattern uses an effect the player does, in an agreed form;
// then the song is walked as the player plays it, and a sample number given without a
// period must name the channel's current sample: the player keeps the playing sample
// and only takes the volume back, where other players switch to the sample given.
void CheckModuleNotes(const fs::path& file, const std::vector<uint8_t>& module, int songLength, int patterns,
                      BuildErrors& errors) {
    // Covers all the patterns that the order table makes the module carry, also those the song
    // never reaches. No order is being followed here, so the place is looked up from the pattern.
    for (int p = 0; p < patterns; ++p)
        for (int row = 0; row < 64; ++row)
            for (int c = 1; c <= 4; ++c) {
                const std::string problem = EffectProblem(NoteAt(module, p, row, c), songLength);
                if (!problem.empty()) AddError(errors, file, NotePlace(module, -1, p, row, c), problem);
            }

    // The walk starts at order 0 with no channel holding a sample. A pattern ends after
    // its last row or after the channel whose D or B is met first; the channels behind
    // it in that row are not read. After the song's last order the song starts again.
    // Which orders follow each other does not depend on the samples, so the orders run
    // into a loop, and after its second round the channels start every round alike:
    // two visits of each order see every state the player can reach.
    std::array<int, 4> current{};
    std::array<int, 128> visits{};
    // A pattern can be met several times, in other orders or in the second round. The note's place
    // is packed into one number, (pattern * 64 + row) * 4 + channel, which is different for each
    // note.
    std::set<int> reported;  // pattern, row and channel of a note already named
    int order = 0;
    // Two visits for each of at most 128 orders bound the walk, even when the song jumps in a
    // circle. A jump beyond the song fails the first test, which also keeps the index inside the
    // table.
    while (order < songLength && visits[static_cast<size_t>(order)] < 2) {
        ++visits[static_cast<size_t>(order)];
        const int pattern = module[952 + static_cast<size_t>(order)];
        // The following order, or the first after the last. A D effect leaves this as it is and
        // only a B replaces it.
        int next = order + 1 < songLength ? order + 1 : 0;
        bool ended = false;
        for (int row = 0; row < 64 && !ended; ++row) {
            for (int c = 1; c <= 4 && !ended; ++c) {
                const ModuleNote note = NoteAt(module, pattern, row, c);
                int& sample = current[static_cast<size_t>(c - 1)];
                // The insertion stands last, so only notes that really have the problem are
                // recorded, and only their first finding is reported.
                if (note.period == 0 && note.sample != 0 && note.sample != sample &&
                    reported.insert((pattern * 64 + row) * 4 + c).second) {
                    AddError(
                        errors, file, NotePlace(module, order, pattern, row, c),
                        "sample " + std::to_string(note.sample) + " without a period " +
                            (sample == 0 ? std::string("before the channel has a sample; give it with a period first")
                                         : "while the channel's sample is " + std::to_string(sample) +
                                               ": the player goes on playing sample " + std::to_string(sample) +
                                               ", where other players switch; give a period or sample " +
                                               std::to_string(sample)));
                }
                // Has to follow the comparison, which needs the sample from before this note. It
                // is also set after a reported one, so the next notes are compared with the newly
                // named sample.
                if (note.sample != 0) sample = note.sample;
                if (note.effect == 0xB) next = note.parameter;  // beyond the song: named above, the walk ends
                ended = note.effect == 0xB || note.effect == 0xD;
            }
        }
        order = next;
    }
}

void ReadModule(const fs::path& dir, IssueData& issue, BuildErrors& errors) {
    const fs::path file = dir / "music" / "keb.snd";
    std::vector<uint8_t> bytes;
    if (!ReadBytes(file, bytes, errors)) return;
    if (issue.exact.asked && bytes.size() != issue.exact.moduleBytes) {
        AddError(errors, file, "",
                 Grouped(static_cast<int64_t>(bytes.size())) + " bytes; issue.json asks for exactly " +
                     Grouped(issue.exact.moduleBytes));
        return;
    }
    // Guards the fixed offsets read below, the highest of which is byte 1083. It comes after the
    // exact size, so a module gets one message about its length.
    if (bytes.size() < 1084 || bytes.size() > kMaxModuleBytes) {
        AddError(errors, file, "",
                 Grouped(static_cast<int64_t>(bytes.size())) +
                     " bytes; a module has its 1,084-byte header and at most 131,070 bytes (two blocks of 65,535)");
        return;
    }
    if (std::memcmp(bytes.data() + 1080, "M.K.", 4) != 0) {
        AddError(errors, file, "format tag", "bytes 1080..1083 must be \"M.K.\" (31 samples, 4 channels)");
        return;
    }
    const int songLength = bytes[950];
    if (songLength < 1 || songLength > 128) {
        AddError(errors, file, "songLength", std::to_string(songLength) + " is outside 1..128");
        return;
    }
    int patterns = 0;
    for (int k = 0; k < 128; ++k) {
        // All 128 entries count, also those behind the song's length: the highest number plus one
        // tells how many patterns lie in front of the samples. Orders 0, 3 and 1 mean four
        // patterns, although number 2 is not used.
        const int p = bytes[static_cast<size_t>(952 + k)];
        if (p > 127) {
            AddError(errors, file, "order " + std::to_string(k), "pattern " + std::to_string(p) + " is outside 0..127");
            return;
        }
        patterns = std::max(patterns, p + 1);
    }
    size_t samples = 0;
    for (int s = 0; s < 31; ++s) {
        const size_t at = 20 + 30 * static_cast<size_t>(s);
        // Sample lengths are stored high byte first and in words of two bytes: 01h, 00h is 256
        // words or 512 bytes. The 31 records of 30 bytes start at 20 and end at 950, where the
        // song length stands.
        samples += 2 * static_cast<size_t>(bytes[at + 22] << 8 | bytes[at + 23]);
    }
    // A file may be longer than this but not shorter. The test also covers the pattern data, so
    // NoteAt can read without checks of its own.
    const size_t end = 1084 + 1024 * static_cast<size_t>(patterns) + samples;
    if (end > bytes.size()) {
        AddError(errors, file, "",
                 std::to_string(patterns) + " patterns and " + Grouped(static_cast<int64_t>(samples)) +
                     " sample bytes need " + Grouped(static_cast<int64_t>(end)) + " bytes; the file has " +
                     Grouped(static_cast<int64_t>(bytes.size())));
        return;
    }
    // CheckModuleNotes returns nothing, so its outcome is read from the growth of the message
    // list. The bytes are handed over only if nothing was added.
    const size_t before = errors.messages.size();
    CheckModuleNotes(file, bytes, songLength, patterns, errors);
    if (errors.messages.size() == before) issue.module = std::move(bytes);
}

}  // namespace

bool ReadIssue(const fs::path& issueDir, IssueData& issue, BuildErrors& errors) {
    // The list may already hold messages from the caller, so success is measured against this
    // starting count and not against an empty list.
    const size_t before = errors.messages.size();
    std::error_code ec;
    if (!fs::is_directory(issueDir, ec)) {
        AddError(errors, issueDir, "", "not a folder");
        return false;
    }
    // Clears what an earlier read may have left. The game types in particular are appended, and
    // would otherwise pile up. When the folder itself is refused above, the caller's issue stays
    // untouched.
    issue = {};
    issue.issueDir = issueDir;
    // Has to run first: it supplies the game types and the exact sizes that the readers for
    // releases, articles and module compare against.
    ReadIdentity(issueDir, issue, errors);
    ReadGroups(issueDir, issue, errors);
    // Taken before the adverts are read, so that their problems do not count. A fault in
    // issue.json does, and also holds back the release checks that need the groups.
    const bool groupsOk = errors.messages.size() == before;
    ReadAdverts(issueDir, issue, errors);
    ReadReleases(issueDir, issue, groupsOk, errors);
    ReadArticles(issueDir, issue, errors);
    ReadPictures(issueDir, issue, errors);
    ReadStartupColours(issueDir, issue, errors);
    ReadModule(issueDir, issue, errors);
    // The readers return nothing, so a later one runs even after an earlier one failed, and this
    // count alone decides the result.
    return errors.messages.size() == before;
}
