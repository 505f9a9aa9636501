// Decoding to a sink (kebpack explode): the bytes handed on in pieces are the stream's
// whole output, matches reach back across the hand-overs, and the limit, a stopping
// sink and a corrupt stream end it; the explode command leaves no file behind then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "implode_encode.h"
#include "resources/implode_stream.h"

namespace {

struct Collected {
    std::vector<uint8_t> bytes;
    size_t pieces = 0;
    size_t stopAfter = SIZE_MAX;  // pieces taken before the sink refuses
};

bool Collect(void* context, const uint8_t* bytes, size_t count) {
    auto& c = *static_cast<Collected*>(context);
    if (c.pieces == c.stopAfter) return false;
    ++c.pieces;
    c.bytes.insert(c.bytes.end(), bytes, bytes + count);
    return true;
}

// About 600 KB of words with long repeats, so that matches reach back up to the
// 8 KB window over every hand-over of the decoder's buffer.
std::vector<uint8_t> Text() {
    std::mt19937 random(7);
    const char* words[] = {"retrace ", "palette ", "window ", "issue ", "review ", "\r\n", "score ", "group "};
    std::vector<uint8_t> text;
    while (text.size() < 600000) {
        if (text.size() > 9000 && random() % 4 == 0) {
            const size_t back = 1 + random() % 8192, length = 3 + random() % 300;
            for (size_t i = 0; i < length; ++i) text.push_back(text[text.size() - back]);
        } else {
            for (const char* c = words[random() % 8]; *c; ++c) text.push_back(static_cast<uint8_t>(*c));
        }
    }
    return text;
}

// The text packed, once per format for the whole run: packing is the slow part.
const std::vector<uint8_t>& Packed(uint16_t flags) {
    static std::vector<uint8_t> blocks[8];
    if (blocks[flags].empty()) {
        const std::vector<uint8_t> text = Text();
        blocks[flags] = ImplodeEncode(text.data(), text.size(), flags);
    }
    return blocks[flags];
}

TEST(ImplodeSink, PiecesMakeTheWholeOutputInEveryFormat) {
    const std::vector<uint8_t> text = Text();
    for (uint16_t flags : {0x0000, 0x0006}) {
        const std::vector<uint8_t>& block = Packed(flags);
        const auto packed = static_cast<uint32_t>(block.size() - 2);
        Collected c;
        uint64_t written = 0;
        EXPECT_EQ(ImplodeDecodeToSink(block.data() + 2, packed, Collect, &c, UINT32_MAX, &written), ImplodeStatus::Ok);
        EXPECT_EQ(written, text.size()) << flags;
        EXPECT_GT(c.pieces, 2u) << flags;
        EXPECT_TRUE(c.bytes == text) << flags;

        // The limit: exactly the output is enough, one byte less is an overrun.
        Collected exact, short1;
        EXPECT_EQ(ImplodeDecodeToSink(block.data() + 2, packed, Collect, &exact, text.size()), ImplodeStatus::Ok);
        EXPECT_EQ(ImplodeDecodeToSink(block.data() + 2, packed, Collect, &short1, text.size() - 1),
                  ImplodeStatus::OutputOverrun);
        EXPECT_LT(short1.bytes.size(), text.size());
    }
}

TEST(ImplodeSink, AStoppingSinkOrACorruptStreamEndsTheDecode) {
    std::vector<uint8_t> block = Packed(0x0006);
    Collected stopping;
    stopping.stopAfter = 1;
    EXPECT_EQ(
        ImplodeDecodeToSink(block.data() + 2, static_cast<uint32_t>(block.size() - 2), Collect, &stopping, UINT32_MAX),
        ImplodeStatus::OutputOverrun);
    EXPECT_EQ(stopping.pieces, 1u);

    block[2] = 0;  // the literal tree's description: one byte for 256 symbols
    Collected bad;
    EXPECT_EQ(ImplodeDecodeToSink(block.data() + 2, static_cast<uint32_t>(block.size() - 2), Collect, &bad, UINT32_MAX),
              ImplodeStatus::BadTree);
    EXPECT_TRUE(bad.bytes.empty());
}

TEST(KebpackExplode, UnpacksToTheFileOrFailsLeavingNone) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kebpack-explode-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<uint8_t> text = Text();
    auto write = [](const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto explode = [&](const fs::path& in, const fs::path& out) {
        const std::string command = std::string(KEBPACK_PROGRAM) + " explode '" + in.string() + "' '" + out.string() +
                                    "' 2>'" + (dir / "stderr.txt").string() + "'";
        return std::system(command.c_str());
    };
    std::vector<uint8_t> block = Packed(0x0006);
    write(dir / "good.blk", block);
    EXPECT_EQ(explode(dir / "good.blk", dir / "good.txt"), 0);
    EXPECT_TRUE(read(dir / "good.txt") == text);

    block[2] = 0;
    write(dir / "bad.blk", block);
    write(dir / "kept.txt", {'o', 'l', 'd'});
    EXPECT_NE(explode(dir / "bad.blk", dir / "kept.txt"), 0);
    const std::vector<uint8_t> message = read(dir / "stderr.txt");
    EXPECT_NE(std::string(message.begin(), message.end()).find("corrupt: a tree description"), std::string::npos);
    EXPECT_TRUE(read(dir / "kept.txt") == (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(dir / "kept.txt.part"));
    fs::remove_all(dir);
}

}  // namespace
