/*
 * Turns a script's text into a list of input events stamped with virtual machine time.
 * ReadScriptText fetches a bounded amount of text, then ParseScript walks it line by line with a
 * running clock `at`: wait and click move the clock on, and the other commands leave it where it
 * is. Events are appended in script order, so their times do not go backwards. The first bad line
 * ends the parse with one message, and events from the lines before it stay in the caller's
 * vector, which is of use only after a true result.
 */
#include "platform/headless/headless_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr double kLongestWait = 1e6;    // seconds
constexpr double kLongestScript = 1e9;  // seconds, well inside the clock's range

bool ParseNumber(const std::string& word, double& value) { return ParseDecimal(word, true, value); }

// The limit itself is outside the range: with 320, "319" passes and "320" does not. The comparison
// is made on the double, before the cast, so a 15-digit number is refused instead of overflowing
// the int.
bool ParseCoordinate(const std::string& word, int limit, int& value) {
    double v;
    if (!ParseDecimal(word, false, v) || v >= limit) return false;
    value = static_cast<int>(v);
    return true;
}

// Without the cast, a platform with signed char would see bytes from 0x80 up, such as those of
// UTF-8 text, as negative and so as control bytes.
bool ControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A line as a message can show it: its first kScriptQuoteBytes, control bytes as \xNN.
std::string Printable(const std::string& line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The cut is made on the raw bytes, before escaping, so the quote can come out longer than the
    // bound: an ESC byte becomes the four characters \x1B.
    for (char c : line.substr(0, kScriptQuoteBytes)) {
        if (ControlByte(c) && c != '\t') {
            out += "\\x";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    if (line.size() > kScriptQuoteBytes) out += "...";
    return out;
}

// A file name in the current directory: no path, nothing hidden.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

}  // namespace

bool ParseDecimal(std::string_view word, bool fraction, double& value) {
    size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
    // Fifteen digits keep the whole part exact in a double. A word such as ".5" fails here for
    // want of a leading digit, and `value` keeps its old content on every false return.
    if (digits == 0 || digits > 15) return false;
    size_t end = digits;
    if (fraction && end < word.size() && word[end] == '.') {
        size_t decimals = 0;
        while (end + 1 + decimals < word.size() && word[end + 1 + decimals] >= '0' && word[end + 1 + decimals] <= '9')
            ++decimals;
        // A point needs a digit after it, so "2." is refused while "2.5" passes.
        if (decimals == 0) return false;
        end += 1 + decimals;
    }
    if (end != word.size()) return false;
    // The copy gives strtod the terminating zero that a string_view need not have.
    value = std::strtod(std::string(word).c_str(), nullptr);
    return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    int64_t at = 0;
    // One tick more than the whole ticks of a retrace period, so a click's button stays down for
    // longer than one retrace.
    const int64_t frame = kTimerClock / kRetraceHz + 1;
    auto fail = [&](const std::string& why) {
        error = "script line " + std::to_string(lineNumber) + ": " + why + ": \"" + Printable(raw) + "\"";
        return false;
    };
    size_t end = 0;  // where the line read last ends in the text
    while (std::getline(in, raw)) {
        ++lineNumber;
        // The 1 stands for the newline. A last line without one is counted a byte too long, which
        // is why the check below also asks for the text's real size.
        end += raw.size() + 1;
        // A carriage return from a CRLF ending is not held against the line: 1,024 bytes plus the
        // CR still pass.
        if (raw.size() > kScriptLineMostBytes + (!raw.empty() && raw.back() == '\r' ? 1 : 0))
            return fail("the line is longer than its bound of " + std::to_string(kScriptLineMostBytes) + " bytes");
        // The line that holds the first byte past the script's bound.
        if (text.size() > kScriptMostBytes && end > kScriptMostBytes)
            return fail("the script goes past its bound of " + std::to_string(kScriptMostBytes) + " bytes");
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#') continue;
        if (std::any_of(raw.begin(), raw.end(), [](char c) { return ControlByte(c) && c != '\t'; }))
            return fail("a control byte in the line");
        std::string line = raw.substr(start);
        std::string command = line.substr(0, line.find_first_of(" \t"));
        // Just one separator is dropped, so further blanks belong to the text: `type` followed by
        // two spaces and A types a space, then A.
        std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        std::istringstream words(rest);
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        ScriptEvent e;
        e.at = at;
        e.line = lineNumber;
        if (command == "wait") {
            double s;
            if (args.size() != 1 || !ParseNumber(args[0], s) || s < 0 || s > kLongestWait)
                return fail("wait takes a number of seconds from 0 to 1000000");
            // A wait makes no event; it only shifts the commands after it. The bound on one wait
            // and the check of the sum after it keep the tick count well inside 64 bits.
            at += static_cast<int64_t>(std::llround(s * kTimerClock));
            if (at > static_cast<int64_t>(kLongestScript * kTimerClock))
                return fail("the script runs past 1000000000 seconds");
        } else if (command == "key") {
            if (args.size() != 1 || !KeyStrokeByName(args[0], e.key)) return fail("unknown key");
            e.kind = ScriptEvent::Key;
            events.push_back(e);
        } else if (command == "type") {
            if (rest.empty()) return fail("type takes a text");
            if (rest.size() > kTypeTextMostCharacters)
                return fail("type takes a text of at most " + std::to_string(kTypeTextMostCharacters) + " characters");
            // Every character becomes its own key event, all at the same time.
            for (char c : rest) {
                if (!KeyStrokeForCharacter(c, e.key)) return fail(std::string("no key types '") + c + "'");
                e.kind = ScriptEvent::Key;
                events.push_back(e);
            }
        } else if (command == "mouse" || command == "click") {
            if (args.size() != 2 || !ParseCoordinate(args[0], pc::kScreenWidth, e.x) ||
                !ParseCoordinate(args[1], pc::kScreenHeight, e.y))
                return fail(command + " takes a screen position X Y (0..319, 0..199)");
            e.kind = ScriptEvent::Mouse;
            events.push_back(e);
            if (command == "click") {
                e.kind = ScriptEvent::Press;
                events.push_back(e);
                // The clock itself moves, not just the release's stamp, so the next command cannot
                // come before the button is up.
                at += frame;
                e.at = at;
                e.kind = ScriptEvent::Release;
                events.push_back(e);
            }
        } else if (command == "press" || command == "release") {
            if (!args.empty()) return fail(command + " takes nothing");
            e.kind = command == "press" ? ScriptEvent::Press : ScriptEvent::Release;
            events.push_back(e);
        } else if (command == "shot" || command == "remove") {
            if (args.size() != 1 || !PlainFileName(args[0])) return fail(command + " takes a file name without a path");
            e.kind = command == "shot" ? ScriptEvent::Shot : ScriptEvent::Remove;
            e.text = args[0];
            events.push_back(e);
        } else {
            return fail("unknown command '" + command + "'");
        }
    }
    return true;
}

bool ReadScriptText(std::FILE* file, std::string& text) {
    text.clear();
    char block[16384];
    while (text.size() <= kScriptMostBytes) {
        // The last request shrinks to what is left up to one byte past the bound: sixteen full
        // blocks make 262,144 bytes, then a single byte is asked for.
        const size_t want = std::min(sizeof block, kScriptMostBytes + 1 - text.size());
        const size_t got = std::fread(block, 1, want, file);
        text.append(block, got);
        // fread comes back short only at the end of the input or on an error, and ferror tells the
        // two apart.
        if (got < want) return !std::ferror(file);
    }
    return true;
}
