// The pictures' entries and the PNG reading and writing of the kit.
#include "picture_kinds.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include "output_files.h"

namespace fs = std::filesystem;

namespace {

// Keeps the table of what the four kinds of picture may use, and turns PNG data into pixels and
// back through libpng. The table is built once; the lookups by kind or file name and the list of
// an issue's pictures refer into it. Reading goes from file to bytes to a decoder whose buffers
// belong to its caller, and writing runs libpng inside the callback given to WriteFileWith. In
// both directions libpng's error handler stores its message in a plain struct and jumps back to a
// setjmp, where the message becomes the text the caller gets.
PictureKind MakeKind(std::string_view kind) {
    PictureKind k;
    k.kind = kind;
    // Both ends of the range are included. An entry that no branch names keeps EntryUse::Unused,
    // the zero value `use{}` starts with.
    auto free = [&](int low, int high) {
        for (int e = low; e <= high; ++e) k.use[static_cast<size_t>(e)] = EntryUse::Free;
    };
    auto fixed = [&](int e, Colour6 c) {
        k.use[static_cast<size_t>(e)] = EntryUse::Fixed;
        k.fixed[static_cast<size_t>(e)] = c;
    };
    if (kind == "startup") {
        // Entries 1..200 cycle through the start-up colours; 194..198 are the prompt's;
        // 230..255 are the red glow at its full level; 0 stays black.
        k.stem = "StartupPicture";
        k.where = "0..200 and 230..255 but not 194..198";
        free(1, 193);
        free(199, 200);
        fixed(0, {});
        // The red falls by 2 an entry: 230 gets 63, the most a 6-bit value holds, and 255 gets 63
        // - 50 = 13.
        for (int e = 230; e <= 255; ++e) fixed(e, {static_cast<uint8_t>(63 - 2 * (e - 230)), 0, 0});
    } else if (kind == "menu") {
        // The menu loads entries 130..255 of the picture's palette and sets 0 black.
        k.stem = "MenuBackdrop";
        k.where = "0 and 130..255";
        k.paletteShown = true;
        fixed(0, {});
        free(130, 255);
    } else if (kind == "page") {
        // The viewer's blue ramp: entry 120 + i is blue i.
        k.stem = "PageBackdrop";
        k.where = "121..178";
        for (int e = 121; e <= 178; ++e) fixed(e, {0, 0, static_cast<uint8_t>(e - 120)});
    } else {
        // Any name other than the three above ends up here, not just "advert".
        k.stem = "AdvertPicture";
        k.where = "0..255";
        k.height = 199;
        k.paletteShown = true;
        free(0, 255);
    }
    // Counted from the finished table, so it follows the ranges above: 193 + 2 = 195 for startup,
    // 126 for menu, 0 for page and 256 for advert.
    for (EntryUse u : k.use) k.freeEntries += u == EntryUse::Free ? 1 : 0;
    return k;
}

const std::array<PictureKind, 4>& Kinds() {
    // The order matters: PictureKindNamed falls back on index 3, the advert. The static is built
    // on the first call and lives until the program ends, so pointers to its elements may be kept.
    static const std::array<PictureKind, 4> kinds{MakeKind("startup"), MakeKind("menu"), MakeKind("page"),
                                                  MakeKind("advert")};
    return kinds;
}

// PNG reading from memory; nothing with a destructor lives between setjmp and the end.
struct PngInput {
    const std::vector<uint8_t>* bytes;
    size_t position;
    // A plain array and not a std::string, since longjmp runs no destructors.
    char error[200];
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below is reached only when all `length` bytes are
    // there.
    if (in->position + length > in->bytes->size()) png_error(png, "the file is cut short");
    std::memcpy(out, in->bytes->data() + in->position, length);
    in->position += length;
}

// Keeps the message, cut to 199 characters, and leaves by longjmp, because libpng's error handler
// must not return to its caller. The error pointer is the PngInput that DecodePngImage gave when
// it created the read struct.
void ReadFailed(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(in->error, sizeof in->error, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

// Replaces libpng's own warning handler, which prints to stderr; a warning does not end the
// reading or writing.
void Quiet(png_structp, png_const_charp) {}

struct PngOutput {
    char error[200];
};

void WriteFailed(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(out->error, sizeof out->error, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

}  // namespace

const PictureKind& PictureKindNamed(std::string_view kind) {
    for (const PictureKind& k : Kinds())
        if (k.kind == kind) return k;
    return Kinds()[3];
}

const PictureKind* PictureKindOfFile(const fs::path& file) {
    const std::string stem = file.stem().string();
    for (const PictureKind& k : Kinds()) {
        if (k.kind == "advert") {
            // One character more than the stem, and that one from 1 to 4: "AdvertPicture3"
            // matches, "AdvertPicture5" and "AdvertPicture12" do not.
            if (stem.size() == k.stem.size() + 1 && stem.compare(0, k.stem.size(), k.stem) == 0 && stem.back() >= '1' &&
                stem.back() <= '4')
                return &k;
        } else if (stem == k.stem) {
            return &k;
        }
    }
    return nullptr;
}

// Gives seven entries in the table's order, the four adverts last. The kind pointers lead into
// Kinds() and outlive the list.
std::vector<IssuePicture> IssuePictures() {
    std::vector<IssuePicture> pictures;
    for (const PictureKind& k : Kinds()) {
        if (k.kind == "advert") {
            for (int n = 1; n <= 4; ++n) pictures.push_back({std::string(k.stem) + std::to_string(n) + ".png", &k});
        } else {
            pictures.push_back({std::string(k.stem) + ".png", &k});
        }
    }
    return pictures;
}

namespace {

// The reading itself; what it changes lives in the caller's frame, so nothing here is
// left undefined when libpng jumps back to the setjmp.
bool DecodePngImage(PngInput& input, std::vector<png_bytep>& rows, std::array<uint8_t, 256>& alpha, PngImage& image,
                    std::string& problem) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, ReadFailed, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // png_destroy_read_struct accepts null pointers, so one branch serves both failures.
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "out of memory";
        return false;
    }
    // Any libpng error from here on lands in this branch. `png` and `info` are set before the
    // setjmp and not changed until a destroy call, so they still hold their values after the jump;
    // `image` may be partly filled by then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = std::string("not a readable PNG: ") + input.error;
        return false;
    }
    png_set_read_fn(png, &input, ReadFromMemory);
    // A picture wider or higher than 4096 makes png_read_info fail, which bounds the buffers sized
    // from the header below.
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    const auto width = static_cast<size_t>(png_get_image_width(png, info));
    const auto height = static_cast<size_t>(png_get_image_height(png, info));
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    rows.resize(height);
    if (image.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        image.palette.resize(3 * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            image.palette[3 * static_cast<size_t>(i)] = entries[i].red;
            image.palette[3 * static_cast<size_t>(i) + 1] = entries[i].green;
            image.palette[3 * static_cast<size_t>(i) + 2] = entries[i].blue;
        }
        png_bytep trans = nullptr;
        int transCount = 0;
        // tRNS may list fewer entries than the palette; the rest keep the 0xFF the caller filled
        // in.
        if (png_get_tRNS(png, info, &trans, &transCount, nullptr) && trans)
            for (int i = 0; i < transCount && i < 256; ++i) alpha[static_cast<size_t>(i)] = trans[i];
        // Unpacks 1, 2 and 4-bit indices to one byte each without scaling them, so a row is
        // exactly `width` bytes as the buffer below expects.
        if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image.indices.resize(width * height);
        for (size_t y = 0; y < height; ++y) rows[y] = image.indices.data() + y * width;
    } else {
        // Together these four calls bring grey, 16-bit and alpha-less images to the same 4 bytes a
        // pixel. They must come before png_read_update_info, which settles the row layout.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image.rgba.resize(width * height * 4);
        for (size_t y = 0; y < height; ++y) rows[y] = image.rgba.data() + y * width * 4;
    }
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadPngImage(const std::vector<uint8_t>& bytes, PngImage& image, std::string& problem) {
    image = {};
    // The size is tested first because png_sig_cmp looks at 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        problem = "not a PNG file";
        return false;
    }
    PngInput input{&bytes, 0, {}};
    std::vector<png_bytep> rows;
    std::array<uint8_t, 256> alpha;
    alpha.fill(0xFF);
    if (!DecodePngImage(input, rows, alpha, image, problem)) return false;
    if (image.indexed) {
        const size_t entries = image.palette.size() / 3;
        image.rgba.resize(image.indices.size() * 4);
        for (size_t i = 0; i < image.indices.size(); ++i) {
            const size_t e = image.indices[i];
            // A pixel may name an entry the PNG's palette lacks: with 16 entries, index 20 comes
            // out black instead of reading past the palette.
            for (size_t c = 0; c < 3; ++c) image.rgba[4 * i + c] = e < entries ? image.palette[3 * e + c] : 0;
            image.rgba[4 * i + 3] = alpha[e];
        }
    }
    return true;
}

bool ReadPngFile(const fs::path& file, PngImage& image, std::string& problem) {
    std::error_code ec;
    // The error_code forms do not throw; a folder is then reported as "not a file" and an absent
    // path as missing.
    if (!fs::is_regular_file(file, ec)) {
        problem = fs::exists(file, ec) ? "not a file" : "missing (no such file)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened leaves the stream failed without end-of-file, and is told
    // from an empty one that way.
    if (!in && !in.eof()) {
        problem = "cannot be read";
        return false;
    }
    return ReadPngImage(bytes, image, problem);
}

bool WriteIndexedPngFile(const fs::path& file, int width, int height, const std::vector<uint8_t>& pixels,
                         const std::vector<uint8_t>& palette, std::string& error) {
    // The palette's entries and the rows live out here, so that nothing in the frame of
    // the setjmp below is left undefined when libpng jumps back to it.
    std::vector<png_color> entries(palette.size() / 3);
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    const auto rowCount = static_cast<size_t>(height), rowBytes = static_cast<size_t>(width);
    std::vector<png_bytep> rows(rowCount);
    // libpng takes rows as non-const pointers, hence the cast. `pixels` must hold width * height
    // bytes, as its size is not checked here.
    for (size_t y = 0; y < rowCount; ++y) rows[y] = const_cast<png_bytep>(pixels.data()) + y * rowBytes;
    return WriteFileWith(
        file,
        [&](std::FILE* out, std::string& why) {
            PngOutput state{};
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, WriteFailed, Quiet);
            png_infop info = png ? png_create_info_struct(png) : nullptr;
            if (!png || !info) {
                png_destroy_write_struct(&png, &info);
                why = "out of memory";
                return false;
            }
            // The setjmp sits inside the callback so that its frame is still alive when libpng
            // jumps; returning false then lets WriteFileWith drop the temporary file.
            if (setjmp(png_jmpbuf(png))) {
                png_destroy_write_struct(&png, &info);
                why = std::string("cannot be written as PNG: ") + state.error;
                return false;
            }
            png_init_io(png, out);
            png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                         PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
            png_write_info(png, info);
            png_write_image(png, rows.data());
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            return true;
        },
        error);
}
