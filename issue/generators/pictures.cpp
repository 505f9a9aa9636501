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
}

// ---------------------------------------------------------------------------
// The page backdrop: entries 121..178, which the page viewer turns into blues 1..58.
// The text area (rows 9..185, columns 2..317) stays at blue 7 or below, so that
// every text colour reads on it. Font 2 lines reach column 317, so the steel at the
// sides is two columns wide on both; the top bar and the foot carry the bevel and
// the rivets.

int Blue(double b) { return 120 + std::clamp(static_cast<int>(std::lround(b)), 1, 58); }

// A domed rivet, 3 x 3: a lit top left, a dark bottom right, a dark ring below it
// so that it stands off the steel.
void Rivet(Picture& pic, int x, int y) {
    constexpr std::array<std::array<int, 3>, 3> dome = {{{58, 56, 40}, {56, 46, 24}, {40, 24, 12}}};
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) Put(pic, x + dx, y + dy, Blue(dome[dy][dx]));
    Put(pic, x + 3, y + 1, Blue(6));
    Put(pic, x + 3, y + 2, Blue(4));
    Put(pic, x + 1, y + 3, Blue(6));
    Put(pic, x + 2, y + 3, Blue(4));
    Put(pic, x + 3, y + 3, Blue(3));
}

// A bar of brushed steel over rows y0..y1: a bright top edge, a lit face that darkens
// downwards and a dark lower edge.
void PageSteel(Picture& pic, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double t = double(y - y0) / std::max(1, y1 - y0);
            double brushed = (Hash01(x / 5, y, 53) - 0.5) * 3.0 + (Hash01(x, y / 3, 59) - 0.5) * 1.5;
            double v = 34 - 14 * t + brushed;
            if (y == y0) v = 58;
            else if (y == y0 + 1) v = 52;
            else if (y == y1) v = 9;
            else if (y == y1 - 1) v = 18;
            Put(pic, x, y, Blue(v));
        }
}

void DrawPageBackdrop(Picture& pic) {
    pic.height = 200;
    const int x0 = 2, y0 = 9, x1 = 317, y1 = 185;
    PageSteel(pic, 0, y0 - 1);
    PageSteel(pic, y1 + 1, 199);
    // The sides: a lit outer edge on the left, a shaded one on the right.
    for (int y = 1; y < 199; ++y) {
        Put(pic, 0, y, Blue(56));
        Put(pic, 1, y, Blue(34));
        Put(pic, kWidth - 2, y, Blue(26));
        Put(pic, kWidth - 1, y, Blue(12));
    }

    // The text area: dark, a faint weave and the magazine's name as a watermark.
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
    // The groove round the text area: its top and left edges in shadow.
    for (int x = x0; x <= x1; ++x) Put(pic, x, y0, Blue(1));
    for (int y = y0; y <= y1; ++y) Put(pic, x0, y, Blue(1));

    for (int x : {5, 60, 118, 176, 234, 292, 312}) Rivet(pic, x, 3);
    Rivet(pic, 312, 192);

    // The foot: the viewer's buttons sit at its left; the name, engraved, at its right.
    const std::string_view mark = "CORVANTA";
    int mx = 306 - TextWidth(mark), my = 190;
    FillRect(pic, mx - 3, my - 2, mx + TextWidth(mark) + 2, my + 8, Blue(4));
    FillRect(pic, mx - 3, my + 9, mx + TextWidth(mark) + 3, my + 9, Blue(54));
    FillRect(pic, mx + TextWidth(mark) + 3, my - 2, mx + TextWidth(mark) + 3, my + 9, Blue(54));
    DrawTextFace(pic, mx, my, mark, [](int r) { return Blue(58 - r * 3); });
    Rivet(pic, mx - 10, 192);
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
    std::string_view name;                   // the logo
    std::string_view slogan;                 // under the logo
    std::string_view number;                 // the telephone number, drawn large
    std::array<std::string_view, 8> lines;   // the facts, one a line; "" ends them
};

constexpr std::array<AdvertText, 4> kAdverts = {{
    {"THE CROOKED LANTERN", "A LIGHT IN THE DARK SINCE 1991", "(555) 743-2210",
     {"4 NODES  2400 - 14,400 BPS  V.32BIS", "SYSOP: LAMPLIGHTER   CO-SYSOP: QUILL",
      "KEB WORLD HEADQUARTERS", "CINDERFALL WORLD HEADQUARTERS", "TARNHELM MEMBER BOARD",
      "900 MEGS ONLINE"}},
    {"ASHFALL STATION", "WHERE THE WAREZ LAND FIRST", "(555) 319-0667",
     {"2 NODES  9600 / 14,400 BPS  V.32BIS", "SYSOP: COBALT JACK", "BLACKVANE WORLD HEADQUARTERS",
      "DUSKMOON US HEADQUARTERS", "ELITE ONLY - NO LAMERS"}},
    {"MIRAGE HARBOUR", "SIX NODES. NO BUSY SIGNAL.", "(555) 862-4096",
     {"6 NODES  2400 - 14,400 BPS  V.32BIS  V.42BIS", "SYSOP: SANDPIPER   CO-SYSOP: TIDEWATER",
      "IRONWAKE WORLD HEADQUARTERS", "HELIX NINE DISTRIBUTION SITE", "NULLPOINT MEMBER BOARD",
      "1.2 GIGS ONLINE"}},
    {"THE VAULT OF KERROW", "ENTER THE VAULT. LEAVE WITH MORE.", "(555) 204-7731",
     {"3 NODES  14,400 BPS  V.32BIS ON ALL NODES", "SYSOP: THORNQUIST", "ORBWEAVER WORLD HEADQUARTERS",
      "WYRMGATE HEADQUARTERS", "STARVEIL MEMBER BOARD", "NEW USERS WELCOME - APPLY ONLINE"}},
}};

int FactCount(const AdvertText& a) {
    int n = 0;
    while (n < static_cast<int>(a.lines.size()) && !a.lines[n].empty()) ++n;
    return n;
}

// The number large, then the facts, centred between x0 and x1 and spread over rows
// top..bottom. `big` and `small` colour the rows of the two sizes.
template <typename Big, typename Small>
void DrawFacts(Picture& pic, const AdvertText& a, int x0, int x1, int top, int bottom, Big big,
               Small small, int shadow) {
    int n = FactCount(a);
    int mid = (x0 + x1) / 2;
    DrawTextFace(pic, mid - TextWidth(a.number, 2) / 2, top, a.number, big, shadow, -1, 2);
    int first = top + 19;
    int step = n > 1 ? std::min(11, (bottom - 7 - first) / (n - 1)) : 0;
    for (int i = 0; i < n; ++i)
        DrawTextFace(pic, mid - TextWidth(a.lines[i]) / 2, first + i * step, a.lines[i], small, shadow);
}

// A logo's dark rim and the shadow it casts down and to the right.
int RimOrShadow(double d, int x, int y, const Field& f, double rim, int offset) {
    if (d < rim) return 0;
    if (FieldAt(f, x - offset, y - offset) < 0) return 0;
    return -1;
}

// -- Advert 1: an old bent lantern glowing in the night, the name in crooked brass.

void DrawAdvertLantern(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..16 stars; 17..80 the glow, night blue to lamplight; 81..112 brass;
    // 113..128 dark iron; 129..160 warm text; 161..176 the flame.
    Ramp(pal, 1, 16, std::array<Rgb, 2>{{{8, 10, 20}, {63, 60, 50}}});
    Ramp(pal, 17, 80, std::array<Rgb, 5>{{{1, 2, 10}, {6, 5, 16}, {26, 14, 10}, {48, 28, 6}, {62, 48, 20}}});
    Ramp(pal, 81, 112, std::array<Rgb, 4>{{{14, 7, 1}, {36, 22, 4}, {54, 42, 12}, {63, 60, 36}}});
    Ramp(pal, 113, 128, std::array<Rgb, 2>{{{2, 2, 3}, {22, 18, 14}}});
    Ramp(pal, 129, 160, std::array<Rgb, 3>{{{63, 60, 44}, {58, 42, 16}, {38, 22, 6}}});
    Ramp(pal, 161, 176, std::array<Rgb, 3>{{{52, 18, 0}, {63, 44, 6}, {63, 63, 46}}});

    // The lantern hangs at the left; its light fills the night around it.
    const int lx = 50, ly = 96;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double r = std::hypot((x - lx) * 0.8, (y - ly - 38) * 1.1);
            double g = std::exp(-r * r / (2 * 95.0 * 95.0));
            int e = 17 + static_cast<int>(std::lround(g * 63));
            if (g < 0.3 && Hash(x, y, 131) % 230 == 0) e = 1 + Hash(x, y, 137) % 16;
            Put(pic, x, y, e);
        }
    // Chain, ring, cap, glass with bars, base: each row bent a little further right.
    auto bend = [&](int y) { return static_cast<int>(std::lround(0.0022 * (y - 80) * (y - 80))); };
    for (int y = 80; y < ly + 66; ++y) {
        int t = y - ly;
        int c = lx + bend(y);
        for (int x = c - 26; x <= c + 26; ++x) {
            int sx = x - c;
            int e = -1;
            if (t < 0 && sx == 0 && (y / 2) % 2 == 0) e = 124;                       // chain
            else if (t >= 0 && t < 5 && std::abs(std::abs(sx) - 2) == 0) e = 122;    // ring
            else if (t >= 5 && t < 14 && std::abs(sx) <= 3 + (t - 5) * 1.4) e = 114 + (t - 5) + (sx < 0 ? 3 : 0);
            else if (t >= 14 && t < 54 && std::abs(sx) <= 15) {
                bool bar = std::abs(sx) >= 14 || std::abs(sx) == 5 || t == 14 || t == 53;
                if (bar) e = sx < 0 ? 126 : 116;
                else {
                    double fl = Clamp01(1 - std::hypot(sx / 5.5, (t - 37) / 11.0));
                    e = fl > 0.04 ? 161 + static_cast<int>(std::lround(fl * 15))
                                  : 64 + static_cast<int>(std::lround((1 - std::abs(sx) / 15.0) * 16));
                }
            } else if (t >= 54 && t < 61 && std::abs(sx) <= 17 - (t - 54)) e = 124 - (t - 54) * 2;
            if (e >= 0) Put(pic, x, y, e);
        }
    }

    LogoLayout logo = FitLogo(text.name, 10, 8, 310, 84, 0.62, 1.5, 0.05, 1.0);
    PaintLogo(pic, logo, 0, 110, [](double d, double light, double ty, int x, int y, const Field& f) {
        if (d < 0) {
            double v = 0.75 - 0.5 * ty + (-d < 2.6 ? light * 0.35 : 0.0);
            return 81 + static_cast<int>(std::lround(Clamp01(v) * 31));
        }
        return RimOrShadow(d, x, y, f, 1.6, 4);
    });
    DrawTextFace(pic, CentreX(text.slogan), 92, text.slogan, [](int r) { return 129 + r * 2; }, 0, 0);
    DrawFacts(pic, text, 92, 310, 110, 194, [](int r) { return 129 + r; },
              [](int r) { return 129 + r * 3; }, 0);
    for (int x = 3; x <= 316; ++x) {
        Put(pic, x, 2, 100);
        Put(pic, x, 196, 88);
    }
    for (int y = 2; y <= 196; ++y) {
        Put(pic, 3, y, 100);
        Put(pic, 316, y, 88);
    }
}

// -- Advert 2: the name burning over a smoking volcano, ash falling, the facts on
// a charred plate.

void DrawAdvertFire(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 0..95 fire, black to white; 96..127 iron; 128..159 plate; 160..191 text;
    // 192..207 ash; 208..223 the mountain; 224..239 smoke.
    Ramp(pal, 0, 95, std::array<Rgb, 6>{{{0, 0, 0}, {24, 2, 0}, {50, 10, 0}, {63, 32, 0}, {63, 56, 14}, {63, 63, 54}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{4, 2, 2}, {18, 8, 6}, {36, 20, 12}, {56, 44, 30}}});
    Ramp(pal, 128, 159, std::array<Rgb, 3>{{{3, 3, 3}, {10, 9, 9}, {22, 20, 19}}});
    Ramp(pal, 160, 191, std::array<Rgb, 4>{{{30, 10, 0}, {54, 30, 4}, {63, 54, 20}, {63, 63, 50}}});
    Ramp(pal, 192, 207, std::array<Rgb, 2>{{{14, 13, 12}, {44, 42, 40}}});
    Ramp(pal, 208, 223, std::array<Rgb, 2>{{{3, 2, 2}, {16, 12, 11}}});
    Ramp(pal, 224, 239, std::array<Rgb, 2>{{{3, 3, 3}, {26, 24, 23}}});

    // Smoke rising from the crater, the mountain, and lava on its flanks.
    const int crater = 86;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double flank = crater + std::max(0.0, std::fabs(x - 160.0) - 22) * 0.62;
            if (y >= flank) {
                double lava = SmoothNoise(x / 3.0 + y * 0.05, y / 14.0, 191);
                if (lava > 0.8 && y > flank + 2)
                    Put(pic, x, y, 20 + static_cast<int>(std::lround((lava - 0.8) / 0.2 * 50)));
                else
                    Put(pic, x, y, 208 + static_cast<int>(std::lround(Fbm(x / 8.0, y / 8.0, 3, 193) * 15)));
            } else {
                double plume = std::fabs(x - 160 - (crater - y) * 1.2) / (18 + (crater - y) * 0.7);
                double smoke = Clamp01(1.3 - plume) * Fbm(x / 14.0, y / 10.0, 4, 197);
                if (smoke > 0.12) Put(pic, x, y, 224 + static_cast<int>(std::lround(Clamp01(smoke * 1.6) * 15)));
            }
        }

    LogoLayout logo = FitLogo(text.name, 12, 16, 308, 92, 0.7, 1.4, 0.0);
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
            if (e >= 6) Put(pic, x, y, e);
            if (e < 6 && Hash(x, y, 139) % 150 == 0) {  // ash, in small flakes
                Put(pic, x, y, 192 + Hash(x, y, 149) % 16);
                Put(pic, x + 1, y, 192 + Hash(x, y, 151) % 8);
            }
        }
    PaintLogo(pic, logo, 0, 198, [](double d, double light, double ty, int, int, const Field&) {
        if (d >= 0) return d < 1.5 ? 0 : -1;
        double v = 0.35 + 0.4 * (1 - ty) + (-d < 2.5 ? light * 0.3 : 0.0);
        return 96 + static_cast<int>(std::lround(Clamp01(v) * 31));
    });

    int top = 103, bottom = 195;
    for (int y = top; y <= bottom; ++y)
        for (int x = 30; x <= 289; ++x) {
            double v = 0.4 + 0.4 * Fbm(x / 9.0, y / 9.0, 3, 97);
            if (y == top || x == 30) v = 1.0;
            if (y == bottom || x == 289) v = 0.0;
            Put(pic, x, y, 128 + static_cast<int>(std::lround(Clamp01(v) * 31)));
        }
    for (int c : {34, 284})
        for (int r : {top + 4, bottom - 5}) {
            Put(pic, c, r, 159);
            Put(pic, c + 1, r + 1, 128);
        }
    DrawTextFace(pic, CentreX(text.slogan), top + 7, text.slogan, [](int r) { return 191 - r * 4; }, 0);
    DrawFacts(pic, text, 30, 289, top + 22, bottom - 2, [](int r) { return 191 - r; },
              [](int r) { return 178 - r * 2; }, 0);
}

// -- Advert 3: a harbour in the heat: pale sky, a town on the far shore that
// shimmers and doubles in the mirage, turquoise water, sand in front.

void DrawAdvertHarbour(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..47 sky; 48..95 sea; 96..127 chrome top; 128..159 chrome bottom; 160..175
    // sand; 176..191 the far shore; 192..223 text; 224..239 the sun; 240..255 glass.
    Ramp(pal, 1, 47, std::array<Rgb, 4>{{{22, 38, 56}, {34, 48, 60}, {48, 56, 60}, {60, 58, 48}}});
    Ramp(pal, 48, 95, std::array<Rgb, 4>{{{4, 18, 24}, {6, 32, 38}, {12, 46, 48}, {34, 58, 56}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{2, 8, 22}, {8, 24, 44}, {30, 48, 62}, {63, 63, 63}}});
    Ramp(pal, 128, 159, std::array<Rgb, 4>{{{18, 9, 2}, {38, 22, 6}, {56, 42, 20}, {63, 58, 44}}});
    Ramp(pal, 160, 175, std::array<Rgb, 3>{{{34, 26, 12}, {50, 40, 22}, {60, 52, 34}}});
    Ramp(pal, 176, 191, std::array<Rgb, 2>{{{20, 24, 28}, {40, 42, 40}}});
    Ramp(pal, 192, 223, std::array<Rgb, 3>{{{63, 63, 56}, {50, 60, 58}, {24, 50, 52}}});
    Ramp(pal, 224, 239, std::array<Rgb, 2>{{{63, 58, 40}, {63, 63, 60}}});
    Ramp(pal, 240, 255, std::array<Rgb, 2>{{{1, 8, 12}, {4, 16, 22}}});

    const int horizon = 100, beach = 170;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int e;
            if (y < horizon) {
                e = 1 + static_cast<int>(std::lround(std::pow(double(y) / horizon, 1.4) * 46));
            } else if (y < beach) {
                double depth = double(y - horizon) / (beach - horizon);
                double ripple = SmoothNoise(x / (24.0 - 16 * depth), y * 0.8, 151);
                e = 48 + static_cast<int>(std::lround(Clamp01(0.7 - 0.5 * depth + 0.3 * (ripple - 0.5)) * 47));
            } else {
                double dune = Fbm(x / 20.0, y / 6.0, 3, 199);
                e = 160 + static_cast<int>(std::lround(Clamp01(0.3 + 0.6 * dune + (y - beach) * 0.01) * 15));
            }
            Put(pic, x, y, e);
        }
    // The sun, high and white.
    for (int y = 0; y < 60; ++y)
        for (int x = 220; x < 300; ++x) {
            double r = std::hypot(x - 262.0, (y - 24.0) * 1.2);
            if (r < 13) Put(pic, x, y, 239);
            else if (r < 22 && Get(pic, x, y) < 47) Put(pic, x, y, std::min(47, 40 + static_cast<int>(22 - r)));
        }
    // The far shore: domes, towers and masts, wavering in the heat, and its
    // mirror image hanging under it where the air shimmers.
    auto skyline = [](int x) {
        double h = 4 + 3 * SmoothNoise(x / 9.0, 0, 201);
        int dome = (x / 23) % 3 == 0 ? static_cast<int>(8 * std::sqrt(std::max(0.0, 1 - std::pow((x % 23 - 11) / 8.0, 2)))) : 0;
        int tower = (x % 41 >= 18 && x % 41 <= 20) ? 15 : 0;
        int mast = (x % 17 == 5 && x > 150) ? 12 : 0;
        return static_cast<int>(h) + std::max({dome, tower, mast});
    };
    for (int x = 0; x < kWidth; ++x) {
        int h = skyline(x);
        for (int k = 0; k < h; ++k) {
            int wave = (k + x / 13) % 5 == 0 ? 1 : 0;
            Put(pic, x + wave, horizon - 1 - k, 177 + (k > 5 ? 1 : 0));
            if (k % 2 == 0) Put(pic, x - wave, horizon + 1 + k / 2, 186 + k % 4 / 2);
        }
    }
    // Glitter on the water.
    for (int y = horizon + 8; y < beach; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Hash(x, y, 211) % 97 == 0) {
                Put(pic, x, y, 232);
                Put(pic, x + 1, y, 226);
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
    DrawTextFace(pic, CentreX(text.slogan), 62, text.slogan, [](int r) { return 96 + r * 2; }, 63, -1);

    // The facts on dark glass.
    int top = 104, bottom = 195;
    for (int y = top; y <= bottom; ++y)
        for (int x = 20; x <= 299; ++x) {
            bool edge = y == top || y == bottom || x == 20 || x == 299;
            Put(pic, x, y, edge ? 200 : 240 + static_cast<int>((y - top) * 15 / (bottom - top)));
        }
    DrawFacts(pic, text, 20, 299, top + 6, bottom - 2, [](int r) { return 224 + r; },
              [](int r) { return 192 + r * 3; }, 240);
}

// -- Advert 4: a heavy round vault door set in stone, a spider's web in the
// corner, the name in gold.

void DrawAdvertVault(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..48 stone; 49..96 iron; 97..144 gold; 145..176 green text; 177..192
    // panel; 193..208 the web.
    Ramp(pal, 1, 48, std::array<Rgb, 4>{{{3, 4, 4}, {10, 12, 11}, {19, 21, 19}, {30, 32, 29}}});
    Ramp(pal, 49, 96, std::array<Rgb, 4>{{{4, 5, 7}, {14, 16, 19}, {30, 33, 36}, {50, 52, 54}}});
    Ramp(pal, 97, 144, std::array<Rgb, 5>{{{14, 8, 0}, {34, 20, 2}, {52, 38, 8}, {62, 54, 22}, {63, 63, 50}}});
    Ramp(pal, 145, 176, std::array<Rgb, 3>{{{34, 63, 40}, {16, 48, 24}, {6, 28, 12}}});
    Ramp(pal, 177, 192, std::array<Rgb, 2>{{{0, 2, 1}, {4, 8, 5}}});
    Ramp(pal, 193, 208, std::array<Rgb, 2>{{{14, 16, 16}, {50, 54, 54}}});

    // Stone blocks.
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int row = y / 14, off = (row % 2) * 20;
            bool mortar = y % 14 == 0 || (x + off) % 40 == 0;
            double v = 0.3 + 0.5 * Fbm(x / 7.0, y / 7.0, 4, 173) + 0.1 * (Hash01((x + off) / 40, row, 177) - 0.5);
            if (y % 14 == 1 || (x + off) % 40 == 1) v += 0.15;
            Put(pic, x, y, mortar ? 2 : 1 + static_cast<int>(std::lround(Clamp01(v) * 47)));
        }
    // The door: a ring of bolts, a brushed face, a handle wheel.
    const double dx0 = 160, dy0 = 124, outer = 96, face = 82;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double rx = x + 0.5 - dx0, ry = (y + 0.5 - dy0) * 1.2;
            double r = std::hypot(rx, ry);
            if (r > outer + 3) continue;
            double a = std::atan2(ry, rx);
            double v;
            if (r > outer) v = 0.05;                                    // the gap in the stone
            else if (r > face) v = 0.45 - 0.35 * std::sin(a + kPi / 4) * ((r - face) / (outer - face) - 0.5) * 2;
            else v = 0.35 + 0.15 * std::sin(r * 0.9) * 0.3 + 0.2 * (-(rx * 0.6 + ry * 0.8) / face);
            double boltA = std::fmod(a + kPi + kPi / 24, kPi / 12) - kPi / 24;
            if (r > face + 2 && r < outer - 2 && std::fabs(boltA * r) < 2.5 && std::fabs(r - (face + outer) / 2) < 2.5)
                v = 0.9;
            Put(pic, x, y, 49 + static_cast<int>(std::lround(Clamp01(v) * 47)));
        }

    // The web in the top left corner: threads from the corner and sagging rings.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            double r = std::hypot(x, y * 1.2), a = std::atan2(y * 1.2, x);
            double spoke = std::fmod(a + 0.001, kPi / 2 / 6);
            bool onSpoke = std::fabs(spoke * r) < 0.5 || std::fabs((kPi / 12 - spoke) * r) < 0.5;
            double ring = std::fmod(r + 4 * std::sin(a * 12) * 0.25, 12.0);
            bool onRing = ring < 0.8 && r < 80;
            if ((onSpoke && r < 84) || onRing) Put(pic, x, y, 193 + static_cast<int>(std::lround((1 - r / 90) * 15)));
        }

    LogoLayout logo = FitLogo(text.name, 8, 4, 312, 72, 0.72, 1.4, 0.0);
    PaintLogo(pic, logo, 0, 96, [](double d, double light, double ty, int x, int y, const Field& f) {
        if (d < 0) {
            double v = 0.62 - 0.32 * ty + (-d < 3.0 ? light * 0.38 : 0.0);
            return 97 + static_cast<int>(std::lround(Clamp01(v) * 47));
        }
        return RimOrShadow(d, x, y, f, 1.8, 4);
    });

    auto panel = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int e = Get(pic, x, y);  // dark glass: the stone and the door show through
                if (e >= 1 && e <= 48) e = 1 + (e - 1) / 4;
                else if (e >= 49 && e <= 96) e = 49 + (e - 49) / 4;
                else e = 177 + static_cast<int>(Hash(x, y, 179) % 4);
                if (x - x0 < 3 || y - y0 < 3) e = 97 + 40 - 6 * std::min(x - x0, y - y0);
                if (x1 - x < 3 || y1 - y < 3) e = 97 + 8 + 3 * std::min(x1 - x, y1 - y);
                Put(pic, x, y, e);
            }
        for (int cx : {x0 + 6, x1 - 7})
            for (int cy : {y0 + 6, y1 - 7}) {
                Put(pic, cx, cy, 140);
                Put(pic, cx + 1, cy, 120);
                Put(pic, cx, cy + 1, 120);
                Put(pic, cx + 1, cy + 1, 100);
            }
    };
    panel(36, 78, 283, 96);
    DrawTextFace(pic, CentreX(text.slogan), 84, text.slogan, [](int r) { return 140 - r * 3; }, 0);
    panel(24, 102, 295, 196);
    DrawFacts(pic, text, 24, 295, 110, 193, [](int r) { return 144 - r; },
              [](int r) { return (r < 2 ? 145 : 149) + r * 2; }, 0);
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
