// A file operation that fails ends the run with its DOS error and says what failed: the
// operation, the file and why, for the runtime error's line on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/backend_services.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "test_support.h"

// Runs each operation as a small program of its own in a fresh folder, then checks the exit status
// HeadlessRun returns and the text RuntimeErrorDetail still holds after the run has ended.
TEST(FileErrors, EachFailedOperationNamesItsFileAndWhy) {
    struct Case {
        std::function<void()> operation;
        int status;
        std::string detail;
    };
    const Case cases[] = {
        {[] { pc::OpenRecordFile("missing.dat", 1); }, 2, "cannot open missing.dat: no such file"},
        {[] { pc::CreateRecordFile("folder.idx", 1); }, 5, "cannot create folder.idx: is a folder"},
        {[] { pc::CreateRecordFile("a:b", 1); }, 3, "cannot create a:b: not a DOS file name"},
        {[] { pc::CreateTextFile("folder.idx"); }, 5, "cannot create folder.idx: is a folder"},
        {[] {
             // With records of 10 bytes, the 12-byte short.dat holds one whole record and 2 bytes
             // more, so asking for two records (20 bytes, the size of the buffer) meets the end of
             // the file.
             pc::RecordFile f = pc::OpenRecordFile("short.dat", 10);
             char buffer[20];
             pc::ReadRecords(f, buffer, 2);
         },
         100, "cannot read short.dat: the file ends early"},
        {[] {
             pc::RecordFile f = pc::OpenRecordFile("short.dat", 10);
             pc::SeekRecord(f, -1);
         },
         100, "cannot seek in short.dat: a record before its start"},
        {[] { pc::DeleteFile("missing.dat"); }, 2, "cannot delete missing.dat: no such file"},
        {[] {
             // A record file that was never opened has no name to give, so the detail says "a
             // file" instead.
             pc::RecordFile f{};
             pc::CloseFile(f);
         },
         103, "cannot close a file: not open"},
        {[] { pc::RunError(pc::kDivisionByZero); }, 200, ""},  // no file took part
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        std::filesystem::create_directory("folder.idx");
        std::ofstream("short.dat") << "twelve bytes";
        HeadlessReset();
        EXPECT_EQ(HeadlessRun(c.operation), c.status) << c.detail;
        // The last case expects an empty detail right after a case that left a text, so a detail
        // outliving its run would show here.
        EXPECT_EQ(RuntimeErrorDetail(), c.detail);
    }
}
