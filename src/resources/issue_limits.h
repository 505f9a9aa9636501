// The limits of an issue: what the issue format, the magazine's tables and its screens
// can hold. The issue builder enforces them on an issue's sources and the issue loader
// on an issue file, so that anything that builds also opens and shows. Needs no machine.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kAdvertCount = 4;   // the advert menu's four pictures
constexpr int kArticleCount = 5;  // the five article blocks the menus open
constexpr int kGroupCount = 14;   // the group table's entries (release lists 9..22)
constexpr int kGameTypeCount = 13;

constexpr int kMaxReleaseRecords = 51;              // record numbers are page numbers 0..50
constexpr int kMaxReviewLines = 105;                // one review's text lines
constexpr int kMenuEntries = 16;                    // a menu's entries, a release list's too
constexpr int kMaxListReleases = kMenuEntries - 2;  // a group's or a type's list: 2 for its header
constexpr int kMaxOtherReleases = kMenuEntries;     // the "Other" list has no header
constexpr uint16_t kReleaseRecordBytes = 413;
constexpr uint16_t kReviewLineBytes = 60;

// A data file is written with one 16-bit block write, so each of the three unpacked
// blocks behind it holds at most 65,535 bytes: the module is two such blocks.
constexpr uint32_t kMaxBlockBytes = 65535;
constexpr uint32_t kMaxModuleBytes = 2 * kMaxBlockBytes;
constexpr int kMaxIssueLines = static_cast<int>(kMaxBlockBytes / kReviewLineBytes);  // 1,092

constexpr uint32_t kScreenPictureBytes = 64000;  // 320 x 200
constexpr uint32_t kAdvertPictureBytes = 63680;  // 320 x 199
constexpr size_t kPaletteBytes = 768;

// An article is one page-viewer text: at most 5,000 bytes (CR LF line ends) in at most
// 125 lines of at most 52 characters.
constexpr uint32_t kMaxArticleTextBytes = 5000;
constexpr int kMaxArticleLines = 125;
constexpr int kMaxArticleLineChars = 52;

// Texts, in code page 437 characters.
constexpr size_t kMaxGroupTagChars = 15;
constexpr size_t kMaxGroupNameChars = 32;
constexpr size_t kMaxCaptionChars = 50;        // a menu caption
constexpr size_t kMaxGameTypeChars = 17;       // a game type's name on the review page
constexpr size_t kMaxIssueLineChars = 50;      // the title, date and credit lines
constexpr size_t kMaxDescriptionChars = 1000;  // what a picture shows, for readers who do not see it
