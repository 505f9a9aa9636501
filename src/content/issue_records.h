// The two issue files, as the issue builder writes them and the magazine reads them.
//
// "kebissue.idx": one 413-byte ReleaseRecord per release, record n at byte 413 x n.
// "kebissue.txt": 60-byte ReviewLineRecords, record k at byte 60 x k; bytes 0..49 hold
// one line of review text padded with NUL or space, bytes 50..59 are never shown.
// No header, no trailer; integers little-endian; a string of at most N characters is a
// length byte and N character bytes (ShortString<N>), the bytes behind the text
// undefined. Characters are code page 437.
//
// This header is the one description of both formats: the builder (tools/kebpack) and
// the reader (src/content) include it, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "resources/issue_limits.h"
#include "text/short_string.h"

// A signed 32-bit little-endian field, byte-aligned as it stands in the record.
struct LittleInt32 {
    std::array<uint8_t, 4> bytes{};
    int32_t value() const {
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    }
    void set(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (std::size_t k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(u >> (8 * k));
    }
};

struct ReleaseRecord {
    LittleInt32 firstTextLine;  // first ReviewLineRecord of the review
    ShortString<35> gameName;   // list caption and page heading
    ShortString<29> fileInfo;   // archive name and size as text
    uint8_t diskCount;
    ShortString<10> groupText;  // the group, when groupIndex is 0
    ShortString<11> releaseDate;
    ShortString<8> distributor;
    LittleInt32 installedSize;     // bytes
    LittleInt32 zipSize;           // bytes: the release's meggage
    ShortString<35> gameTypeText;  // the type, when gameTypeIndex is 0
    ShortString<40> soundInfo;
    ShortString<40> videoInfo;
    uint8_t gameTypeIndex;  // 1..13 GameTypeTable; 0 unclassified
    uint8_t groupIndex;     // 1..14 GroupTable; 0 groupText; 15 "Other"
    uint8_t textLineCount;  // 0..105
    ShortString<29> installNotes1;
    ShortString<29> installNotes2;
    ShortString<10> reviewTime;
    ShortString<40> docsInfo;
    ShortString<40> cheatsInfo;
    ShortString<20> reviewer;
    uint8_t playability;  // ratings 0..10
    uint8_t graphics;
    uint8_t originality;
    uint8_t sound;
    uint8_t quality;  // points added to the score
    uint8_t bonus;    // points added to the score
    uint8_t penalty;  // points taken from the score
};

static_assert(sizeof(ReleaseRecord) == kReleaseRecordBytes && alignof(ReleaseRecord) == 1);
static_assert(offsetof(ReleaseRecord, gameName) == 4 && offsetof(ReleaseRecord, diskCount) == 70 &&
              offsetof(ReleaseRecord, installedSize) == 103 && offsetof(ReleaseRecord, zipSize) == 107 &&
              offsetof(ReleaseRecord, gameTypeIndex) == 229 && offsetof(ReleaseRecord, installNotes1) == 232 &&
              offsetof(ReleaseRecord, reviewer) == 385 && offsetof(ReleaseRecord, penalty) == 412);

constexpr uint16_t kReviewLineTextBytes = 50;
using ReviewLineRecord = std::array<char, kReviewLineBytes>;

constexpr uint8_t kOtherGroupIndex = 15;

constexpr const char* kIssueIndexName = "kebissue.idx";
constexpr const char* kReviewTextName = "kebissue.txt";
