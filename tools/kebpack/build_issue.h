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

// Every problem found, one message each: "FILE: FIELD: what" or "FILE:LINE: what".
struct BuildErrors {
    std::vector<std::string> messages;
};
void AddError(BuildErrors& errors, const std::filesystem::path& file, std::string_view where, std::string_view what);

// UTF-8 to code page 437. False with `problem` set when the text is not UTF-8 or holds a
// character (a control character included) that has no code page 437 form.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem);

// The character a code page 437 byte shows, as UTF-8, for messages; empty for 00h.
std::string Cp437Character(uint8_t byte);

// A count with a comma between groups of three digits, for messages: 67,978.
std::string Grouped(int64_t n);

// The 6-byte real of `value` (exponent biased by 129 in byte 0, 39-bit fraction, sign in
// bit 7 of byte 5). False when the value is not exactly representable.
bool Real6FromDouble(double value, std::array<uint8_t, 6>& real);

constexpr int kBuildGroups = 14;
constexpr int kBuildAdverts = 4;
constexpr int kBuildArticles = 5;
constexpr uint32_t kBuildModuleBytes = 67978;
constexpr int kBuildIssueRecords = 23;  // 9,499 bytes
constexpr int kBuildIssueLines = 602;   // 36,120 bytes
constexpr int kBuildPictureBytes = 64000;
constexpr int kBuildAdvertBytes = 63680;  // 320 x 199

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

// The generated C++ sources, by file name, that define the symbols of resources.h.
std::vector<std::pair<std::string, std::string>> GenerateResourceSources(const IssueData& issue,
                                                                         const std::vector<BuiltResource>& resources);

// Writes NAME.blk / NAME.bin for every resource and the generated sources into `outDir`.
bool WriteIssueOutputs(const IssueData& issue, const std::vector<BuiltResource>& resources,
                       const std::filesystem::path& outDir, BuildErrors& errors);

// The names of the generated sources, in the order GenerateResourceSources gives them.
inline constexpr std::array<std::string_view, 3> kGeneratedSources{"resource_blocks.cpp", "resource_pictures.cpp",
                                                                   "resource_tables.cpp"};
