// Draws the desktop icons from the start-up picture's title: the first big letter of
// "CORVANTA", a red "C" with its black outline, on a transparent square.
//
//   make_icons STARTUP_PICTURE OUT_DIR NAME
//   make_icons --window-icon STARTUP_PICTURE OUT.cpp
//
// The first writes OUT_DIR/SxS/apps/NAME.png for S = 16, 32, 48, 64, 128 and 256, and
// OUT_DIR/scalable/apps/NAME.svg, the letter's pixels as squares. The second writes the
// desktop window's own icon, the 64-pixel one, as a C++ source that defines kWindowIcon
// (src/platform/sdl/window_icon.h), so the program carries it and reads no file for it.
// Every run writes the same bytes.
//
// The letter is found, not placed by hand: the title's pixels use the palette entries
// 230..255 (the red ramp), and the letters are the title's 4-connected shapes; the
// leftmost shape of the big line (at least 30 pixels tall) is the "C". Its outline is
// the black (entry 0) pixels within three pixels of it. The sizes from 64 up scale the
// letter by whole pixels, as the magazine's screen is drawn; the smaller ones average
// each icon pixel's share of the letter's pixels.

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTitleFirstEntry = 230;
constexpr int kOutlineEntry = 0;
constexpr int kOutlineReach = 3;
constexpr int kBigLetterHeight = 30;
constexpr std::array<int, 6> kSizes = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::array<Rgba, 256> palette{};
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    Rgba& at(int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    const Rgba& at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

bool Fail(const std::string& message) {
    std::fprintf(stderr, "make_icons: %s\n", message.c_str());
    return false;
}

bool ReadIndexed(const std::string& path, Indexed& out) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return Fail(path + ": cannot be opened");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, fp);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
            out.width = static_cast<int>(png_get_image_width(png, info));
            out.height = static_cast<int>(png_get_image_height(png, info));
            out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
            std::vector<png_bytep> rows(static_cast<size_t>(out.height));
            for (int y = 0; y < out.height; ++y)
                rows[static_cast<size_t>(y)] = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width)];
            png_read_image(png, rows.data());
            png_colorp entries = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &entries, &count);
            for (int i = 0; i < count && i < 256; ++i)
                out.palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue, 255};
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return ok ? true : Fail(path + ": not an 8-bit indexed PNG");
}

bool WriteRgba(const std::filesystem::path& path, const Image& image) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return Fail(path.string() + ": cannot be written");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, fp);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(&image.at(0, y)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return (std::fclose(fp) == 0 && ok) ? true : Fail(path.string() + ": cannot be written");
}

// The "C" with its outline, cut to its bounding box.
bool CutLetter(const Indexed& picture, Image& letter) {
    const int w = picture.width, h = picture.height;
    auto index = [&](int x, int y) {
        return picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    std::vector<int> shape(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (index(x, y) < kTitleFirstEntry || shape[static_cast<size_t>(y * w + x)] >= 0) continue;
            const int id = static_cast<int>(boxes.size());
            Box box{x, y, x, y};
            std::vector<std::pair<int, int>> todo{{x, y}};
            shape[static_cast<size_t>(y * w + x)] = id;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
                const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& s : steps) {
                    const int nx = px + s[0], ny = py + s[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if (index(nx, ny) < kTitleFirstEntry || shape[static_cast<size_t>(ny * w + nx)] >= 0) continue;
                    shape[static_cast<size_t>(ny * w + nx)] = id;
                    todo.push_back({nx, ny});
                }
            }
            boxes.push_back(box);
        }
    }
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const Box& b = boxes[static_cast<size_t>(i)];
        if (b.y1 - b.y0 + 1 < kBigLetterHeight) continue;
        if (chosen < 0 || b.x0 < boxes[static_cast<size_t>(chosen)].x0) chosen = i;
    }
    if (chosen < 0) return Fail("no title letter of at least 30 pixels in the picture");

    const Box b = boxes[static_cast<size_t>(chosen)];
    const int x0 = std::max(0, b.x0 - kOutlineReach), y0 = std::max(0, b.y0 - kOutlineReach);
    const int x1 = std::min(w - 1, b.x1 + kOutlineReach), y1 = std::min(h - 1, b.y1 + kOutlineReach);
    auto nearLetter = [&](int x, int y) {
        for (int dy = -kOutlineReach; dy <= kOutlineReach; ++dy)
            for (int dx = -kOutlineReach; dx <= kOutlineReach; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && shape[static_cast<size_t>(ny * w + nx)] == chosen)
                    return true;
            }
        return false;
    };
    letter.width = x1 - x0 + 1;
    letter.height = y1 - y0 + 1;
    letter.pixels.assign(static_cast<size_t>(letter.width) * static_cast<size_t>(letter.height), Rgba{});
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Rgba& out = letter.at(x - x0, y - y0);
            if (shape[static_cast<size_t>(y * w + x)] == chosen) {
                out = picture.palette[index(x, y)];
            } else if (index(x, y) == kOutlineEntry && nearLetter(x, y)) {
                out = picture.palette[kOutlineEntry];
            }
        }
    // The outline may not reach the box's edge on every side: trim what stayed empty.
    int left = letter.width, right = -1, top = letter.height, bottom = -1;
    for (int y = 0; y < letter.height; ++y)
        for (int x = 0; x < letter.width; ++x)
            if (letter.at(x, y).a) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Image trimmed;
    trimmed.width = right - left + 1;
    trimmed.height = bottom - top + 1;
    trimmed.pixels.resize(static_cast<size_t>(trimmed.width) * static_cast<size_t>(trimmed.height));
    for (int y = 0; y < trimmed.height; ++y)
        for (int x = 0; x < trimmed.width; ++x) trimmed.at(x, y) = letter.at(x + left, y + top);
    letter = trimmed;
    return true;
}

// The letter on a transparent square of `size`, centred, as tall as fits with a
// margin of a sixteenth of the size (none at 16 pixels).
Image Icon(const Image& letter, int size) {
    Image icon;
    icon.width = icon.height = size;
    icon.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), Rgba{});
    const int room = size >= 32 ? size - 2 * (size / 16) : size;
    const int whole = room / std::max(letter.width, letter.height);
    if (whole >= 1) {
        // Whole icon pixels to a letter pixel.
        const int ox = (size - letter.width * whole) / 2, oy = (size - letter.height * whole) / 2;
        for (int y = 0; y < letter.height * whole; ++y)
            for (int x = 0; x < letter.width * whole; ++x) icon.at(ox + x, oy + y) = letter.at(x / whole, y / whole);
        return icon;
    }
    // Smaller than the letter: each icon pixel averages the letter's area it covers
    // (colours weighted by their opacity).
    const double scale = static_cast<double>(room) / std::max(letter.width, letter.height);
    const double outW = letter.width * scale, outH = letter.height * scale;
    const double ox = (size - outW) / 2, oy = (size - outH) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The icon pixel's square in letter pixels.
            const double sx0 = (x - ox) / scale, sx1 = (x + 1 - ox) / scale;
            const double sy0 = (y - oy) / scale, sy1 = (y + 1 - oy) / scale;
            double r = 0, g = 0, b = 0, a = 0;
            for (int ly = std::max(0, static_cast<int>(sy0)); ly < letter.height && ly < sy1; ++ly)
                for (int lx = std::max(0, static_cast<int>(sx0)); lx < letter.width && lx < sx1; ++lx) {
                    const double cover = (std::min<double>(lx + 1, sx1) - std::max<double>(lx, sx0)) *
                                         (std::min<double>(ly + 1, sy1) - std::max<double>(ly, sy0));
                    if (cover <= 0) continue;
                    const Rgba& p = letter.at(lx, ly);
                    const double weight = cover * p.a / 255.0;
                    r += p.r * weight, g += p.g * weight, b += p.b * weight, a += weight;
                }
            const double area = (sx1 - sx0) * (sy1 - sy0);
            if (a <= 0) continue;
            auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
            icon.at(x, y) = {channel(r / a), channel(g / a), channel(b / a), channel(255.0 * a / area)};
        }
    return icon;
}

// The letter's pixels as squares, a run of one colour in a row as one rectangle.
std::string Svg(const Image& letter) {
    const int side = std::max(letter.width, letter.height) + 4;
    const int ox = (side - letter.width) / 2, oy = (side - letter.height) / 2;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " +
           std::to_string(side) + " " + std::to_string(side) + "\" shape-rendering=\"crispEdges\">\n";
    char colour[8];
    for (int y = 0; y < letter.height; ++y) {
        for (int x = 0; x < letter.width;) {
            const Rgba p = letter.at(x, y);
            int end = x + 1;
            while (end < letter.width && letter.at(end, y).a == p.a && letter.at(end, y).r == p.r &&
                   letter.at(end, y).g == p.g && letter.at(end, y).b == p.b)
                ++end;
            if (p.a) {
                std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p.r, p.g, p.b);
                svg += "<rect x=\"" + std::to_string(ox + x) + "\" y=\"" + std::to_string(oy + y) + "\" width=\"" +
                       std::to_string(end - x) + "\" height=\"1\" fill=\"" + colour + "\"/>\n";
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

// The icon as a C++ source: its red, green, blue and alpha bytes, row by row.
std::string WindowIconSource(const Image& icon) {
    std::string out =
        "// Drawn by packaging/make_icons.cpp from the start-up picture: the window's icon.\n"
        "#include \"platform/sdl/window_icon.h\"\n\n"
        "namespace {\n\n"
        "const unsigned char kPixels[] = {\n";
    char byte[8];
    size_t column = 0;
    for (const Rgba& p : icon.pixels) {
        for (uint8_t v : {p.r, p.g, p.b, p.a}) {
            std::snprintf(byte, sizeof byte, "%u,", static_cast<unsigned>(v));
            out += column == 0 ? "    " : " ";
            out += byte;
            if (++column == 16) {
                out += "\n";
                column = 0;
            }
        }
    }
    if (column != 0) out += "\n";
    out += "};\n\n}  // namespace\n\nconst WindowIcon kWindowIcon{" + std::to_string(icon.width) + ", " +
           std::to_string(icon.height) + ", kPixels};\n";
    return out;
}

int WriteWindowIcon(const char* picturePath, const std::filesystem::path& out) {
    Indexed picture;
    Image letter;
    if (!ReadIndexed(picturePath, picture) || !CutLetter(picture, letter)) return 1;
    std::ofstream file(out, std::ios::binary);
    file << WindowIconSource(Icon(letter, kWindowIconSize));
    file.close();
    if (!file) {
        Fail(out.string() + ": cannot be written");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--window-icon") return WriteWindowIcon(argv[2], argv[3]);
    if (argc != 4) {
        std::fputs(
            "usage: make_icons STARTUP_PICTURE OUT_DIR NAME\n"
            "       make_icons --window-icon STARTUP_PICTURE OUT.cpp\n",
            stderr);
        return 2;
    }
    const std::filesystem::path outDir = argv[2];
    const std::string name = argv[3];
    Indexed picture;
    Image letter;
    if (!ReadIndexed(argv[1], picture) || !CutLetter(picture, letter)) return 1;
    std::error_code code;
    for (int size : kSizes) {
        const std::filesystem::path dir = outDir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(dir, code);
        if (!WriteRgba(dir / (name + ".png"), Icon(letter, size))) return 1;
    }
    const std::filesystem::path scalable = outDir / "scalable" / "apps";
    std::filesystem::create_directories(scalable, code);
    std::ofstream svg(scalable / (name + ".svg"), std::ios::binary);
    svg << Svg(letter);
    svg.close();
    if (!svg) {
        Fail((scalable / (name + ".svg")).string() + ": cannot be written");
        return 1;
    }
    return 0;
}
