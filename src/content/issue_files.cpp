// The issue files: the release records of "kebissue.idx", the review text of
// "kebissue.txt", the names behind a record's index numbers and the score of a release.
//
// Every open, seek, read and close is checked at once by the platform's fatal forms; on
// top of that each range is checked before it is read, so a damaged file ends the run
// with a clear error number instead of a read beyond what the file or the buffer holds:
//   100 (read error)   a record number or a text range beyond the end of its file, a
//                      negative first text line, an index that ends inside a record;
//   13 (invalid data)  an index of more than 51 records, a review of more than 105 lines.
#include "content/issue_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/implode.h"

#include "resources/resources.h"

ReleaseRecord CurrentRelease{};

void ResetCurrentRelease() { CurrentRelease = ReleaseRecord{}; }

namespace {

// A range check failed: the file is closed and the run ends with `code`.
[[noreturn]] void RejectIssueFile(pc::RecordFile& file, uint16_t code, pc::CallSite where = pc::CallSite::current()) {
    pc::CloseFile(file);
    pc::RunError(code, where);
}

// Opens the index and checks its size: whole records, at most 51 of them. The file is
// left at its first record.
pc::RecordFile OpenCheckedIndex(int32_t& records) {
    pc::RecordFile index = pc::OpenRecordFile(kIssueIndexName, kReleaseRecordBytes);
    records = pc::FileSizeInRecords(index);
    if (records > kMaxReleaseRecords) RejectIssueFile(index, pc::kInvalidData);
    pc::SeekRecord(index, records);
    if (!pc::AtEndOfFile(index)) RejectIssueFile(index, pc::kDiskReadError);  // a part record at the end
    pc::SeekRecord(index, 0);
    return index;
}

}  // namespace

void ReadReleaseRecord(uint8_t n) {
    int32_t records = 0;
    pc::RecordFile index = OpenCheckedIndex(records);
    if (n >= records) RejectIssueFile(index, pc::kDiskReadError);
    pc::SeekRecord(index, n);
    pc::ReadRecords(index, &CurrentRelease, 1);
    pc::CloseFile(index);
}

pc::RecordFile OpenIssueIndex() {
    int32_t records = 0;
    return OpenCheckedIndex(records);
}

bool MoreReleases(pc::RecordFile& index) { return !pc::AtEndOfFile(index); }

void ReadNextRelease(pc::RecordFile& index) { pc::ReadRecords(index, &CurrentRelease, 1); }

void CloseIssueIndex(pc::RecordFile& index) { pc::CloseFile(index); }

void ReadReviewText(const ReleaseRecord& record, ReviewText& lines) {
    pc::RecordFile text = pc::OpenRecordFile(kReviewTextName, kReviewLineBytes);
    const int32_t first = record.firstTextLine.value();
    const int count = record.textLineCount;
    if (count > kMaxReviewLines) RejectIssueFile(text, pc::kInvalidData);
    if (first < 0 || int64_t{first} + count > pc::FileSizeInRecords(text)) RejectIssueFile(text, pc::kDiskReadError);
    pc::SeekRecord(text, first);
    pc::ReadRecords(text, lines.data(), static_cast<uint16_t>(count));
    pc::CloseFile(text);
}

// An index outside its table (above 14 for groups, above 13 for types) is named by the
// record's own text, as index 0 is.
std::string_view ReleaseGroupTag(const ReleaseRecord& record) {
    if (record.groupIndex == kOtherGroupIndex) return "Other";
    if (record.groupIndex >= 1 && record.groupIndex <= IssueGroupCount) return GroupTable[record.groupIndex].tag;
    return record.groupText.view();
}

std::string_view ReleaseGameType(const ReleaseRecord& record) {
    if (record.gameTypeIndex >= 1 && record.gameTypeIndex <= IssueGameTypeCount)
        return GameTypeTable[record.gameTypeIndex];
    return record.gameTypeText.view();
}

Real6 GameScore(const ReleaseRecord& record) {
    const int32_t ratings = record.playability + record.graphics + record.originality + record.sound;
    const Real6 meggage = Real6Divide(IntToReal6(record.zipSize.value()), IntToReal6(500000));
    Real6 points = Real6Divide(IntToReal6(ratings), IntToReal6(2));
    points = Real6Add(points, IntToReal6(record.bonus));
    points = Real6Subtract(points, IntToReal6(record.penalty));
    points = Real6Add(points, IntToReal6(record.quality));
    return Real6Add(points, meggage);
}

bool CheckIssueRecords(std::string& why) {
    const auto decoded = [](const ResourceBlock& block) {
        std::vector<uint8_t> bytes(block.unpackedSize);
        uint32_t written = 0;
        ImplodeDecode(block.stream, bytes.data(), block.packedSize, block.unpackedSize, &written);
        return bytes;
    };
    const std::vector<uint8_t> index = decoded(IssueIndexBlock);
    const auto lines = static_cast<int64_t>(ReviewTextBlock.unpackedSize / kReviewLineBytes);
    const size_t records = index.size() / kReleaseRecordBytes;
    std::array<int, kGroupCount + 2> byGroup{};
    std::array<int, kGameTypeCount + 2> byType{};
    for (size_t n = 0; n < records; ++n) {
        ReleaseRecord record;
        std::memcpy(&record, &index[n * kReleaseRecordBytes], sizeof record);
        const std::string at = "kebissue.idx: record " + std::to_string(n) + ": ";
        if (record.textLineCount > kMaxReviewLines || int64_t{record.firstTextLine.value()} < 0 ||
            int64_t{record.firstTextLine.value()} + record.textLineCount > lines) {
            why = at + "its review lines lie outside kebissue.txt";
            return false;
        }
        const int g = record.groupIndex, t = record.gameTypeIndex;
        if (g > IssueGroupCount && g != kOtherGroupIndex) {
            why = at + "groupIndex " + std::to_string(g) + " names no group of the issue";
            return false;
        }
        if (t > IssueGameTypeCount) {
            why = at + "gameTypeIndex " + std::to_string(t) + " names no game type of the issue";
            return false;
        }
        ++byGroup[static_cast<size_t>(g >= 1 && g <= IssueGroupCount ? g : 0)];
        ++byType[static_cast<size_t>(t)];
    }
    for (int k = 0; k <= kGroupCount; ++k)
        if (byGroup[static_cast<size_t>(k)] > (k == 0 ? kMaxOtherReleases : kMaxListReleases)) {
            why = "kebissue.idx: the list of " + (k == 0 ? std::string("\"Other\"") : "group " + std::to_string(k)) +
                  " holds more releases than its menu";
            return false;
        }
    for (int k = 0; k <= kGameTypeCount; ++k)
        if (byType[static_cast<size_t>(k)] > (k == 0 ? kMaxOtherReleases : kMaxListReleases)) {
            why = "kebissue.idx: the list of game type " + std::to_string(k) + " holds more releases than its menu";
            return false;
        }
    return true;
}
