// The logs a run keeps for the tests (the speaker's changes, the files opened) are kept
// only when asked for, so that a long run of the program does not grow with its input.
#include <gtest/gtest.h>

#include "platform/core/backend_services.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "test_support.h"

TEST(RunLogs, TheProgramsRunKeepsNoLogAndStillCountsTheSpeakersChanges) {
    for (bool keep : {true, false}) {
        TempDirectory dir;
        HeadlessOptions options;
        options.keepLogs = keep;
        HeadlessReset(options);
        EXPECT_EQ(HeadlessRun([] {
                      for (int i = 0; i < 5000; ++i) {
                          pc::Tone(static_cast<uint16_t>(400 + i % 7));
                          pc::Silence();
                      }
                      for (int i = 0; i < 100; ++i) {
                          pc::RecordFile f = pc::CreateRecordFile("keb.snd", 1);
                          pc::CloseFile(f);
                      }
                  }),
                  std::nullopt);
        EXPECT_EQ(SpeakerChanges(), 10001u) << keep;  // the first entry: silence at power-on
        EXPECT_EQ(HeadlessToneLog().size(), keep ? 10001u : 0u);
        EXPECT_EQ(HeadlessOpenedFiles().size(), keep ? 100u : 0u);
    }
}
