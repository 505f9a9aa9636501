// The issue builder: reads the sources under issue/, checks every size and limit the
// magazine relies on, packs the compressed resources and writes the files the build
// links in. Used by `kebpack build` and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "implode_encode.h"
#include "resources/issue_limits.h"
#include "text/cp437.h"

// Every problem found, one message each: "FILE: FIELD: what" or "FILE:LINE: what".
struct BuildErrors {
    std::vector<std::string> messages;
};
void AddError(BuildErrors& errors, const std::filesystem::path& file, std::string_view where, std::string_view what);

// A count with a comma between groups of three digits, for messages: 67,978.
std::string Grouped(int64_t n);

// The 6-byte real of `value` (exponent biased by 129 in byte 0, 39-bit fraction, sign in
// bit 7 of byte 5). False when the value is not exactly representable.
bool Real6FromDouble(double value, std::array<uint8_t, 6>& real);

constexpr int kBuildGroups = kGroupCount;
constexpr int kBuildAdverts = kAdvertCount;
constexpr int kBuildArticles = kArticleCount;
constexpr int kBuildPictureBytes = kScreenPictureBytes;
constexpr int kBuildAdvertBytes = kAdvertPictureBytes;

// The exact sizes an issue may ask for in issue.json ("exactSizes"): the builder then
// refuses any other. Issue 2 asks for its own: 23 records, 602 review lines, a module of
// 67,978 bytes and articles of 987, 1,649, 3,250, 2,388 and 1,252 bytes (blocks, the
// length word counted).
struct ExactSizes {
    bool asked = false;
    int records = 0;
    int reviewLines = 0;
    uint32_t moduleBytes = 0;
    std::array<uint32_t, kBuildArticles + 1> articleBytes{};  // 1..5
};

struct GameTypeSource {
    std::string name;  // code page 437, the review page's name, at most 17
    std::string menu;  // the game-type menu's caption, at most 50
};

struct GroupSource {
    std::string tag;      // code page 437, at most 15
    std::string name;     // at most 32
    std::string caption;  // the group menu's caption, at most 50
    int32_t priorMeggage = 0;
    std::array<uint8_t, 6> priorScore{};
};

// The issue, checked and converted: every table at its final size and format.
struct IssueData {
    std::filesystem::path issueDir;   // where the sources were read, for messages
    std::vector<uint8_t> module;      // "keb.snd"
    std::vector<uint8_t> issueIndex;  // "kebissue.idx"
    std::vector<uint8_t> reviewText;  // "kebissue.txt"
    std::vector<uint8_t> startupPicture;
    std::array<std::vector<uint8_t>, kBuildAdverts + 1> advertPicture;  // 1..4
    std::vector<uint8_t> menuBackdrop;
    std::vector<uint8_t> pageBackdrop;
    std::array<uint8_t, 768> menuPalette{};
    std::array<std::array<uint8_t, 768>, kBuildAdverts + 1> picturePalette{};  // 1..4
    std::array<uint8_t, 768> startupColourTable{};
    std::array<std::vector<uint8_t>, kBuildArticles + 1> articleBlock;  // 1..5: length word, text
    std::array<GroupSource, kBuildGroups + 1> groups;                   // 1..14
    std::array<std::string, kBuildAdverts + 1> advertCaptions;          // 1..4
    std::array<std::string, kBuildAdverts + 1> advertShows;             // 1..4: what the picture shows
    int groupCount = 0;                                                 // groups 1..groupCount
    std::vector<GameTypeSource> gameTypes;                              // game types 1..n at 0..n-1
    // issue.json: the issue's own words (code page 437), its UTF-8 source texts for the
    // issue file, and the sizes it asks for.
    std::string title, date, credit, published, titlePictureShows;
    std::array<std::string, kBuildArticles + 1> articleTitles;  // 1..5
    std::string identityJson;                                   // issue.json as read, UTF-8
    ExactSizes exact;
};

// Reads and checks every source of the issue in `issueDir`. False when anything is wrong;
// `errors` then holds every problem found.
bool ReadIssue(const std::filesystem::path& issueDir, IssueData& issue, BuildErrors& errors);

// A resource as the build writes it: compressed ones as the flags word followed by the
// stream, plain ones as their bytes.
struct BuiltResource {
    std::string name;  // ModuleBlockA, AdvertPicture1, MenuPalette, ArticleBlock1, ...
    bool compressed = false;
    uint16_t flags = 0;
    uint32_t unpackedSize = 0;
    std::vector<uint8_t> bytes;
};

// The encoder that packs the blocks: ImplodeEncode, or a stand-in in tests.
using BlockEncoder = std::vector<uint8_t> (*)(const uint8_t* data, size_t size, uint16_t flags, ImplodeEnding* ending);

// Packs the compressed resources with their catalogue flags and lists the plain ones.
// Every packed block is decoded again and compared; false when one does not come back
// exactly, does not fit the 16-bit packed size or cannot be packed at all (the encoder
// fails), each such block named.
bool PackIssue(const IssueData& issue, std::vector<BuiltResource>& resources, BuildErrors& errors,
               BlockEncoder encode = ImplodeEncode);

// The issue file: a ZIP archive of stored entries, "issue.json" (the manifest: the
// issue's words and tables and the list of resources) first, then each resource as
// NAME.blk or NAME.bin. The same bytes for the same sources.
bool WriteIssueFile(const IssueData& issue, const std::vector<BuiltResource>& resources, std::vector<uint8_t>& file,
                    std::string& error);
constexpr const char* kIssueFileName = "issue.corvanta";

// Reads, checks and packs the sources in `issueDir` into an issue file's bytes. False with
// every problem in `errors`.
bool BuildIssueFile(const std::filesystem::path& issueDir, std::vector<uint8_t>& file, BuildErrors& errors,
                    BlockEncoder encode = ImplodeEncode);

// The generated C++ source, by file name, that carries the issue file in a program.
std::vector<std::pair<std::string, std::string>> GenerateResourceSources(const std::vector<uint8_t>& issueFile);

// Writes NAME.blk / NAME.bin for every resource, the issue file and the generated source
// into `outDir`.
bool WriteIssueOutputs(const IssueData& issue, const std::vector<BuiltResource>& resources,
                       const std::filesystem::path& outDir, BuildErrors& errors);

// The names of the generated sources, in the order GenerateResourceSources gives them.
inline constexpr std::array<std::string_view, 1> kGeneratedSources{"carried_issue.cpp"};
