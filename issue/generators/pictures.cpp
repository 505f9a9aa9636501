// Draws the issue's procedural pictures and the start-up colour table.
//
//   pictures ISSUE_DIR
//
// writes ISSUE_DIR/pictures/{StartupPicture,MenuBackdrop,PageBackdrop,
// AdvertPicture1..4}.png and ISSUE_DIR/palettes/StartupColourTable.json.
// Everything is computed from fixed seeds, so every run writes the same bytes.
//
// Palettes hold 6-bit DAC values (0..63); a PNG palette entry stores v as
// (v << 2) | (v >> 4).

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 320;

// ---------------------------------------------------------------------------
// Pictures and palettes

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;  // 6-bit values
};
using Palette = std::array<Rgb, 256>;

struct Picture {
    int height = 200;
    std::array<uint8_t, kWidth * 200> pixels{};
};

bool Inside(const Picture& p, int x, int y) {
    return x >= 0 && x < kWidth && y >= 0 && y < p.height;
}

void Put(Picture& p, int x, int y, int colour) {
    if (Inside(p, x, y)) p.pixels[y * kWidth + x] = static_cast<uint8_t>(colour);
}

int Get(const Picture& p, int x, int y) {
    return Inside(p, x, y) ? p.pixels[y * kWidth + x] : 0;
}

void FillRect(Picture& p, int x0, int y0, int x1, int y1, int colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Put(p, x, y, colour);
}

uint8_t Six(double v) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 63));
}

Rgb Mix(Rgb a, Rgb b, double t) {
    return {Six(a.r + (b.r - a.r) * t), Six(a.g + (b.g - a.g) * t), Six(a.b + (b.b - a.b) * t)};
}

// Entries first..last as a ramp through the given stops (evenly spaced).
template <size_t N>
void Ramp(Palette& pal, int first, int last, const std::array<Rgb, N>& stops) {
    for (int e = first; e <= last; ++e) {
        double t = last == first ? 0.0 : double(e - first) / (last - first) * (N - 1);
        int i = std::min(static_cast<int>(t), static_cast<int>(N) - 2);
        pal[e] = Mix(stops[i], stops[i + 1], t - i);
    }
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// ---------------------------------------------------------------------------
// Noise: integer hashing, so the values do not depend on a library's generator.

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
                 static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / 16777216.0; }

double SmoothNoise(double x, double y, uint32_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash01(xi, yi, seed), b = Hash01(xi + 1, yi, seed);
    double c = Hash01(xi, yi + 1, seed), d = Hash01(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal sum of octaves, 0..1.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * SmoothNoise(x, y, seed + o * 101);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

// ---------------------------------------------------------------------------
// The logo face: letters as strokes on a grid 4 units wide and 6 high (y down),
// drawn with a round pen. Distances to the strokes give the outline, the bevel and
// the shadow of every logo.

struct StrokeGlyph {
    char ch;
    const char* strokes;  // polylines "x,y x,y ...", separated by ';'
};

constexpr std::array<StrokeGlyph, 50> kStrokeFont = {{
    {'A', "0,6 0,1 1,0 3,0 4,1 4,6;0,3.3 4,3.3"},
    {'B', "0,0 3,0 4,1 4,2 3,3 0,3;3,3 4,4 4,5 3,6 0,6 0,0"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', "4,0 0,0 0,6 4,6;0,3 3,3"},
    {'F', "4,0 0,0 0,6;0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.3 2.2,3.3"},
    {'H', "0,0 0,6;4,0 4,6;0,3 4,3"},
    {'I', "0,0 0,6"},
    {'J', "4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6;4,0 4,1 2,3 0,3;2,3 4,5 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,2.4 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;2.4,4.4 4,6"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3;2,3 4,5 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0;2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 0,2.5 2,6 4,2.5 4,0"},
    {'W', "0,0 0,6 2,3.6 4,6 4,0"},
    {'X', "0,0 0,0.6 4,5.4 4,6;4,0 4,0.6 0,5.4 0,6"},
    {'Y', "0,0 0,1 2,3 4,1 4,0;2,3 2,6"},
    {'Z', "0,0 4,0 4,0.6 0,5.4 0,6 4,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;3,1.8 1,4.2"},
    {'1', "0.8,1.2 2,0 2,6;0.8,6 3.2,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,0 4,0 2,2.6 3,2.6 4,3.6 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,2.6 3,2.6 4,3.6 4,5 3,6 0,6"},
    {'6', "4,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 4,1 1.5,6"},
    {'8', "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 0,6"},
    {'-', "0.5,3 3.5,3"},
    {'.', "0,6 0,6"},
    {',', "0.5,5.6 0,6.8"},
    {'!', "0,0 0,4;0,6 0,6"},
    {'\'', "0,0 0,1.4"},
    {'#', "1.3,1 1.3,5;2.9,1 2.9,5;0,2.3 4.2,2.3;0,3.7 4.2,3.7"},
    {'&', "4,6 1,2 1,1 1.8,0 2.6,0 3.2,1 3.2,1.6 0,4 0,5 1,6 2.4,6 4,4"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4;2,6 2,6"},
    {':', "0,2 0,2;0,5.4 0,5.4"},
    {'/', "0,6 3,0"},
    {'+', "0,3 4,3;2,1 2,5"},
    {'(', "1.6,0 0.6,1 0,2.5 0,3.5 0.6,5 1.6,6"},
    {')', "0,0 1,1 1.6,2.5 1.6,3.5 1,5 0,6"},
    {'@', "3,4 3,2 1.6,2 1,3 1.6,4 4,4 4,1 3,0 1,0 0,1 0,5 1,6 3.6,6"},
}};

struct Segment {
    double x0, y0, x1, y1;
};

struct StrokeText {
    std::array<Segment, 400> segments{};
    int count = 0;
    double width = 0;  // in pixels
};

const StrokeGlyph* FindStrokeGlyph(char c) {
    for (const auto& g : kStrokeFont)
        if (g.ch == c) return &g;
    return nullptr;
}

// Lays out `text` with its top-left corner at (x, y), one grid unit = `unit` pixels,
// `gap` units between letters; `slant` shears the letters (pixels per pixel upward);
// `crooked` tips each letter its own way and lifts or drops it a little.
StrokeText LayOutStrokes(std::string_view text, double x, double y, double unit, double gap,
                         double slant = 0.0, double crooked = 0.0) {
    StrokeText out;
    double pen = x;
    int index = 0;
    for (char raw : text) {
        double tilt = slant + crooked * 0.22 * std::sin(index * 1.9 + 0.7);
        double lift = crooked * unit * 0.5 * std::sin(index * 2.6 + 0.3);
        ++index;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        const StrokeGlyph* g = FindStrokeGlyph(c);
        if (g == nullptr) {  // space and anything without a glyph
            pen += 2.6 * unit;
            continue;
        }
        std::array<double, 64> px{}, py{};
        int n = 0;
        double maxX = 0;
        const char* s = g->strokes;
        auto flush = [&]() {
            auto add = [&](int i, int j) {
                if (out.count < static_cast<int>(out.segments.size()))
                    out.segments[out.count++] = {px[i], py[i], px[j], py[j]};
            };
            if (n == 1) add(0, 0);
            for (int i = 0; i + 1 < n; ++i) add(i, i + 1);
            n = 0;
        };
        while (*s != '\0') {
            if (*s == ';') {
                flush();
                ++s;
                continue;
            }
            if (*s == ' ') {
                ++s;
                continue;
            }
            char* end = nullptr;
            double gx = std::strtod(s, &end);
            s = end + 1;  // the comma
            double gy = std::strtod(s, &end);
            s = end;
            maxX = std::max(maxX, gx);
            double sy = y + gy * unit;
            px[n] = pen + gx * unit + (y + 6 * unit - sy) * tilt;
            py[n] = sy + lift;
            ++n;
        }
        flush();
        pen += (maxX + gap) * unit;
    }
    out.width = pen - x - gap * unit;
    return out;
}

double SegmentDistance(const Segment& s, double x, double y) {
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? Clamp01(((x - s.x0) * dx + (y - s.y0) * dy) / len2) : 0.0;
    double ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

// Signed distance in pixels from the pixel centre to the pen's edge: below 0 inside.
double StrokeDistance(const StrokeText& t, double x, double y, double pen) {
    double best = 1e9;
    for (int i = 0; i < t.count; ++i) best = std::min(best, SegmentDistance(t.segments[i], x, y));
    return best - pen;
}

// A distance field over the whole picture, so the shading can look at neighbours.
struct Field {
    std::array<float, kWidth * 200> d{};
};

void FillField(Field& f, const StrokeText& t, double pen, int y0, int y1) {
    f.d.fill(1e6f);
    for (int y = std::max(0, y0); y <= std::min(199, y1); ++y)
        for (int x = 0; x < kWidth; ++x)
            f.d[y * kWidth + x] = static_cast<float>(StrokeDistance(t, x + 0.5, y + 0.5, pen));
}

double FieldAt(const Field& f, int x, int y) {
    x = std::clamp(x, 0, kWidth - 1);
    y = std::clamp(y, 0, 199);
    return f.d[y * kWidth + x];
}

// Lighting of a bevel from the top left: +1 facing the light, -1 facing away.
double BevelLight(const Field& f, int x, int y) {
    double gx = FieldAt(f, x + 1, y) - FieldAt(f, x - 1, y);
    double gy = FieldAt(f, x, y + 1) - FieldAt(f, x, y - 1);
    double len = std::sqrt(gx * gx + gy * gy);
    if (len < 1e-6) return 0.0;
    // The outward normal is the gradient; a surface sloping up towards the inside
    // faces the light where its outward normal points to the top left.
    return (-gx * 0.6 - gy * 0.8) / len;
}

// ---------------------------------------------------------------------------
// The text face: 5 x 7 bitmap letters in 6 x 9 cells, capitals, digits, punctuation.

struct BitmapGlyph {
    char ch;
    std::array<uint8_t, 7> rows;  // bit 4 = leftmost pixel
};

constexpr std::array<BitmapGlyph, 66> kTextFont = {{
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}},
    {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0F}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}},
    {'\\', {0x10, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01}},
    {'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
}};

const BitmapGlyph* FindTextGlyph(char c) {
    for (const auto& g : kTextFont)
        if (g.ch == c) return &g;
    return nullptr;
}

constexpr int kTextPitch = 6;

int TextWidth(std::string_view text, int scale = 1) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kTextPitch - 1) * scale;
}

// Draws text with its top-left corner at (x, y); `colourOfRow` picks the colour of
// glyph row 0..7*scale-1 (a gradient); `shadow` (if not negative) is drawn one
// pixel right and below, `outline` (if not negative) all around.
template <typename ColourOfRow>
void DrawTextFace(Picture& p, int x, int y, std::string_view text, ColourOfRow colourOfRow,
                  int shadow = -1, int outline = -1, int scale = 1) {
    auto forEachPixel = [&](auto&& plot) {
        for (size_t k = 0; k < text.size(); ++k) {
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
            const BitmapGlyph* g = FindTextGlyph(c);
            if (g == nullptr) continue;
            for (int r = 0; r < 7 * scale; ++r)
                for (int col = 0; col < 5 * scale; ++col)
                    if (g->rows[r / scale] & (0x10 >> (col / scale)))
                        plot(x + static_cast<int>(k) * kTextPitch * scale + col, y + r, r);
        }
    };
    if (outline >= 0)
        forEachPixel([&](int px, int py, int) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) Put(p, px + dx, py + dy, outline);
        });
    if (shadow >= 0) forEachPixel([&](int px, int py, int) { Put(p, px + 1, py + 1, shadow); });
    forEachPixel([&](int px, int py, int r) { Put(p, px, py, colourOfRow(r)); });
}

void DrawTextFlat(Picture& p, int x, int y, std::string_view text, int colour, int shadow = -1,
                  int outline = -1, int scale = 1) {
    DrawTextFace(p, x, y, text, [colour](int) { return colour; }, shadow, outline, scale);
}

int CentreX(std::string_view text, int scale = 1) { return (kWidth - TextWidth(text, scale)) / 2; }

// ---------------------------------------------------------------------------
// Output

void Fail(const std::string& message) {
    std::fprintf(stderr, "pictures: %s\n", message.c_str());
    std::exit(1);
}

uint8_t PngValue(uint8_t six) { return static_cast<uint8_t>((six << 2) | (six >> 4)); }

void WritePng(const std::filesystem::path& path, const Picture& pic, const Palette& pal) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) Fail("cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) Fail("libpng could not start");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        Fail("cannot write " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, pic.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 256> plte{};
    for (int i = 0; i < 256; ++i)
        plte[i] = {PngValue(pal[i].r), PngValue(pal[i].g), PngValue(pal[i].b)};
    png_set_PLTE(png, info, plte.data(), 256);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&pic.pixels[y * kWidth]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) Fail("cannot write " + path.string());
}

// Every picture keeps to the entries its screen gives it; a slip here would be
// caught late, by the issue builder, so the generator refuses to write it.
template <typename Allowed>
void CheckEntries(const Picture& pic, std::string_view name, Allowed allowed) {
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!allowed(Get(pic, x, y)))
                Fail(std::string(name) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") uses entry " + std::to_string(Get(pic, x, y)));
}

void WriteColourTable(const std::filesystem::path& path, const Palette& pal) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) Fail("cannot create " + path.string());
    std::fputs("{ \"colours\": [\n", file);
    for (int i = 0; i < 256; ++i)
        std::fprintf(file, "  [%d, %d, %d]%s\n", pal[i].r, pal[i].g, pal[i].b, i < 255 ? "," : "");
    std::fputs("] }\n", file);
    if (std::ferror(file) != 0 || std::fclose(file) != 0) Fail("cannot write " + path.string());
}

// ---------------------------------------------------------------------------
// The start-up screen. Entries 1..193 are the backdrop: flowered rings around the
// logo, numbered from the middle (high) outwards (low), so that the start-up
// screen's cycles, which move every colour one entry down per frame, send waves of
// colour outwards from behind the logo. Alternate spiral arms are set half a colour
// bar apart, which turns the rings into a turning star while the colours run.
// Entries 194..198 belong to the prompt and 199..229 are never used; 230..255 are
// the red logo, 230 the brightest.

constexpr int kBandTop = 193;  // the highest backdrop entry
constexpr int kRedBright = 230;
constexpr int kRedDark = 255;

int RedEntry(double t) {  // 0 = brightest .. 1 = darkest
    return kRedBright + static_cast<int>(std::lround(Clamp01(t) * (kRedDark - kRedBright)));
}

// The colours the start-up screen runs through: eight bars of 32 entries each, dark
// at both ends and with a white-hot middle, in the order of a rainbow, so that the
// table joins up with itself when it rotates.
Palette MakeStartupColourTable() {
    const std::array<Rgb, 8> hues = {{{63, 10, 6}, {63, 34, 2}, {58, 54, 8}, {14, 58, 16},
                                      {4, 50, 60}, {10, 22, 63}, {38, 12, 63}, {60, 8, 44}}};
    Palette table{};
    for (int j = 0; j < 256; ++j) {
        Rgb hue = hues[j / 32];
        double phase = ((j % 32) + 0.5) / 32.0;
        double b = 0.08 + 0.92 * std::pow(std::sin(kPi * phase), 1.4);
        double hot = std::pow(std::max(0.0, (b - 0.78) / 0.22), 2.0) * 0.55;
        auto mix = [&](uint8_t c) { return Six(c * b + (63 - c * b) * hot); };
        table[j] = {mix(hue.r), mix(hue.g), mix(hue.b)};
    }
    return table;
}

void DrawStartup(Picture& pic, Palette& preview, const Palette& table) {
    pic.height = 200;
    const double cx = 160, cy = 78;
    const double reach = 218;  // the farthest corner, with the wobble
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double dx = x + 0.5 - cx, dy = (y + 0.5 - cy) * 1.2;  // square on the monitor
            double r = std::sqrt(dx * dx + dy * dy);
            double a = std::atan2(dy, dx);
            double wobble = 7.0 * std::sin(6 * a + r * 0.045);
            double arm = std::fmod((a + kPi) * 12 / (2 * kPi) + r * 0.018, 2.0);
            double shift = arm < 1.0 ? 0.0 : 16.0;
            double e = (kBandTop - 17) - (kBandTop - 18) * (r + wobble) / reach - shift + 17;
            Put(pic, x, y, std::clamp(static_cast<int>(std::lround(e)), 1, kBandTop));
        }

    // The strip at the bottom holds the prompt: black, under a thin red rule.
    FillRect(pic, 0, 184, kWidth - 1, 199, 0);
    FillRect(pic, 0, 185, kWidth - 1, 185, RedEntry(0.45));
    DrawTextFace(pic, 8, 190, "A BRIMWORK RELEASE", [](int r) { return RedEntry(0.05 + r * 0.09); });

    // The logo: a red chrome face with a bevel, a black rim and a drop shadow.
    StrokeText logo = LayOutStrokes("CORVANTA", 0, 0, 6.6, 1.5, 0.14);
    const double unit = 6.6, pen = 4.2, top = 44;
    logo = LayOutStrokes("CORVANTA", (kWidth - logo.width) / 2 - 3, top, unit, 1.5, 0.14);
    Field f;
    FillField(f, logo, pen, 0, 183);
    for (int y = 0; y < 184; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double d = FieldAt(f, x, y);
            if (d >= 0 && FieldAt(f, x - 4, y - 4) < 0) Put(pic, x, y, 0);  // shadow
            if (d >= 0 && d < 2.2) Put(pic, x, y, 0);                       // rim
            if (d < 0) {
                double t = Clamp01((y - top + pen) / (6 * unit + 2 * pen));
                double face = t < 0.52 ? 0.04 + t * 1.25 : 0.18 + (t - 0.52) * 1.6;
                double depth = -d;
                if (depth < 2.6) {
                    double light = BevelLight(f, x, y);
                    face = 0.45 - light * 0.55;
                }
                Put(pic, x, y, RedEntry(face));
            }
        }

    StrokeText sub = LayOutStrokes("ISSUE# 2 '93", 0, 0, 2.7, 1.7);
    const double subTop = 106;
    sub = LayOutStrokes("ISSUE# 2 '93", (kWidth - sub.width) / 2, subTop, 2.7, 1.7);
    FillField(f, sub, 1.45, 90, 140);
    for (int y = 90; y <= 140; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double d = FieldAt(f, x, y);
            if (d >= 0 && d < 1.8) Put(pic, x, y, 0);
            if (d >= 0 && FieldAt(f, x - 2, y - 2) < 0) Put(pic, x, y, 0);
            if (d < 0) Put(pic, x, y, RedEntry(0.1 + Clamp01((y - subTop) / 17.0) * 0.5));
        }

    // The preview palette: the colour table as it stands before its first turn.
    preview = Palette{};
    for (int k = 0; k < 200; ++k) preview[k + 1] = table[k];
    for (int e = kRedBright; e <= kRedDark; ++e) preview[e] = {Six(63 - 2 * (e - kRedBright)), 0, 0};
}

// ---------------------------------------------------------------------------
// The menu backdrop: plum marble with the magazine's name embossed in it, a steel
// title bar on top and a steel foot bar for the button. Entries 0 and 130..255 only;
// no colour of the menu palette goes above 51, so the grey menu panel (48) and the
// balls stay the brightest things on the screen.

constexpr int kMarble = 133;      // 133..196: the marble, dark to light (64)
constexpr int kGold = 197;        // 197..228: gold lettering (32)
constexpr int kSteel = 229;       // 229..254: the bars (26)
constexpr int kWine = 131, kMauve = 130, kDeep = 132, kMauve2 = 255;

Palette MakeMenuPalette() {
    Palette pal{};
    pal[kMauve] = {22, 18, 20};
    pal[kWine] = {20, 4, 10};
    pal[kDeep] = {0, 2, 2};
    pal[kMauve2] = {22, 16, 18};
    Ramp(pal, kMarble, kMarble + 63,
         std::array<Rgb, 6>{{{1, 0, 3}, {7, 2, 9}, {15, 5, 16}, {25, 11, 23}, {36, 22, 32}, {48, 38, 45}}});
    Ramp(pal, kGold, kGold + 31,
         std::array<Rgb, 4>{{{10, 5, 0}, {30, 19, 3}, {45, 35, 10}, {51, 48, 30}}});
    Ramp(pal, kSteel, kSteel + 25,
         std::array<Rgb, 4>{{{3, 3, 7}, {12, 12, 18}, {26, 25, 33}, {40, 39, 47}}});
    return pal;
}

int MarbleEntry(double v) { return kMarble + static_cast<int>(std::lround(Clamp01(v) * 63)); }
int GoldEntry(double v) { return kGold + static_cast<int>(std::lround(Clamp01(v) * 31)); }
int SteelEntry(double v) { return kSteel + static_cast<int>(std::lround(Clamp01(v) * 25)); }

double MarbleValue(int x, int y) {
    double phase = x * 0.021 + y * 0.034 + 3.6 * Fbm(x / 70.0, y / 46.0, 5, 7);
    double vein = std::pow(1.0 - std::fabs(std::sin(phase * kPi)), 6.0);
    double fine = std::pow(1.0 - std::fabs(std::sin((phase * 2.7 + 1.3) * kPi)), 14.0);
    double mottle = Fbm(x / 22.0, y / 22.0, 4, 19);
    double v = 0.10 + 0.42 * (mottle - 0.25) + 0.42 * vein + 0.18 * fine;
    double nx = (x - 160) / 160.0, ny = (y - 100) / 100.0;
    return v * (1.0 - 0.30 * nx * nx - 0.25 * ny * ny);
}

// A bevelled steel bar over rows y0..y1.
void SteelBar(Picture& pic, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double t = double(y - y0) / std::max(1, y1 - y0);
            double brushed = (Hash01(x / 3, y, 41) - 0.5) * 0.08;
            double v = 0.62 - 0.34 * t + brushed;
            Put(pic, x, y, SteelEntry(v));
        }
    FillRect(pic, 0, y0, kWidth - 1, y0, SteelEntry(1.0));
    FillRect(pic, 0, y1, kWidth - 1, y1, kDeep);
}

void DrawMenuBackdrop(Picture& pic) {
    pic.height = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) Put(pic, x, y, MarbleEntry(MarbleValue(x, y)));

    // The embossed name, low on the screen, clear of the main menu's panel.
    const double unit = 6.3, pen = 4.4, top = 140;
    StrokeText name = LayOutStrokes("CORVANTA", 0, 0, unit, 1.6, 0.12);
    name = LayOutStrokes("CORVANTA", (kWidth - name.width) / 2 - 2, top, unit, 1.6, 0.12);
    Field f;
    FillField(f, name, pen, 120, 186);
    for (int y = 120; y <= 186; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double d = FieldAt(f, x, y);
            double m = MarbleValue(x, y);
            if (d < 0) {
                double v = 0.30 + 0.45 * m;
                if (-d < 3.0) v += BevelLight(f, x, y) * 0.30;
                Put(pic, x, y, MarbleEntry(v));
            } else if (FieldAt(f, x - 3, y - 3) < 0) {
                Put(pic, x, y, MarbleEntry(m * 0.35));
            } else if (d < 1.2) {
                Put(pic, x, y, kDeep);
            }
        }

    // Title bar.
    SteelBar(pic, 0, 11);
    FillRect(pic, 0, 12, kWidth - 1, 12, kWine);
    auto gold = [](int r) { return GoldEntry(1.0 - r * 0.11); };
    DrawTextFace(pic, 6, 3, "CORVANTA", gold, kDeep);
    const std::string_view issue = "ISSUE# 2 '93";
    DrawTextFace(pic, kWidth - 6 - TextWidth(issue), 3, issue, gold, kDeep);
    const std::string_view motto = "FEBRUARY 1993";
    DrawTextFace(pic, (kWidth - TextWidth(motto)) / 2, 3, motto,
                 [](int r) { return SteelEntry(0.95 - r * 0.05); }, kDeep);

    // Foot bar: the Quit or Back button sits at its left end.
    FillRect(pic, 0, 186, kWidth - 1, 186, kWine);
    SteelBar(pic, 187, 199);
    const std::string_view credit = "A BRIMWORK RELEASE";
    DrawTextFace(pic, kWidth - 6 - TextWidth(credit), 190, credit, gold, kDeep);
    FillRect(pic, 44, 192, 44, 194, kMauve);
    FillRect(pic, 44, 195, 44, 195, kMauve2);
}

// ---------------------------------------------------------------------------
// The page backdrop: entries 121..178, which the page viewer turns into blues 1..58.
// The text area (rows 9..185, columns 8..317) stays at blue 7 or below, so that
// every text colour reads on it; around it runs a frame of blue steel.

int Blue(double b) { return 120 + std::clamp(static_cast<int>(std::lround(b)), 1, 58); }

// A tiny rivet: a lit top left, a dark bottom right.
void Rivet(Picture& pic, int x, int y) {
    Put(pic, x, y, Blue(56));
    Put(pic, x + 1, y, Blue(44));
    Put(pic, x, y + 1, Blue(44));
    Put(pic, x + 1, y + 1, Blue(14));
}

void DrawPageBackdrop(Picture& pic) {
    pic.height = 200;
    // The frame: brushed steel, brighter towards its outer edge.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double brushed = (Hash01(x / 4, y, 53) - 0.5) * 4.0 + (Hash01(x, y / 3, 59) - 0.5) * 2.0;
            double v = 40;                                   // the right edge
            if (y < 9) v = std::min(v, 52.0 - 3.2 * y);      // top
            if (x < 8) v = std::min(v, 50.0 - 3.2 * x);      // left
            if (y > 186) v = 50.0 - 1.9 * (y - 187);          // foot
            Put(pic, x, y, Blue(v + brushed));
        }
    // Bevel of the outer rim.
    FillRect(pic, 0, 0, kWidth - 1, 0, Blue(58));
    FillRect(pic, 0, 0, 0, 199, Blue(58));
    FillRect(pic, 0, 199, kWidth - 1, 199, Blue(10));
    FillRect(pic, kWidth - 1, 1, kWidth - 1, 199, Blue(10));

    // The text area: dark, a faint weave and the magazine's name as a watermark.
    const int x0 = 8, y0 = 9, x1 = 317, y1 = 185;
    const double unit = 6.0, pen = 4.0, top = 76;
    StrokeText name = LayOutStrokes("CORVANTA", 0, 0, unit, 1.6, 0.12);
    name = LayOutStrokes("CORVANTA", (kWidth - name.width) / 2, top, unit, 1.6, 0.12);
    Field f;
    FillField(f, name, pen, 60, 130);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double glow = 1.0 - std::min(1.0, std::hypot((x - 160) / 190.0, (y - 100) / 120.0));
            double weave = ((x + y) % 4 == 0) != ((x - y + 400) % 4 == 0) ? 0.6 : 0.0;
            double b = 1.6 + 2.4 * glow + 1.2 * Fbm(x / 18.0, y / 18.0, 3, 61) + weave;
            double d = FieldAt(f, x, y);
            if (d < 0) b += 1.4 + (-d < 2.0 ? BevelLight(f, x, y) * 1.0 : 0.0);
            Put(pic, x, y, Blue(std::min(b, 7.0)));
        }
    // Inner rim: a dark groove with a lit lower-right edge.
    for (int x = x0 - 1; x <= x1 + 1; ++x) {
        Put(pic, x, y0 - 1, Blue(6));
        Put(pic, x, y1 + 1, Blue(48));
    }
    for (int y = y0 - 1; y <= y1 + 1; ++y) {
        Put(pic, x0 - 1, y, Blue(6));
        Put(pic, x1 + 1, y, Blue(48));
    }
    for (int x : {2, 30, 90, 150, 210, 270, 316}) Rivet(pic, x, 3);
    for (int y : {30, 70, 110, 150}) Rivet(pic, 3, y);

    // The foot: the viewer's buttons sit at its left; the name at its right.
    const std::string_view mark = "CORVANTA";
    int mx = x1 - 2 - TextWidth(mark);
    DrawTextFace(pic, mx + 1, 191, mark, [](int) { return Blue(56); });
    DrawTextFace(pic, mx, 190, mark, [](int r) { return Blue(8 + r); });
    Rivet(pic, mx - 8, 193);
}

// ---------------------------------------------------------------------------
// Logos for the adverts: a board's name in the logo face, fitted to a box, on one
// line or broken at a space onto two, whichever lets the letters be bigger.

struct LogoLayout {
    StrokeText strokes;
    double unit = 0, pen = 0, top = 0, lineHeight = 0;
    int lines = 1;
};

double StrokeUnits(std::string_view text, double gap) {
    return LayOutStrokes(text, 0, 0, 1.0, gap).width;
}

LogoLayout FitLogo(std::string_view text, int x0, int y0, int x1, int y1, double penRatio,
                   double gap, double slant, double crooked = 0.0) {
    const double w = x1 - x0, h = y1 - y0;
    auto unitFor = [&](double widthUnits, int lines) {
        double heightUnits = lines * 6 + (lines - 1) * 2.4 + 2 * penRatio;
        return std::min(w / (widthUnits + 2 * penRatio + 6 * slant), h / heightUnits);
    };
    std::array<std::string_view, 2> parts = {text, {}};
    int lines = 1;
    double best = unitFor(StrokeUnits(text, gap), 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        std::string_view a = text.substr(0, i), b = text.substr(i + 1);
        double u = unitFor(std::max(StrokeUnits(a, gap), StrokeUnits(b, gap)), 2);
        if (u > best * 1.15) {  // two lines only when clearly bigger
            best = u;
            parts = {a, b};
            lines = 2;
        }
    }
    LogoLayout out;
    out.unit = best;
    out.pen = best * penRatio;
    out.lines = lines;
    out.lineHeight = best * 8.4;
    double total = best * (lines * 6 + (lines - 1) * 2.4);
    out.top = y0 + (h - total) / 2;
    for (int l = 0; l < lines; ++l) {
        double width = StrokeUnits(parts[l], gap) * best;
        double left = x0 + (w - width) / 2 - 3 * best * slant;
        StrokeText t =
            LayOutStrokes(parts[l], left, out.top + l * out.lineHeight, best, gap, slant, crooked);
        for (int i = 0; i < t.count && out.strokes.count < static_cast<int>(out.strokes.segments.size()); ++i)
            out.strokes.segments[out.strokes.count++] = t.segments[i];
    }
    return out;
}

// Shades every pixel near the logo: `shade`(d, light, ty, x, y) returns the entry to
// write, or -1 to leave the pixel. ty runs 0..1 down each line of letters.
template <typename Shade>
void PaintLogo(Picture& pic, const LogoLayout& logo, int y0, int y1, Shade shade) {
    Field f;
    FillField(f, logo.strokes, logo.pen, y0, y1);
    for (int y = std::max(0, y0); y <= std::min(pic.height - 1, y1); ++y)
        for (int x = 0; x < kWidth; ++x) {
            double rel = (y + 0.5 - logo.top + logo.pen) / logo.lineHeight;
            double line = std::floor(std::max(0.0, rel));
            double ty = Clamp01((y + 0.5 - logo.top - line * logo.lineHeight + logo.pen) /
                                (6 * logo.unit + 2 * logo.pen));
            int e = shade(FieldAt(f, x, y), FieldAt(f, x, y) < 0 ? BevelLight(f, x, y) : 0.0, ty,
                          x, y, f);
            if (e >= 0) Put(pic, x, y, e);
        }
}

// ---------------------------------------------------------------------------
// The four bulletin-board adverts.

struct AdvertText {
    std::string_view name;                    // the logo
    std::string_view motto;                   // a line under the logo
    std::array<std::string_view, 16> lines;   // the facts, one a line; "" ends them
};

// The facts as drawn: lines too wide for `maxChars` are broken at spaces.
struct FactLines {
    std::array<std::string, 24> lines;
    int count = 0;
};

FactLines WrapFacts(const AdvertText& a, int maxChars) {
    FactLines out;
    for (std::string_view line : a.lines) {
        if (line.empty()) break;
        while (!line.empty() && out.count < static_cast<int>(out.lines.size())) {
            size_t cut = line.size();
            if (static_cast<int>(cut) > maxChars) {
                cut = line.rfind(' ', maxChars);
                if (cut == std::string_view::npos || cut == 0) cut = maxChars;
            }
            out.lines[out.count++] = std::string(line.substr(0, cut));
            line.remove_prefix(cut);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        }
    }
    return out;
}

constexpr std::array<AdvertText, 4> kAdverts = {{
    {"THE CROOKED LANTERN", "A LIGHT FOR THE WEARY COURIER",
     {"NODE 1  (555) 014-2293  USR HST 16.8K", "NODE 2  (555) 014-2294  V.32BIS 14.4K",
      "NODE 3  (555) 014-2295  2400", "SYSOP: GRAVEWIND   CO-SYSOP: VEX", "KEB WORLD HQ",
      "CINDERFALL WORLD HQ"}},
    {"ASHFALL STATION", "THE HOTTEST BOARD IN AREA 555",
     {"(555) 830-1177", "TWO NODES  14.4K DUAL STANDARD", "SYSOP: EMBERLYN   CO-SYSOP: SOOT",
      "BLACKVANE WORLD HQ", "DUSKMOON HQ"}},
    {"MIRAGE HARBOUR", "1.2 GIGS ONLINE - 0-DAY WAREZ - NO RATIOS FOR THE ELITE",
     {"NODE 1: (555) 207-4410  USR DUAL 16.8K", "NODE 2: (555) 207-4411  USR DUAL 16.8K",
      "NODE 3: (555) 207-4412  ZYXEL 19.2K", "SYSOP: THE HARBOURMASTER", "IRONWAKE WORLD HQ",
      "HELIX NINE DISTRIBUTION SITE"}},
    {"THE VAULT OF KERROW", "WHERE THE WAREZ ARE KEPT",
     {"(555) 461-0093", "ONE NODE  V.32BIS 14.4K", "SYSOP: CAPTAIN NULL", "ORBWEAVER WORLD HQ",
      "WYRMGATE MEMBER BOARD"}},
}};

// A logo's dark rim and the shadow it casts down and to the right.
int RimOrShadow(double d, int x, int y, const Field& f, double rim, int offset) {
    if (d < rim) return 0;
    if (FieldAt(f, x - offset, y - offset) < 0) return 0;
    return -1;
}

// -- Advert 1: a lantern's glow in the night, the name in crooked brass.

void DrawAdvertLantern(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..16 stars, 17..80 the glow, night to lamplight; 81..112 brass; 113..128
    // dark iron; 129..160 warm text; 161..176 the flame.
    Ramp(pal, 1, 16, std::array<Rgb, 2>{{{8, 8, 16}, {63, 60, 50}}});
    Ramp(pal, 17, 80, std::array<Rgb, 5>{{{2, 2, 7}, {8, 4, 10}, {24, 10, 8}, {44, 24, 6}, {60, 44, 18}}});
    Ramp(pal, 81, 112, std::array<Rgb, 4>{{{14, 7, 1}, {36, 22, 4}, {54, 42, 12}, {63, 60, 36}}});
    Ramp(pal, 113, 128, std::array<Rgb, 2>{{{3, 2, 2}, {20, 16, 12}}});
    Ramp(pal, 129, 160, std::array<Rgb, 3>{{{63, 58, 40}, {56, 40, 16}, {36, 20, 6}}});
    Ramp(pal, 161, 176, std::array<Rgb, 3>{{{50, 16, 0}, {63, 44, 6}, {63, 63, 44}}});

    const double gx = 160, gy = 52;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double r = std::hypot(x - gx, (y - gy) * 1.35);
            double g = std::exp(-r * r / (2 * 78.0 * 78.0));
            int e = 17 + static_cast<int>(std::lround(g * 63));
            if (g < 0.25 && Hash(x, y, 131) % 260 == 0) e = 1 + Hash(x, y, 137) % 16;
            Put(pic, x, y, e);
        }

    LogoLayout logo = FitLogo(text.name, 10, 10, 310, 88, 0.62, 1.5, 0.05, 1.0);
    PaintLogo(pic, logo, 0, 110, [](double d, double light, double ty, int x, int y, const Field& f) {
        if (d < 0) {
            double v = 0.75 - 0.5 * ty + (-d < 2.6 ? light * 0.35 : 0.0);
            return 81 + static_cast<int>(std::lround(Clamp01(v) * 31));
        }
        return RimOrShadow(d, x, y, f, 1.6, 4);
    });
    DrawTextFace(pic, CentreX(text.motto), 94, text.motto, [](int r) { return 129 + r * 2; }, 0, 0);

    // The lantern, hung a little askew on the left.
    const int lx = 36, ly = 112;
    auto skew = [](int x, int y, int top) { return x + (y - top) / 7; };
    for (int y = ly; y < ly + 70; ++y)
        for (int x = lx - 24; x < lx + 30; ++x) {
            int t = y - ly;
            int sx = skew(x, y, ly) - lx;  // position across the lantern
            int e = -1;
            if (t < 6 && std::abs(sx) <= 1) e = 120;                              // the ring
            else if (t >= 6 && t < 14 && std::abs(sx) <= 4 + (t - 6)) e = 113 + (t - 6);  // cap
            else if (t >= 14 && t < 54 && std::abs(sx) <= 12) {
                bool bar = std::abs(sx) >= 11 || std::abs(sx) == 4;
                if (bar) e = 118;
                else {
                    double fl = Clamp01(1 - std::hypot(sx / 6.0, (t - 38) / 12.0));
                    e = fl > 0.05 ? 161 + static_cast<int>(std::lround(fl * 15))
                                  : 60 + static_cast<int>(std::lround((1 - std::abs(sx) / 12.0) * 18));
                }
            } else if (t >= 54 && t < 60 && std::abs(sx) <= 14 - (t - 54)) e = 122 - (t - 54);
            if (e >= 0) Put(pic, x, y, e);
        }

    FactLines facts = WrapFacts(text, 38);
    int top = 116, step = std::min(11, 76 / std::max(1, facts.count));
    for (int i = 0; i < facts.count; ++i) {
        int x = 74 + (240 - TextWidth(facts.lines[i])) / 2;
        DrawTextFace(pic, x, top + i * step, facts.lines[i], [](int r) { return 129 + r * 3; }, 0, 0);
    }
    for (int x = 4; x <= 315; ++x) {
        Put(pic, x, 3, 96);
        Put(pic, x, 195, 88);
    }
    for (int y = 3; y <= 195; ++y) {
        Put(pic, 4, y, 96);
        Put(pic, 315, y, 88);
    }
}

// -- Advert 2: the name burning, ash falling, the facts on a charred plate.

void DrawAdvertFire(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 0..95 fire, black to white; 96..127 iron; 128..159 plate; 160..191 text;
    // 192..207 ash.
    Ramp(pal, 0, 95, std::array<Rgb, 6>{{{0, 0, 0}, {24, 2, 0}, {50, 10, 0}, {63, 32, 0}, {63, 56, 14}, {63, 63, 54}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{4, 2, 2}, {18, 8, 6}, {36, 20, 12}, {56, 44, 30}}});
    Ramp(pal, 128, 159, std::array<Rgb, 3>{{{2, 2, 3}, {8, 7, 9}, {18, 16, 20}}});
    Ramp(pal, 160, 191, std::array<Rgb, 4>{{{30, 10, 0}, {54, 30, 4}, {63, 54, 20}, {63, 63, 50}}});
    Ramp(pal, 192, 207, std::array<Rgb, 2>{{{12, 11, 11}, {40, 38, 36}}});

    LogoLayout logo = FitLogo(text.name, 12, 28, 308, 104, 0.7, 1.4, 0.0);
    Field f;
    FillField(f, logo.strokes, logo.pen, 0, 198);
    // Heat rises from the letters: each row takes the cooled heat of the rows under it.
    std::array<float, kWidth * 200> heat{};
    auto at = [&](int x, int y) { return heat[y * kWidth + std::clamp(x, 0, kWidth - 1)]; };
    for (int y = 198; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) {
            double h = 0;
            double d = FieldAt(f, x, y);
            if (d < 0 && d > -2.5) h = 0.75 + 0.25 * Hash01(x, y, 83);  // the burning skin
            if (y + 2 < 199) {
                double below = (at(x - 1, y + 1) + at(x, y + 1) + at(x + 1, y + 1) + at(x, y + 2)) / 4.0;
                double drift = SmoothNoise(x / 7.0, y / 9.0, 89);
                h = std::max(h, below * (0.955 - 0.06 * drift));
            }
            heat[y * kWidth + x] = static_cast<float>(h);
        }
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int e = static_cast<int>(std::lround(Clamp01(at(x, y) * 1.1) * 95));
            if (e < 8 && Hash(x, y, 139) % 170 == 0) e = 192 + Hash(x, y, 149) % 16;  // ash
            Put(pic, x, y, e);
        }
    PaintLogo(pic, logo, 0, 198, [](double d, double light, double ty, int, int, const Field&) {
        if (d >= 0) return d < 1.5 ? 0 : -1;
        double v = 0.35 + 0.4 * (1 - ty) + (-d < 2.5 ? light * 0.3 : 0.0);
        return 96 + static_cast<int>(std::lround(Clamp01(v) * 31));
    });

    FactLines facts = WrapFacts(text, 42);
    int top = 116, bottom = 195;
    for (int y = top; y <= bottom; ++y)
        for (int x = 24; x <= 295; ++x) {
            double v = 0.4 + 0.4 * Fbm(x / 9.0, y / 9.0, 3, 97);
            if (y == top || x == 24) v = 1.0;
            if (y == bottom || x == 295) v = 0.0;
            Put(pic, x, y, 128 + static_cast<int>(std::lround(Clamp01(v) * 31)));
        }
    for (int c : {28, 291})
        for (int r : {top + 4, bottom - 4}) {
            Put(pic, c, r, 159);
            Put(pic, c + 1, r + 1, 128);
        }
    DrawTextFace(pic, CentreX(text.motto), top + 7, text.motto, [](int r) { return 191 - r * 4; }, 0);
    int lineTop = top + 22, step = std::min(11, (bottom - 8 - lineTop) / std::max(1, facts.count));
    for (int i = 0; i < facts.count; ++i)
        DrawTextFace(pic, CentreX(facts.lines[i]), lineTop + i * step, facts.lines[i],
                     [](int r) { return 178 - r * 2; }, 0);
}

// -- Advert 3: a chrome name over a setting sun, a lighthouse, and the sea.

void DrawAdvertHarbour(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..47 sky; 48..95 sea; 96..159 chrome; 160..191 gold text; 192..223 ice
    // text; 224..239 the sun; 240..255 stars.
    Ramp(pal, 1, 47, std::array<Rgb, 4>{{{1, 0, 6}, {10, 2, 20}, {34, 6, 30}, {60, 24, 18}}});
    Ramp(pal, 48, 95, std::array<Rgb, 4>{{{1, 1, 8}, {6, 6, 22}, {18, 12, 34}, {40, 24, 36}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{6, 10, 30}, {20, 34, 56}, {44, 54, 63}, {63, 63, 63}}});
    Ramp(pal, 128, 159, std::array<Rgb, 4>{{{20, 10, 2}, {40, 24, 8}, {58, 44, 24}, {63, 60, 48}}});
    Ramp(pal, 160, 191, std::array<Rgb, 4>{{{24, 12, 0}, {48, 30, 4}, {62, 52, 16}, {63, 63, 44}}});
    Ramp(pal, 192, 223, std::array<Rgb, 4>{{{6, 14, 26}, {16, 36, 50}, {36, 56, 63}, {60, 63, 63}}});
    Ramp(pal, 224, 239, std::array<Rgb, 3>{{{52, 12, 8}, {63, 34, 10}, {63, 60, 30}}});
    Ramp(pal, 240, 255, std::array<Rgb, 2>{{{10, 10, 20}, {63, 63, 63}}});

    const int horizon = 106;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y < horizon) {
                double t = double(y) / horizon;
                int e = 1 + static_cast<int>(std::lround(std::pow(t, 1.7) * 46));
                if (t < 0.6 && Hash(x, y, 71) % 700 == 0) e = 240 + Hash(x, y, 72) % 16;
                Put(pic, x, y, e);
            } else {
                double depth = double(y - horizon) / (199 - horizon);
                double swell = SmoothNoise(x / (30.0 - 20 * depth), y / 2.0, 151);
                double v = 0.55 - 0.45 * depth + 0.25 * (swell - 0.5);
                Put(pic, x, y, 48 + static_cast<int>(std::lround(Clamp01(v) * 47)));
            }
        }
    // The sun sits on the horizon; its light breaks up on the water below.
    const double sunX = 150, sunR = 30;
    for (int y = horizon - 40; y < horizon; ++y)
        for (int x = 100; x < 220; ++x) {
            double r = std::hypot(x + 0.5 - sunX, (y + 0.5 - horizon) * 1.2);
            if (r > sunR) continue;
            int above = horizon - y;
            if (above < 16 && above % 4 < (16 - above) / 5) continue;  // the slices
            Put(pic, x, y, 224 + static_cast<int>(std::lround(Clamp01(above / 40.0) * 15)));
        }
    for (int y = horizon; y < 199; ++y) {
        double depth = double(y - horizon) / (199 - horizon);
        double half = sunR * (0.9 - 0.4 * depth);
        for (int x = static_cast<int>(sunX - half); x <= static_cast<int>(sunX + half); ++x) {
            double wave = SmoothNoise(x / 4.0, y * 0.9, 157);
            double edge = 1 - std::fabs(x - sunX) / half;
            if (wave * edge > 0.32 - 0.1 * depth) Put(pic, x, y, 224 + static_cast<int>(std::lround(edge * 8 * (1 - depth))));
        }
    }
    // A lighthouse on its rock at the right, dark against the sky, its beam
    // reaching out over the water.
    const int towerX = 286, towerTop = 72;
    for (int x = 0; x < towerX; ++x)
        for (int y = towerTop; y < horizon; ++y) {
            double dx = towerX - x;
            if (std::fabs(y - (towerTop + 7.0) - dx * 0.03) < 1.0 + dx * 0.07) {
                int lift = static_cast<int>(std::lround(12 * (1 - dx / towerX)));
                Put(pic, x, y, std::min(47, Get(pic, x, y) + lift));
            }
        }
    for (int y = towerTop; y < horizon + 3; ++y)
        for (int x = towerX - 30; x < kWidth; ++x) {
            int h = y - towerTop;
            bool tower = h > 10 && std::abs(x - towerX) <= 3 + h / 9;
            bool lamp = h >= 4 && h <= 10 && std::abs(x - towerX) <= 3;
            bool roof = h < 4 && std::abs(x - towerX) <= h + 1;
            bool rock = y >= horizon - 4 && std::abs(x - towerX) <= 20 - (horizon + 3 - y);
            if (lamp) Put(pic, x, y, 239);
            else if (tower || roof || rock) Put(pic, x, y, 0);
        }

    LogoLayout logo = FitLogo(text.name, 10, 4, 310, 56, 0.6, 1.5, 0.16);
    PaintLogo(pic, logo, 0, 76, [](double d, double light, double ty, int x, int y, const Field& f) {
        if (d < 0) {
            if (-d < 2.4 && light > 0.35) return 127;
            if (ty < 0.55) return 96 + static_cast<int>(std::lround(ty / 0.55 * 31));
            return 128 + static_cast<int>(std::lround((ty - 0.55) / 0.45 * 31));
        }
        return RimOrShadow(d, x, y, f, 1.6, 3);
    });
    DrawTextFace(pic, CentreX(text.motto), 61, text.motto, [](int r) { return 191 - r * 3; }, 0, 0);

    // The facts on dark glass over the sea, below the sun's reflection.
    FactLines facts = WrapFacts(text, 46);
    int bottom = 195, top = std::max(horizon + 14, bottom - facts.count * 10 - 6);
    for (int y = top; y <= bottom; ++y)
        for (int x = 16; x <= 303; ++x) {
            if (y == top || y == bottom || x == 16 || x == 303) Put(pic, x, y, 208);
            else Put(pic, x, y, 48 + (std::max(48, std::min(Get(pic, x, y), 95)) - 48) / 4);
        }
    for (int i = 0; i < facts.count; ++i)
        DrawTextFace(pic, CentreX(facts.lines[i]), top + 5 + i * 10, facts.lines[i],
                     [](int r) { return 223 - r * 3; }, 48);
}

// -- Advert 4: a bronze name over the stone corridors of a vault.

void DrawAdvertVault(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..48 stone; 49..64 the corridors; 65..128 bronze; 129..160 pale text;
    // 161..192 green text; 193..208 panel.
    Ramp(pal, 1, 48, std::array<Rgb, 4>{{{4, 5, 5}, {12, 14, 13}, {22, 24, 22}, {36, 38, 34}}});
    Ramp(pal, 49, 64, std::array<Rgb, 2>{{{0, 0, 1}, {5, 6, 7}}});
    Ramp(pal, 65, 128, std::array<Rgb, 5>{{{12, 5, 1}, {30, 14, 4}, {48, 28, 10}, {60, 46, 24}, {63, 62, 50}}});
    Ramp(pal, 129, 160, std::array<Rgb, 3>{{{63, 60, 50}, {50, 44, 32}, {30, 24, 16}}});
    Ramp(pal, 161, 192, std::array<Rgb, 3>{{{30, 63, 36}, {16, 48, 22}, {6, 26, 10}}});
    Ramp(pal, 193, 208, std::array<Rgb, 2>{{{1, 1, 2}, {8, 8, 10}}});

    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int cx = x / 16, cy = y / 16, lx = x % 16, ly = y % 16;
            bool wall = (lx < 5 && (Hash(cx, cy, 161) & 1)) || (ly < 5 && (Hash(cx, cy, 163) & 1)) ||
                        (lx < 5 && ly < 5);
            if (!wall) {
                Put(pic, x, y, 49 + static_cast<int>(std::lround(Fbm(x / 10.0, y / 10.0, 3, 167) * 15)));
                continue;
            }
            double v = 0.25 + 0.55 * Fbm(x / 6.0, y / 6.0, 4, 173);
            if ((y % 8 == 0) || ((x + (y / 8 % 2) * 8) % 16 == 0)) v *= 0.35;  // mortar
            Put(pic, x, y, 1 + static_cast<int>(std::lround(Clamp01(v) * 47)));
        }

    LogoLayout logo = FitLogo(text.name, 8, 4, 312, 74, 0.72, 1.4, 0.0);
    PaintLogo(pic, logo, 0, 96, [](double d, double light, double ty, int x, int y, const Field& f) {
        if (d < 0) {
            double v = 0.62 - 0.32 * ty + (-d < 3.0 ? light * 0.38 : 0.0);
            if (((x * 7 + y * 3) % 23) == 0 && -d > 3.0) v += 0.25;  // hammered
            return 65 + static_cast<int>(std::lround(Clamp01(v) * 63));
        }
        return RimOrShadow(d, x, y, f, 1.8, 4);
    });

    FactLines facts = WrapFacts(text, 46);
    auto panel = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int e = 193 + static_cast<int>(Hash(x, y, 179) % 4);
                if (x - x0 < 3 || y - y0 < 3) e = 65 + 50 - 6 * std::min(x - x0, y - y0);
                if (x1 - x < 3 || y1 - y < 3) e = 65 + 14 + 3 * std::min(x1 - x, y1 - y);
                Put(pic, x, y, e);
            }
        for (int cx : {x0 + 6, x1 - 7})
            for (int cy : {y0 + 6, y1 - 7}) {
                Put(pic, cx, cy, 124);
                Put(pic, cx + 1, cy, 100);
                Put(pic, cx, cy + 1, 100);
                Put(pic, cx + 1, cy + 1, 70);
            }
    };
    panel(40, 82, 279, 100);
    DrawTextFace(pic, CentreX(text.motto), 88, text.motto, [](int r) { return 129 + r * 3; }, 0);
    int top = 108, bottom = std::min(196, top + facts.count * 11 + 12);
    panel(24, top, 295, bottom);
    for (int i = 0; i < facts.count; ++i)
        DrawTextFace(pic, CentreX(facts.lines[i]), top + 8 + i * 11, facts.lines[i],
                     [](int r) { return (r < 2 ? 161 : 165) + r * 2; }, 0);
}

void WriteAll(const std::filesystem::path& root) {
    const std::filesystem::path pictures = root / "pictures";
    Palette table = MakeStartupColourTable();
    WriteColourTable(root / "palettes" / "StartupColourTable.json", table);

    Picture startup;
    Palette preview;
    DrawStartup(startup, preview, table);
    CheckEntries(startup, "StartupPicture", [](int e) {
        return (e <= 200 && (e < 194 || e > 198)) || e >= kRedBright;
    });
    WritePng(pictures / "StartupPicture.png", startup, preview);

    Picture menu;
    DrawMenuBackdrop(menu);
    CheckEntries(menu, "MenuBackdrop", [](int e) { return e == 0 || e >= 130; });
    Palette menuPalette = MakeMenuPalette();
    for (int e = 130; e < 256; ++e)
        if (std::max({menuPalette[e].r, menuPalette[e].g, menuPalette[e].b}) > 51)
            Fail("MenuPalette: entry " + std::to_string(e) + " is brighter than the menu panel");
    WritePng(pictures / "MenuBackdrop.png", menu, menuPalette);

    Picture page;
    DrawPageBackdrop(page);
    CheckEntries(page, "PageBackdrop", [](int e) { return e >= 121 && e <= 178; });
    Palette blues{};
    for (int i = 0; i < 128; ++i) blues[120 + i] = {0, 0, Six(i < 64 ? i : 127 - i)};
    WritePng(pictures / "PageBackdrop.png", page, blues);

    using DrawAdvert = void (*)(Picture&, Palette&, const AdvertText&);
    const std::array<DrawAdvert, 4> adverts = {DrawAdvertLantern, DrawAdvertFire, DrawAdvertHarbour,
                                               DrawAdvertVault};
    for (int n = 0; n < 4; ++n) {
        Picture pic;
        Palette pal{};
        adverts[n](pic, pal, kAdverts[n]);
        std::string file = "AdvertPicture" + std::to_string(n + 1) + ".png";
        WritePng(pictures / file, pic, pal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures ISSUE_DIR\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::error_code error;
    std::filesystem::create_directories(root / "pictures", error);
    std::filesystem::create_directories(root / "palettes", error);
    if (!std::filesystem::is_directory(root / "pictures") ||
        !std::filesystem::is_directory(root / "palettes"))
        Fail("cannot create the folders under " + root.string());
    WriteAll(root);
    return 0;
}
