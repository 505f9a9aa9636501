// The data files at start-up, and the two backdrops. Stand-in: until the codec lands the
// blocks carry no stream and the files are written as zero bytes of their sizes.
#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "resources/resources.h"

namespace {

enum class WriteMode { Create, Append };

void WriteDataFile(const ResourceBlock& block, const char* name, WriteMode mode) {
    auto* buffer = static_cast<uint8_t*>(Allocate(block.unpackedSize));
    std::memset(buffer, 0, block.unpackedSize);
    RecordFile file = mode == WriteMode::Create ? CreateRecordFile(name, 1) : OpenRecordFile(name, 1);
    if (mode == WriteMode::Append) SeekRecord(file, FileSizeInRecords(file));
    WriteRecords(file, buffer, static_cast<uint16_t>(block.unpackedSize));
    CloseFile(file);
    Release(buffer, block.unpackedSize);
}

}  // namespace

void WriteDataFiles() {
    WriteDataFile(ModuleBlockA, "keb.snd", WriteMode::Create);
    WriteDataFile(ModuleBlockB, "keb.snd", WriteMode::Append);
    WriteDataFile(IssueIndexBlock, "kebissue.idx", WriteMode::Create);
    WriteDataFile(ReviewTextBlock, "kebissue.txt", WriteMode::Create);
}

void CopyMenuBackdrop() { std::memcpy(VideoMemory(), MenuBackdrop.data(), MenuBackdrop.size()); }

void CopyPageBackdrop(uint16_t rows) {
    std::memcpy(VideoMemory(), PageBackdrop.data(), static_cast<size_t>(rows) * kScreenWidth);
}
