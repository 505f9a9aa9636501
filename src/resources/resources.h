// The resources the magazine carries, and the operations that bring them out.
//
// The data comes from an issue file, which the issue builder (kebpack build) makes from
// an issue's sources; this header is the one description of what the magazine reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "resources/issue_limits.h"

// A compressed resource: the 16-bit flags word stands in the two bytes before `stream`.
struct ResourceBlock {
    const uint8_t* stream = nullptr;  // first stream byte
    uint16_t packedSize = 0;          // stream bytes, the flags word not counted
    uint32_t unpackedSize = 0;
};

inline uint16_t BlockFlags(const ResourceBlock& block) {
    return static_cast<uint16_t>(block.stream[-2] | block.stream[-1] << 8);
}

// The issue the magazine shows: the one it carries, or an issue file opened at the start
// of the run (issue_file.h). Every table below is filled from it, and holds nothing else.
extern ResourceBlock ModuleBlockA;                                 // first half of "keb.snd"
extern ResourceBlock ModuleBlockB;                                 // second half of "keb.snd"
extern ResourceBlock IssueIndexBlock;                              // "kebissue.idx"
extern ResourceBlock ReviewTextBlock;                              // "kebissue.txt"
extern ResourceBlock StartupPicture;                               // 320 x 200
extern std::array<ResourceBlock, kAdvertCount + 1> AdvertPicture;  // 1..4

extern std::array<uint8_t, kScreenPictureBytes> MenuBackdrop;  // entries 0 and 130..255
extern std::array<uint8_t, kScreenPictureBytes> PageBackdrop;  // entries 121..178
extern std::array<uint8_t, kPaletteBytes> MenuPalette;
extern std::array<std::array<uint8_t, kPaletteBytes>, kAdvertCount + 1> PicturePalette;  // 1..4
// Rotated in place by the start-up screen; nothing else reads it.
extern std::array<uint8_t, kPaletteBytes> StartupColourTable;
// Puts the issue's own colours back into StartupColourTable.
void ResetStartupColourTable();

// The five article blocks back to back, each a 16-bit length (counting itself) and text.
extern std::span<const uint8_t> ArticleBlocks;

// Issue tables (code page 437 texts), numbered from 1; entry 0 is unused. Groups past
// IssueGroupCount are empty.
struct GroupTableEntry {
    std::string_view tag;   // short tag: the review page
    std::string_view name;  // long name: list headers and rankings
};
extern int IssueGroupCount;  // 1..14
extern std::array<GroupTableEntry, kGroupCount + 1> GroupTable;
extern std::array<std::string_view, kGroupCount + 1> GroupCaptions;  // the group menu
extern std::array<int32_t, kGroupCount + 1> PriorMeggage;
extern std::array<std::array<uint8_t, 6>, kGroupCount + 1> PriorScore;  // 6-byte reals
extern std::array<std::string_view, kAdvertCount + 1> AdvertCaptions;   // the advert menu
// What each advert picture shows, every text on it and the scene, for readers who do not
// see it.
extern std::array<std::string_view, kAdvertCount + 1> AdvertShows;

// The game types: their names on the review page (GameTypeTable) and their captions in
// the game-type menu, 1..IssueGameTypeCount.
extern int IssueGameTypeCount;  // 1..13
extern std::array<std::string_view, kGameTypeCount + 1> GameTypeTable;
extern std::array<std::string_view, kGameTypeCount + 1> GameTypeCaptions;

// The issue's own words: its title line ("Corvanta  Issue# 2 '93"), the date line and the
// credit line of the closing text, its publication date (ISO 8601, for the archive
// edition), what the start-up picture shows, and the articles' titles by block (1..5).
struct IssueWords {
    std::string_view title;
    std::string_view date;
    std::string_view credit;
    std::string_view published;
    std::string_view titlePictureShows;
    std::array<std::string_view, kArticleCount + 1> articleTitles;
};
extern IssueWords issueWords;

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
