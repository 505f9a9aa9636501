// The implode encoder through the decoder: every format, varied inputs, and inputs
// whose shortest encoding would end inside the last byte with three trees.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "implode_encode.h"
#include "resources/implode.h"
#include "resources/implode_stream.h"

namespace {

constexpr uint16_t kAllFlags[] = {0x0000, 0x0002, 0x0004, 0x0006};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels (palette indices) of an indexed PNG, or nothing when it is not one.
std::vector<uint8_t> PngIndices(const std::filesystem::path& path) {
    std::vector<uint8_t> pixels;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return pixels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
            const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
            png_bytepp rows = png_get_rows(png, info);
            for (png_uint_32 y = 0; y < height; ++y) pixels.insert(pixels.end(), rows[y], rows[y] + width);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return pixels;
}

// Packs and unpacks; returns how the encoder ended the stream.
ImplodeEnding RoundTrip(const std::vector<uint8_t>& input, uint16_t flags) {
    ImplodeEnding ending = ImplodeEnding::Clean;
    const std::vector<uint8_t> block = ImplodeEncode(input.data(), input.size(), flags, &ending);
    EXPECT_EQ(block[0] | block[1] << 8, flags);
    const uint32_t packed = static_cast<uint32_t>(block.size() - 2);
    // The unpacked bytes go into a buffer with room to spare: the stream must stop by
    // itself at exactly the input's end.
    std::vector<uint8_t> output(input.size() + 400);
    uint32_t written = 0;
    EXPECT_EQ(
        ImplodeDecodeStream(block.data() + 2, output.data(), packed, static_cast<uint32_t>(output.size()), &written),
        ImplodeStatus::Ok);
    EXPECT_EQ(written, input.size());
    output.resize(written);
    EXPECT_TRUE(output == input) << "output differs";
    if (packed <= 0xFFFF) {
        // The magazine's entry point, into a destination of exactly the unpacked size.
        std::vector<uint8_t> exact(input.size());
        EXPECT_EQ(ImplodeDecode(block.data() + 2, exact.data(), static_cast<uint16_t>(packed),
                                static_cast<uint32_t>(exact.size()), &written),
                  ImplodeStatus::Ok);
        EXPECT_TRUE(exact == input) << "output differs";
    }
    return ending;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

std::vector<uint8_t> EnglishText() { return ReadFile("/usr/share/common-licenses/GPL-3"); }

// A 320 x 200 picture of colour runs, each row the one above with a few short spans
// changed: its best matches lie a row back, farther than shorter nearer ones, and the
// distance codes come out shorter there than for some nearer distances.
std::vector<uint8_t> RowsOfAPicture(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> row;
    while (row.size() < 320) row.insert(row.end(), 1 + rng() % 11, static_cast<uint8_t>(rng() % 16));
    row.resize(320);
    std::vector<uint8_t> picture;
    for (int y = 0; y < 200; ++y) {
        for (int change = 0; change < 6; ++change) {
            const size_t x = rng() % 320, span = 1 + rng() % 5;
            const uint8_t colour = static_cast<uint8_t>(rng() % 16);
            for (size_t k = x; k < std::min<size_t>(x + span, 320); ++k) row[k] = colour;
        }
        picture.insert(picture.end(), row.begin(), row.end());
    }
    return picture;
}

TEST(ImplodeRoundTrip, VariedInputsInEveryFormat) {
    struct Input {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Input> inputs = {
        {"one byte", {'a'}},
        {"one zero byte", {0}},
        {"two bytes", {'a', 'b'}},
        {"64 KB of zeros", std::vector<uint8_t>(65536, 0)},
        {"64 KB of one byte", std::vector<uint8_t>(65536, 0xA5)},
        {"random bytes", RandomBytes(50000, 1)},
        {"all byte values", {}},
        {"rows of a picture", RowsOfAPicture(3)},
        {"English text", EnglishText()},
    };
    for (int i = 0; i < 256; ++i) inputs[6].bytes.push_back(static_cast<uint8_t>(i));
    ASSERT_GT(inputs.back().bytes.size(), 30000u) << "no /usr/share/common-licenses/GPL-3";
    for (const Input& in : inputs) {
        for (uint16_t flags : kAllFlags) {
            SCOPED_TRACE(in.name + ", flags " + std::to_string(flags));
            RoundTrip(in.bytes, flags);
        }
    }
}

TEST(ImplodeRoundTrip, TheIssuesPicturesAndMusic) {
    const std::filesystem::path issue = std::filesystem::path(CORVANTA_SOURCE_DIR) / "issue";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(issue / "pictures")) {
        for (const auto& e : std::filesystem::directory_iterator(issue / "pictures")) {
            if (e.path().extension() == ".png") files.push_back(e.path());
        }
    }
    if (std::filesystem::exists(issue / "music" / "keb.snd")) files.push_back(issue / "music" / "keb.snd");
    ASSERT_EQ(files.size(), 8u) << "the seven pictures and the module under issue/";
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::vector<uint8_t> bytes = path.extension() == ".png" ? PngIndices(path) : ReadFile(path);
        ASSERT_FALSE(bytes.empty()) << path << " gives no bytes to pack";
        for (uint16_t flags : kAllFlags) {
            SCOPED_TRACE(path.filename().string() + ", flags " + std::to_string(flags));
            RoundTrip(bytes, flags);
        }
    }
}

// Literals only (no three bytes repeat), with 'e' every third byte so that its code
// is short: the final literal 'e' takes 2 or 3 bits, and unless the bits before it
// happen to fill a byte exactly, it would start inside the last byte.
std::vector<uint8_t> LiteralsEndingInE(unsigned pairs) {
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; i < pairs; ++i) {
        bytes.push_back('e');
        bytes.push_back(static_cast<uint8_t>('A' + i / 16));
        bytes.push_back(static_cast<uint8_t>('a' + i % 16));
    }
    bytes.push_back('e');
    return bytes;
}

TEST(ImplodeRoundTrip, ThreeTreeEndingsThatWouldBeLost) {
    // Nothing to re-parse here: the final literal's code must change.
    for (uint16_t flags : {uint16_t{0x0004}, uint16_t{0x0006}}) {
        int fixed = 0, total = 0;
        for (unsigned pairs = 100; pairs < 160; ++pairs) {
            SCOPED_TRACE("pairs " + std::to_string(pairs) + ", flags " + std::to_string(flags));
            const ImplodeEnding ending = RoundTrip(LiteralsEndingInE(pairs), flags);
            EXPECT_NE(ending, ImplodeEnding::Reparsed);
            fixed += ending != ImplodeEnding::Clean;
            ++total;
        }
        EXPECT_GE(fixed, total / 2) << "the inputs were meant to end badly";
    }
    // Text with matches to choose from: cut after every length in a range, some of the
    // endings come out with a short final literal and get parsed anew.
    const std::vector<uint8_t> text = EnglishText();
    ASSERT_GT(text.size(), 4000u);
    std::array<int, 3> seen{};
    for (uint16_t flags : {uint16_t{0x0004}, uint16_t{0x0006}}) {
        for (size_t cut = 3000; cut < 3064; ++cut) {
            SCOPED_TRACE("cut " + std::to_string(cut) + ", flags " + std::to_string(flags));
            std::vector<uint8_t> input(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut));
            input.push_back('e');
            input.push_back('e');
            ++seen[static_cast<size_t>(RoundTrip(input, flags))];
        }
    }
    EXPECT_GE(seen[static_cast<size_t>(ImplodeEnding::Reparsed)], 32) << "the inputs were meant to end badly";
}

// Empty input has no block (the decoder always decodes a symbol), but the trees
// alone make a stream that ZIP readers take for an empty entry.
TEST(ImplodeRoundTrip, EmptyInputGivesTreesOnly) {
    for (uint16_t flags : kAllFlags) {
        const std::vector<uint8_t> block = ImplodeEncode(nullptr, 0, flags);
        const size_t trees = (flags & 4 ? 17 : 0) + 5 + 5;
        EXPECT_EQ(block.size(), 2 + trees);
    }
}

}  // namespace
