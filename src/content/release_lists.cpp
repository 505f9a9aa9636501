// Stand-in until the release lists are built: the index is read through once, record by
// record, so a missing or damaged index ends the run at start-up as it will then.
#include "content/release_lists.h"

#include <array>

#include "platform/pc.h"

void BuildReleaseLists(uint8_t) {
    std::array<uint8_t, 413> record{};
    RecordFile index = OpenRecordFile("kebissue.idx", 413);
    while (!AtEndOfFile(index)) ReadRecords(index, record.data(), 1);
    CloseFile(index);
}
