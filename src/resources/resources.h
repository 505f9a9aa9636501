// The resources the magazine carries, and the operations that bring them out.
//
// The data lives in tables that the issue builder (kebpack build) generates from the
// sources under issue/; this header is their one description.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A compressed resource: the 16-bit flags word stands in the two bytes before `stream`.
struct ResourceBlock {
    const uint8_t* stream = nullptr;  // first stream byte
    uint16_t packedSize = 0;          // stream bytes, the flags word not counted
    uint32_t unpackedSize = 0;
};

inline uint16_t BlockFlags(const ResourceBlock& block) {
    return static_cast<uint16_t>(block.stream[-2] | block.stream[-1] << 8);
}

constexpr uint32_t kModuleHalfBytes = 33989;
constexpr uint32_t kIssueIndexBytes = 9499;
constexpr uint32_t kReviewTextBytes = 36120;
constexpr uint32_t kAdvertPictureBytes = 63680;  // 320 x 199
constexpr int kAdvertCount = 4;
constexpr int kArticleCount = 5;
constexpr int kGroupCount = 14;

extern const ResourceBlock ModuleBlockA;                                 // first half of "keb.snd"
extern const ResourceBlock ModuleBlockB;                                 // second half of "keb.snd"
extern const ResourceBlock IssueIndexBlock;                              // "kebissue.idx"
extern const ResourceBlock ReviewTextBlock;                              // "kebissue.txt"
extern const ResourceBlock StartupPicture;                               // 320 x 200
extern const std::array<ResourceBlock, kAdvertCount + 1> AdvertPicture;  // 1..4

extern const std::array<uint8_t, 64000> MenuBackdrop;  // entries 0 and 130..255
extern const std::array<uint8_t, 64000> PageBackdrop;  // entries 121..178
extern const std::array<uint8_t, 768> MenuPalette;
extern const std::array<std::array<uint8_t, 768>, kAdvertCount + 1> PicturePalette;  // 1..4
// Rotated in place by the start-up screen; nothing else reads it.
extern std::array<uint8_t, 768> StartupColourTable;
// Puts the built-in colours back into StartupColourTable.
void ResetStartupColourTable();

// The five article blocks back to back, each a 16-bit length (counting itself) and text.
extern const std::array<uint8_t, 9526> ArticleBlocks;

// Issue tables (code page 437 texts), numbered from 1; entry 0 is unused.
struct GroupTableEntry {
    std::string_view tag;   // short tag: the review page
    std::string_view name;  // long name: list headers and rankings
};
extern const std::array<GroupTableEntry, kGroupCount + 1> GroupTable;
extern const std::array<std::string_view, kGroupCount + 1> GroupCaptions;  // the group menu
extern const std::array<int32_t, kGroupCount + 1> PriorMeggage;
extern const std::array<std::array<uint8_t, 6>, kGroupCount + 1> PriorScore;  // 6-byte reals
extern const std::array<std::string_view, kAdvertCount + 1> AdvertCaptions;   // the advert menu
// What each advert picture shows, every text on it and the scene, for readers who do not
// see it.
extern const std::array<std::string_view, kAdvertCount + 1> AdvertShows;

// Writes "keb.snd", "kebissue.idx" and "kebissue.txt" into the current directory.
void WriteDataFiles();
// One step of WriteDataFiles: `block` decoded into a heap buffer of its unpacked size and
// written with one write to the file `name` in the current directory, which is created
// (an existing file is truncated) or, for Append, opened and written at its end (a
// missing file is then fatal). A block that does not decode to exactly its unpacked size
// stops the run with runtime error 13 (invalid data).
enum class WriteMode : uint8_t { Create, Append };
void WriteDataFile(const ResourceBlock& block, const char* name, WriteMode mode);
// Copies the menu backdrop to the whole screen.
void CopyMenuBackdrop();
// Copies the first `rows` rows of the page backdrop to the top of the screen.
void CopyPageBackdrop(uint16_t rows);
