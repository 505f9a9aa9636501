// Reading the issue files: the release records, the review text, the score of a release
// and the issue's compiled-in tables. Every file operation is checked at once; any
// failure (a missing or short file, a record or text range beyond its end) ends the run
// through the fatal-error screen with the DOS error number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "content/issue_records.h"
#include "platform/pc.h"
#include "text/real6.h"

// The one release record held in memory: every read of the index lands here.
extern ReleaseRecord CurrentRelease;
void ResetCurrentRelease();  // every byte 0 (an empty gameName)

// Record n of "kebissue.idx" into CurrentRelease (open, seek, read, close).
void ReadReleaseRecord(uint8_t n);

// Sequential reading for the list builder: open the index, then while not at its end
// read the next record into CurrentRelease, then close. An index of more than 51
// records is rejected (fatal) before anything is read.
pc::RecordFile OpenIssueIndex();
bool MoreReleases(pc::RecordFile& index);
void ReadNextRelease(pc::RecordFile& index);
void CloseIssueIndex(pc::RecordFile& index);

// The review text of a record: its textLineCount records from firstTextLine.
using ReviewText = std::array<ReviewLineRecord, kMaxReviewLines>;
void ReadReviewText(const ReleaseRecord& record, ReviewText& lines);

// The group's name on the review page: the GroupTable tag, "Other" for 15, or the
// record's own groupText for 0.
std::string_view ReleaseGroupTag(const ReleaseRecord& record);
// The type's name: GameTypeTable entry, or the record's own gameTypeText for 0.
std::string_view ReleaseGameType(const ReleaseRecord& record);

// zipSize / 500000 + (R / 2 + bonus - penalty + quality), each step a Real6 operation.
Real6 GameScore(const ReleaseRecord& record);

// Whether the open issue's index and review text hold together: every record's lines
// inside the review text, its group and game type among the issue's, no list longer than
// its menu. False with `why`. Decodes the two blocks; needs no machine.
bool CheckIssueRecords(std::string& why);
