// The --wav capture streamed to its file: the same samples as a capture held in
// memory, behind a header whose sizes match them; a file that cannot be made fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"

namespace {

void PlayTone() {
    pc::Delay(100);
    pc::Tone(440);
    pc::Delay(1500);  // longer than one block of the writer
    pc::Silence();
    pc::Delay(100);
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(WavStream, TheFileHoldsWhatAnInMemoryCaptureHolds) {
    HeadlessCaptureAudio(true);
    HeadlessReset();
    PlayTone();
    const std::vector<int16_t> held = HeadlessWav();
    HeadlessCaptureAudio(false);

    const auto path = std::filesystem::temp_directory_path() / "corvanta-wav-stream-test.wav";
    ASSERT_TRUE(HeadlessStreamAudio(path.string()));
    HeadlessReset();
    PlayTone();
    std::string error;
    ASSERT_TRUE(HeadlessFinishAudio(error)) << error;

    // Put in place whole, with no temporary file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".corvanta-wav-stream-test.wav."), std::string::npos);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(file.size(), 44 + 2 * held.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Get32(file, 24), 22050u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(Get32(file, 40), 2 * held.size());
    size_t differing = 0;
    for (size_t i = 0; i < held.size(); ++i)
        differing += static_cast<int16_t>(file[44 + 2 * i] | file[45 + 2 * i] << 8) != held[i];
    EXPECT_EQ(differing, 0u);
}

TEST(WavStream, AFileThatCannotBeMadeFails) {
    EXPECT_FALSE(HeadlessStreamAudio("/nonexistent-folder/capture.wav"));
    HeadlessReset();
    pc::Delay(50);
    std::string error;
    EXPECT_FALSE(HeadlessFinishAudio(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(HeadlessFinishAudio(error));  // and stays finished
}

}  // namespace
