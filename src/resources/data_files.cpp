// The data files written at start-up, the copies of the two backdrop pictures, and the
// start-up colours put back.
#include <cstring>

#include "platform/pc.h"
#include "resources/implode.h"
#include "resources/resources.h"

namespace {

// A block that does not decode to exactly its unpacked size stops the run with DOS
// error 13, "invalid data", before anything of it is written.

// The heap buffer of one step. A fatal error ends the run by unwinding; the buffer then
// goes back to the heap as the process's memory would.
struct DataFileBuffer {
    uint8_t* bytes;
    uint32_t size;
    ~DataFileBuffer() { pc::Release(bytes, size); }
};

}  // namespace

void WriteDataFile(const ResourceBlock& block, const char* name, WriteMode mode) {
    const DataFileBuffer held{static_cast<uint8_t*>(pc::Allocate(block.unpackedSize)), block.unpackedSize};
    uint8_t* buffer = held.bytes;
    uint32_t written = 0;
    const ImplodeStatus status = ImplodeDecode(block.stream, buffer, block.packedSize, block.unpackedSize, &written);
    if (status != ImplodeStatus::Ok || written != block.unpackedSize) pc::RunError(pc::kInvalidData);
    pc::RecordFile file = mode == WriteMode::Create ? pc::CreateRecordFile(name, 1) : pc::OpenRecordFile(name, 1);
    if (mode == WriteMode::Append) pc::SeekRecord(file, pc::FileSizeInRecords(file));
    pc::WriteRecords(file, buffer, static_cast<uint16_t>(block.unpackedSize));
    pc::CloseFile(file);
}

void WriteDataFiles() {
    WriteDataFile(ModuleBlockA, "keb.snd", WriteMode::Create);
    WriteDataFile(ModuleBlockB, "keb.snd", WriteMode::Append);
    WriteDataFile(IssueIndexBlock, "kebissue.idx", WriteMode::Create);
    WriteDataFile(ReviewTextBlock, "kebissue.txt", WriteMode::Create);
}

void CopyMenuBackdrop() { std::memcpy(pc::VideoMemory(), MenuBackdrop.data(), MenuBackdrop.size()); }

void CopyPageBackdrop(uint16_t rows) {
    const size_t bytes = static_cast<size_t>(rows) * pc::kScreenWidth;
    std::memcpy(pc::VideoMemory(), PageBackdrop.data(), bytes < PageBackdrop.size() ? bytes : PageBackdrop.size());
}
