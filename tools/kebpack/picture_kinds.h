// The issue's pictures as the kit sees them: PNG files of any kind read and indexed ones
// written, and for each picture what its pixels may use and which entries show a colour
// the magazine sets itself rather than one from the picture's palette.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PngImage {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;  // indexed: one byte a pixel
    std::vector<uint8_t> palette;  // indexed: 8-bit red, green, blue of each entry the PNG has
    std::vector<uint8_t> rgba;     // every image: 8-bit red, green, blue, alpha a pixel
};

// Any PNG (grey, truecolour, with alpha, indexed, 1..16 bits) as PngImage. False with
// `problem` set when it is not a readable PNG.
bool ReadPngImage(const std::vector<uint8_t>& bytes, PngImage& image, std::string& problem);
bool ReadPngFile(const std::filesystem::path& file, PngImage& image, std::string& problem);

// An 8-bit indexed PNG of `palette.size() / 3` entries, written whole or not at all.
bool WriteIndexedPngFile(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& pixels,
                         const std::vector<uint8_t>& palette, std::string& error);

// A 6-bit DAC value as a PNG palette holds it, and an 8-bit colour value in 6-bit steps.
inline uint8_t PngPaletteValue(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }
inline uint8_t SixBitLevel(uint8_t v) { return static_cast<uint8_t>((v * 63 + 127) / 255); }

struct Colour6 {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour6&, const Colour6&) = default;
};

enum class EntryUse : uint8_t {
    Unused,  // the picture's pixels may not use it
    Free,    // its colour is the picture's own (or, for a preview, cycled by the magazine)
    Fixed,   // the magazine gives it `fixed[e]` whatever the PNG's palette says
};

struct PictureKind {
    std::string_view kind;   // "startup", "menu", "page", "advert"
    std::string_view stem;   // "MenuBackdrop"; adverts "AdvertPicture" and 1..4
    std::string_view where;  // what the pixels may use, as the builder says it
    int width = 320, height = 200;
    bool paletteShown = false;  // the PNG's palette reaches the screen (else a preview)
    std::array<EntryUse, 256> use{};
    std::array<Colour6, 256> fixed{};
    int freeEntries = 0;
};

const PictureKind& PictureKindNamed(std::string_view kind);  // one of the four names
// The kind of a picture by its file name ("MenuBackdrop.png", "AdvertPicture3.png"), or
// nullptr for a name that is none of the issue's pictures.
const PictureKind* PictureKindOfFile(const std::filesystem::path& file);
// The picture files of an issue, each with its kind.
struct IssuePicture {
    std::string file;  // "MenuBackdrop.png"
    const PictureKind* kind;
};
std::vector<IssuePicture> IssuePictures();
