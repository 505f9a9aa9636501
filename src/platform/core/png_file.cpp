// Screen pictures as PNG files (libpng): the headless captures and the desktop's F12.
// Not part of the browser build, which has no files of its own to write.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/core/machine.h"

// Encodes packed pixels as an 8-bit RGB PNG. The overload that takes a path opens the file and
// hands its stream to this one, which unpacks a row at a time into a buffer of three bytes per
// pixel and passes it to libpng. A size that is not positive, or fewer pixels than width times
// height, returns false before anything is written. The stream stays open for the caller to close.
bool WritePng(std::FILE* out, const std::vector<uint32_t>& pixels, const PixelLayout& layout, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    bool ok = false;
    // A libpng error jumps back to this setjmp with a nonzero value, so the block is skipped and
    // ok stays false. The row buffer is built before it, so the jump passes over no destructor.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
            const uint32_t* line = pixels.data() + y * static_cast<size_t>(width);
            for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
                const Rgb c = UnpackPixel(layout, line[x]);
                row[x * 3] = c.r;
                row[x * 3 + 1] = c.g;
                row[x * 3 + 2] = c.b;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, const PixelLayout& layout, int width,
              int height) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = WritePng(fp, pixels, layout, width, height);
    // Closing flushes the last buffered bytes, so a full disk may show only here; fclose stands
    // first so that it runs even when the encoding failed.
    return std::fclose(fp) == 0 && ok;
}
