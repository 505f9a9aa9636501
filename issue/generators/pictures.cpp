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
#include <vector>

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

bool Inside(const Picture& p, int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < p.height; }

void Put(Picture& p, int x, int y, int colour) {
    if (Inside(p, x, y)) p.pixels[y * kWidth + x] = static_cast<uint8_t>(colour);
}

int Get(const Picture& p, int x, int y) { return Inside(p, x, y) ? p.pixels[y * kWidth + x] : 0; }

void FillRect(Picture& p, int x0, int y0, int x1, int y1, int colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Put(p, x, y, colour);
}

uint8_t Six(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 63)); }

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
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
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
struct Segment {
    double x0, y0, x1, y1;
};

double SegmentDistance(const Segment& s, double x, double y) {
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? Clamp01(((x - s.x0) * dx + (y - s.y0) * dy) / len2) : 0.0;
    double ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

// A distance field over the whole picture, so the shading can look at neighbours.
struct Field {
    std::array<float, kWidth * 200> d{};
};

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

// Lettering. A face holds glyphs as parts on a grid (x right, y down, capitals 6
// units high): polylines and arcs drawn with the face's pen, or convex polygons
// filled. Distances to the parts give the outline, the bevel and the shadow of
// every logo. The magazine's own name has a face of round strokes; each board has
// its own: a broad-nib hand for the lantern, hot plates on a grid for the station,
// a wide open face for the harbour and a slab serif cut in stone for the vault.

enum class Pen { Round, Nib, Solid };

struct FaceGlyph {
    char ch;
    double width;
    const char* parts;  // "x,y x,y ..." or "a cx,cy,rx,ry,from,to" (degrees, y down), ';' between
};

struct Face {
    const FaceGlyph* glyphs;
    int count;
    Pen pen;
};

// A laid-out logo: segments (for a pen) or convex polygons (for a solid face).
struct Lettering {
    std::array<Segment, 900> segments{};
    int segmentCount = 0;
    std::array<std::array<double, 12>, 120> polygons{};  // x0,y0,x1,y1,... up to 6 corners
    std::array<int, 120> corners{};
    int polygonCount = 0;
    double width = 0;  // in pixels, the last laid-out line
};

const FaceGlyph* FindFaceGlyph(const Face& face, char c) {
    for (int i = 0; i < face.count; ++i)
        if (face.glyphs[i].ch == c) return &face.glyphs[i];
    return nullptr;
}

// Units a text takes in a face, `gap` units between letters, `space` for a blank.
double FaceUnits(const Face& face, std::string_view text, double gap, double space) {
    double w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FaceGlyph* g = FindFaceGlyph(face, text[i]);
        w += g != nullptr ? g->width : space;
        if (i + 1 < text.size()) w += gap;
    }
    return w;
}

// Lays out one line of `text` with its top-left corner at (x, y), `unit` pixels a
// grid unit and `stretch` times as wide; `slant` leans the letters, `crooked` tips
// and lifts each letter its own way.
void LayOutFace(Lettering& out, const Face& face, std::string_view text, double x, double y, double unit, double gap,
                double space, double stretch = 1.0, double slant = 0.0, double crooked = 0.0) {
    double pen = x;
    int index = 0;
    for (char c : text) {
        const FaceGlyph* g = FindFaceGlyph(face, c);
        const double tilt = crooked * 0.2 * std::sin(index * 1.9 + 0.7);
        const double lift = crooked * unit * 0.45 * std::sin(index * 2.6 + 0.3);
        ++index;
        if (g == nullptr) {
            pen += (space + gap) * unit * stretch;
            continue;
        }
        const double cx = g->width / 2;
        auto place = [&](double gx, double gy, double& px, double& py) {
            // Tip the letter about its middle, then lean it.
            const double rx = (gx - cx) * std::cos(tilt) - (gy - 3) * std::sin(tilt) + cx;
            const double ry = (gx - cx) * std::sin(tilt) + (gy - 3) * std::cos(tilt) + 3;
            px = pen + rx * unit * stretch + (6 - ry) * unit * slant;
            py = y + ry * unit + lift;
        };
        std::array<double, 80> px{}, py{};
        int n = 0;
        const char* s = g->parts;
        auto flush = [&]() {
            if (face.pen == Pen::Solid) {
                if (n >= 3 && out.polygonCount < static_cast<int>(out.polygons.size())) {
                    const int k = std::min(n, 6);
                    for (int i = 0; i < k; ++i) {
                        out.polygons[out.polygonCount][2 * i] = px[i];
                        out.polygons[out.polygonCount][2 * i + 1] = py[i];
                    }
                    out.corners[out.polygonCount++] = k;
                }
            } else {
                auto add = [&](int i, int j) {
                    if (out.segmentCount < static_cast<int>(out.segments.size()))
                        out.segments[out.segmentCount++] = {px[i], py[i], px[j], py[j]};
                };
                if (n == 1) add(0, 0);
                for (int i = 0; i + 1 < n; ++i) add(i, i + 1);
            }
            n = 0;
        };
        while (*s != '\0') {
            if (*s == ';') {
                flush();
                ++s;
            } else if (*s == ' ' || *s == ',') {
                ++s;
            } else if (*s == 'a') {  // an arc, as 16 pieces
                char* end = nullptr;
                std::array<double, 6> v{};
                ++s;
                for (double& value : v) {
                    value = std::strtod(s, &end);
                    s = end;
                    while (*s == ',' || *s == ' ') ++s;
                }
                for (int k = 0; k <= 16 && n < static_cast<int>(px.size()); ++k) {
                    const double a = (v[4] + (v[5] - v[4]) * k / 16.0) * kPi / 180.0;
                    place(v[0] + v[2] * std::cos(a), v[1] + v[3] * std::sin(a), px[n], py[n]);
                    ++n;
                }
            } else {
                char* end = nullptr;
                const double gx = std::strtod(s, &end);
                s = end + 1;  // the comma
                const double gy = std::strtod(s, &end);
                s = end;
                if (n < static_cast<int>(px.size())) {
                    place(gx, gy, px[n], py[n]);
                    ++n;
                }
            }
        }
        flush();
        pen += (g->width + gap) * unit * stretch;
    }
    out.width = pen - x - gap * unit * stretch;
}

// The pen of a face: its size in pixels and, for the broad nib, its angle and how
// thin it is across.
struct PenShape {
    double radius = 2;
    double angle = 0;  // radians; the nib's long axis
    double thin = 1;   // the nib's short axis as a share of its long one
};

// Signed distance in pixels from (x, y) to the edge of the lettering: below 0 inside.
double LetteringDistance(const Lettering& t, const Face& face, const PenShape& pen, double x, double y) {
    double best = 1e9;
    if (face.pen == Pen::Solid) {
        for (int p = 0; p < t.polygonCount; ++p) {
            const auto& q = t.polygons[p];
            const int k = t.corners[p];
            // Which way the corners run decides the inside.
            double area = 0;
            for (int i = 0; i < k; ++i) {
                const int j = (i + 1) % k;
                area += q[2 * i] * q[2 * j + 1] - q[2 * j] * q[2 * i + 1];
            }
            const double sign = area > 0 ? 1.0 : -1.0;
            double d = -1e9;
            for (int i = 0; i < k; ++i) {
                const int j = (i + 1) % k;
                const double ex = q[2 * j] - q[2 * i], ey = q[2 * j + 1] - q[2 * i + 1];
                const double len = std::max(1e-9, std::hypot(ex, ey));
                // Outward normal of a clockwise-on-screen edge.
                const double nx = sign * ey / len, ny = -sign * ex / len;
                d = std::max(d, (x - q[2 * i]) * nx + (y - q[2 * i + 1]) * ny);
            }
            best = std::min(best, d);
        }
        return best;
    }
    if (face.pen == Pen::Nib) {
        // In the nib's frame, scaled so that the nib is a unit disc.
        const double c = std::cos(pen.angle), s = std::sin(pen.angle);
        const double a = pen.radius, b = pen.radius * pen.thin;
        auto frame = [&](double px, double py, double& u, double& v) {
            u = (px * c + py * s) / a;
            v = (-px * s + py * c) / b;
        };
        double qu, qv;
        frame(x, y, qu, qv);
        for (int i = 0; i < t.segmentCount; ++i) {
            Segment g = t.segments[i];
            frame(t.segments[i].x0, t.segments[i].y0, g.x0, g.y0);
            frame(t.segments[i].x1, t.segments[i].y1, g.x1, g.y1);
            best = std::min(best, SegmentDistance(g, qu, qv));
        }
        return (best - 1.0) * std::sqrt(a * b);
    }
    for (int i = 0; i < t.segmentCount; ++i) best = std::min(best, SegmentDistance(t.segments[i], x, y));
    return best - pen.radius;
}

void FillLetteringField(Field& f, const Lettering& t, const Face& face, const PenShape& pen, int y0, int y1, int x0 = 0,
                        int x1 = kWidth - 1) {
    f.d.fill(1e6f);
    for (int y = std::max(0, y0); y <= std::min(199, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(kWidth - 1, x1); ++x)
            f.d[y * kWidth + x] = static_cast<float>(LetteringDistance(t, face, pen, x + 0.5, y + 0.5));
}

// The magazine's name: round strokes on a grid 4 units wide.
constexpr std::array<FaceGlyph, 50> kStrokeGlyphs = {{
    {'A', 4.0, "0,6 0,1 1,0 3,0 4,1 4,6;0,3.3 4,3.3"},
    {'B', 4.0, "0,0 3,0 4,1 4,2 3,3 0,3;3,3 4,4 4,5 3,6 0,6 0,0"},
    {'C', 4.0, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', 4.0, "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', 4.0, "4,0 0,0 0,6 4,6;0,3 3,3"},
    {'F', 4.0, "4,0 0,0 0,6;0,3 3,3"},
    {'G', 4.0, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.3 2.2,3.3"},
    {'H', 4.0, "0,0 0,6;4,0 4,6;0,3 4,3"},
    {'I', 0.0, "0,0 0,6"},
    {'J', 4.0, "4,0 4,5 3,6 1,6 0,5"},
    {'K', 4.0, "0,0 0,6;4,0 4,1 2,3 0,3;2,3 4,5 4,6"},
    {'L', 4.0, "0,0 0,6 4,6"},
    {'M', 4.0, "0,6 0,0 2,2.4 4,0 4,6"},
    {'N', 4.0, "0,6 0,0 4,6 4,0"},
    {'O', 4.0, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', 4.0, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', 4.0, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;2.4,4.4 4,6"},
    {'R', 4.0, "0,6 0,0 3,0 4,1 4,2 3,3 0,3;2,3 4,5 4,6"},
    {'S', 4.0, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', 4.0, "0,0 4,0;2,0 2,6"},
    {'U', 4.0, "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', 4.0, "0,0 0,2.5 2,6 4,2.5 4,0"},
    {'W', 4.0, "0,0 0,6 2,3.6 4,6 4,0"},
    {'X', 4.0, "0,0 0,0.6 4,5.4 4,6;4,0 4,0.6 0,5.4 0,6"},
    {'Y', 4.0, "0,0 0,1 2,3 4,1 4,0;2,3 2,6"},
    {'Z', 4.0, "0,0 4,0 4,0.6 0,5.4 0,6 4,6"},
    {'0', 4.0, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;3,1.8 1,4.2"},
    {'1', 3.2, "0.8,1.2 2,0 2,6;0.8,6 3.2,6"},
    {'2', 4.0, "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', 4.0, "0,0 4,0 2,2.6 3,2.6 4,3.6 4,5 3,6 1,6 0,5"},
    {'4', 4.0, "3,6 3,0 0,4 4,4"},
    {'5', 4.0, "4,0 0,0 0,2.6 3,2.6 4,3.6 4,5 3,6 0,6"},
    {'6', 4.0, "4,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', 4.0, "0,0 4,0 4,1 1.5,6"},
    {'8', 4.0, "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', 4.0, "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 0,6"},
    {'-', 3.5, "0.5,3 3.5,3"},
    {'.', 0.0, "0,6 0,6"},
    {',', 0.5, "0.5,5.6 0,6.8"},
    {'!', 0.0, "0,0 0,4;0,6 0,6"},
    {'\'', 0.0, "0,0 0,1.4"},
    {'#', 4.2, "1.3,1 1.3,5;2.9,1 2.9,5;0,2.3 4.2,2.3;0,3.7 4.2,3.7"},
    {'&', 4.0, "4,6 1,2 1,1 1.8,0 2.6,0 3.2,1 3.2,1.6 0,4 0,5 1,6 2.4,6 4,4"},
    {'?', 4.0, "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4;2,6 2,6"},
    {':', 0.0, "0,2 0,2;0,5.4 0,5.4"},
    {'/', 3.0, "0,6 3,0"},
    {'+', 4.0, "0,3 4,3;2,1 2,5"},
    {'(', 1.6, "1.6,0 0.6,1 0,2.5 0,3.5 0.6,5 1.6,6"},
    {')', 1.6, "0,0 1,1 1.6,2.5 1.6,3.5 1,5 0,6"},
    {'@', 4.0, "3,4 3,2 1.6,2 1,3 1.6,4 4,4 4,1 3,0 1,0 0,1 0,5 1,6 3.6,6"},
}};
constexpr Face kStrokeFace = {kStrokeGlyphs.data(), static_cast<int>(kStrokeGlyphs.size()), Pen::Round};

// Lays out `text` in the magazine's face centred on `middle` (less `offset`) with
// its top at `top`, as the start-up screen and the backdrops draw it.
Lettering LayOutName(std::string_view text, double middle, double top, double unit, double gap, double slant,
                     double offset = 0) {
    Lettering out;
    const double space = 2.6 - gap;  // a blank takes 2.6 units, its gap counted
    const double width = FaceUnits(kStrokeFace, text, gap, space) * unit;
    LayOutFace(out, kStrokeFace, text, middle - width / 2 - offset, top, unit, gap, space, 1.0, slant);
    return out;
}

// ---------------------------------------------------------------------------
// The text face: 5 x 7 bitmap letters in 6 x 9 cells, capitals, digits, punctuation.

struct BitmapGlyph {
    char ch;
    std::array<uint8_t, 7> rows;  // bit 4 = leftmost pixel
};

constexpr std::array<BitmapGlyph, 66> kTextFont = {{
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},  {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},  {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},  {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},  {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},  {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},  {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},  {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},  {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},  {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},  {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},  {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},  {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},  {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},  {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},  {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},  {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},  {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},  {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},  {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},  {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},  {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},  {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}},  {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},  {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},  {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0F}},  {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},  {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},  {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},  {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}},  {'\\', {0x10, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01}},
    {'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}},  {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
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
void DrawTextFace(Picture& p, int x, int y, std::string_view text, ColourOfRow colourOfRow, int shadow = -1,
                  int outline = -1, int scale = 1) {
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
    for (int i = 0; i < 256; ++i) plte[i] = {PngValue(pal[i].r), PngValue(pal[i].g), PngValue(pal[i].b)};
    png_set_PLTE(png, info, plte.data(), 256);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; ++y) png_write_row(png, const_cast<png_bytep>(&pic.pixels[y * kWidth]));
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
                Fail(std::string(name) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses entry " +
                     std::to_string(Get(pic, x, y)));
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
    const std::array<Rgb, 8> hues = {
        {{63, 10, 6}, {63, 34, 2}, {58, 54, 8}, {14, 58, 16}, {4, 50, 60}, {10, 22, 63}, {38, 12, 63}, {60, 8, 44}}};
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
    const double unit = 6.6, pen = 4.2, top = 44;
    const Lettering logo = LayOutName("CORVANTA", kWidth / 2.0, top, unit, 1.5, 0.14, 3);
    Field f;
    FillLetteringField(f, logo, kStrokeFace, PenShape{pen}, 0, 183);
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

    const double subTop = 106;
    const Lettering sub = LayOutName("ISSUE# 2 '93", kWidth / 2.0, subTop, 2.7, 1.7, 0.0);
    FillLetteringField(f, sub, kStrokeFace, PenShape{1.45}, 90, 140);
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

constexpr int kMarble = 133;  // 133..196: the marble, dark to light (64)
constexpr int kGold = 197;    // 197..228: gold lettering (32)
constexpr int kSteel = 229;   // 229..254: the bars (26)
constexpr int kWine = 131, kMauve = 130, kDeep = 132, kMauve2 = 255;

Palette MakeMenuPalette() {
    Palette pal{};
    pal[kMauve] = {22, 18, 20};
    pal[kWine] = {20, 4, 10};
    pal[kDeep] = {0, 2, 2};
    pal[kMauve2] = {22, 16, 18};
    Ramp(pal, kMarble, kMarble + 63,
         std::array<Rgb, 6>{{{1, 0, 3}, {7, 2, 9}, {15, 5, 16}, {25, 11, 23}, {36, 22, 32}, {48, 38, 45}}});
    Ramp(pal, kGold, kGold + 31, std::array<Rgb, 4>{{{10, 5, 0}, {30, 19, 3}, {45, 35, 10}, {51, 48, 30}}});
    Ramp(pal, kSteel, kSteel + 25, std::array<Rgb, 4>{{{3, 3, 7}, {12, 12, 18}, {26, 25, 33}, {40, 39, 47}}});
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
    const Lettering name = LayOutName("CORVANTA", kWidth / 2.0, top, unit, 1.6, 0.12, 2);
    Field f;
    FillLetteringField(f, name, kStrokeFace, PenShape{pen}, 120, 186);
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
    DrawTextFace(
        pic, (kWidth - TextWidth(motto)) / 2, 3, motto, [](int r) { return SteelEntry(0.95 - r * 0.05); }, kDeep);

    // Foot bar: the Quit or Back button sits at its left end.
    FillRect(pic, 0, 186, kWidth - 1, 186, kWine);
    SteelBar(pic, 187, 199);
    const std::string_view credit = "A BRIMWORK RELEASE";
    DrawTextFace(pic, kWidth - 6 - TextWidth(credit), 190, credit, gold, kDeep);
}

// ---------------------------------------------------------------------------
// The page backdrop: entries 121..178, which the page viewer turns into blues 1..58.
// The text area (rows 9..187, columns 2..317) stays at blue 7 or below, so that
// every text colour reads on it; the review page's last rating row ends at row 185,
// so two dark rows part it from the foot. Font 2 lines reach column 317, so the steel at the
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
            if (y == y0)
                v = 58;
            else if (y == y0 + 1)
                v = 52;
            else if (y == y1)
                v = 9;
            else if (y == y1 - 1)
                v = 18;
            Put(pic, x, y, Blue(v));
        }
}

void DrawPageBackdrop(Picture& pic) {
    pic.height = 200;
    const int x0 = 2, y0 = 9, x1 = 317, y1 = 187;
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
    const Lettering name = LayOutName("CORVANTA", kWidth / 2.0, top, unit, 1.6, 0.12);
    Field f;
    FillLetteringField(f, name, kStrokeFace, PenShape{pen}, 60, 130);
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
    FillRect(pic, mx - 3, my - 1, mx + TextWidth(mark) + 2, my + 8, Blue(4));
    FillRect(pic, mx - 3, my + 9, mx + TextWidth(mark) + 3, my + 9, Blue(54));
    FillRect(pic, mx + TextWidth(mark) + 3, my - 1, mx + TextWidth(mark) + 3, my + 9, Blue(54));
    DrawTextFace(pic, mx, my, mark, [](int r) { return Blue(58 - r * 3); });
    Rivet(pic, mx - 10, 192);
}

// ---------------------------------------------------------------------------
// The boards' own faces.

// The lantern's hand: a broad nib at 35 degrees on round, slightly uncial letters.
constexpr std::array<FaceGlyph, 11> kNibGlyphs = {{
    {'A', 4.4, "0,6 1.7,0.4 2.4,0 4.4,6;0.9,3.9 3.7,3.9"},
    {'C', 4.0, "a 2.2,3,2.1,3,40,320"},
    {'D', 4.4, "0.3,0 0.3,6;0,0 1.6,0 a 1.6,3,2.7,3,-90,90;1.6,6 0,6"},
    {'E', 3.8, "a 2.4,3,2.3,3,60,300;0.2,3 3,3"},
    {'H', 4.4, "0.3,0 0.3,6;4.1,1 4.1,6;0.3,3 4.1,3;-0.4,0.4 0.3,0"},
    {'K', 4.2, "0.3,0 0.3,6;4,0.3 0.4,3.6;1.7,2.5 4.2,6"},
    {'L', 3.6, "0.4,0 0.4,6 3.6,6;-0.3,0.4 0.4,0"},
    {'N', 4.4, "0.3,6 0.3,0 4.1,6 4.1,0"},
    {'O', 4.6, "a 2.3,3,2.3,3,0,360"},
    {'R', 4.2, "0.3,6 0.3,0 2.2,0 a 2.2,1.6,1.7,1.6,-90,90;2.2,3.2 0.3,3.2;1.8,3.2 4.2,6"},
    {'T', 4.4, "0,0.5 4.4,0;2.2,0.2 2.2,6"},
}};
constexpr Face kNibFace = {kNibGlyphs.data(), static_cast<int>(kNibGlyphs.size()), Pen::Nib};

// The harbour's face: wide and even, round bowls, drawn open.
constexpr std::array<FaceGlyph, 10> kOpenGlyphs = {{
    {'A', 4.4, "0,6 0,2.2 a 2.2,2.2,2.2,2.2,180,360;4.4,2.2 4.4,6;0,3.8 4.4,3.8"},
    {'B', 4.2, "0,0 0,6;0,0 2.5,0 a 2.5,1.5,1.5,1.5,-90,90;0,3 2.6,3 a 2.6,4.5,1.6,1.5,-90,90;2.6,6 0,6"},
    {'E', 3.8, "3.8,0 0,0 0,6 3.8,6;0,3 3,3"},
    {'G', 4.6, "a 2.3,3,2.3,3,-40,-320;4.6,3 4.6,6;2.4,3.4 4.6,3.4"},
    {'H', 4.4, "0,0 0,6;4.4,0 4.4,6;0,3 4.4,3"},
    {'I', 0.0, "0,0 0,6"},
    {'M', 5.6, "0,6 0,0 2.8,3.8 5.6,0 5.6,6"},
    {'O', 4.6, "a 2.3,3,2.3,3,0,360"},
    {'R', 4.2, "0,6 0,0 2.6,0 a 2.6,1.6,1.6,1.6,-90,90;2.6,3.2 0,3.2;2.2,3.2 4.2,6"},
    {'U', 4.4, "0,0 0,3.8 a 2.2,3.8,2.2,2.2,180,0;4.4,3.8 4.4,0"},
}};
constexpr Face kOpenFace = {kOpenGlyphs.data(), static_cast<int>(kOpenGlyphs.size()), Pen::Round};

// The vault's face: a heavy slab serif of filled polygons, stems 1.3 units.
constexpr std::array<FaceGlyph, 12> kSlabGlyphs = {{
    {'T', 4.6,
     "0,0 4.6,0 4.6,1.3 0,1.3;1.65,1.3 2.95,1.3 2.95,4.9 1.65,4.9;0.9,4.9 3.7,4.9 3.7,6 0.9,6;"
     "0,1.3 0.5,1.3 0.5,2.2 0,2.2;4.1,1.3 4.6,1.3 4.6,2.2 4.1,2.2"},
    {'H', 4.8,
     "0.4,0 1.7,0 1.7,6 0.4,6;3.1,0 4.4,0 4.4,6 3.1,6;1.7,2.4 3.1,2.4 3.1,3.6 1.7,3.6;"
     "0,0 2.1,0 2.1,0.9 0,0.9;2.7,0 4.8,0 4.8,0.9 2.7,0.9;0,5.1 2.1,5.1 2.1,6 0,6;2.7,5.1 4.8,5.1 4.8,6 2.7,6"},
    {'E', 4.2,
     "0.4,0 1.7,0 1.7,6 0.4,6;0,0 4.2,0 4.2,1.2 0,1.2;0,4.8 4.2,4.8 4.2,6 0,6;1.7,2.45 3.3,2.45 3.3,3.55 1.7,3.55;"
     "3.4,1.2 4.2,1.2 4.2,2 3.4,2;3.4,4 4.2,4 4.2,4.8 3.4,4.8"},
    {'V', 5.0, "0.3,0 1.8,0 3.0,6 1.9,6;3.3,0 4.6,0 3.1,6 2.4,6;0,0 2.2,0 2.2,0.9 0,0.9;3,0 5,0 5,0.9 3,0.9"},
    {'A', 5.0,
     "2.0,0 3.3,0 5,6 3.7,6;2.0,0 2.6,0 1.3,6 0.5,6;1.4,3.6 3.7,3.6 3.9,4.6 1.1,4.6;"
     "0,5.1 2.0,5.1 2.0,6 0,6;3.1,5.1 5,5.1 5,6 3.1,6"},
    {'U', 4.8,
     "0.4,0 1.7,0 1.7,4.5 0.4,4.5;3.1,0 4.4,0 4.4,4.5 3.1,4.5;0.4,4.5 4.4,4.5 3.6,6 1.2,6;"
     "0,0 2.1,0 2.1,0.9 0,0.9;2.7,0 4.8,0 4.8,0.9 2.7,0.9"},
    {'L', 4.2,
     "0.4,0 1.7,0 1.7,6 0.4,6;0,0 2.1,0 2.1,0.9 0,0.9;0,4.8 4.2,4.8 4.2,6 0,6;3.4,3.8 4.2,3.8 4.2,4.8 3.4,4.8"},
    {'O', 4.8,
     "1.2,0 3.6,0 3.1,1.1 1.7,1.1;3.6,0 4.8,1.2 3.5,1.6 3.1,1.1;4.8,1.2 4.8,4.8 3.5,4.4 3.5,1.6;"
     "4.8,4.8 3.6,6 3.1,4.9 3.5,4.4;3.6,6 1.2,6 1.7,4.9 3.1,4.9;1.2,6 0,4.8 1.3,4.4 1.7,4.9;"
     "0,4.8 0,1.2 1.3,1.6 1.3,4.4;0,1.2 1.2,0 1.7,1.1 1.3,1.6"},
    {'F', 4.2,
     "0.4,0 1.7,0 1.7,6 0.4,6;0,0 4.2,0 4.2,1.2 0,1.2;1.7,2.45 3.3,2.45 3.3,3.55 1.7,3.55;"
     "3.4,1.2 4.2,1.2 4.2,2 3.4,2;0,5.1 2.3,5.1 2.3,6 0,6"},
    {'K', 4.8,
     "0.4,0 1.7,0 1.7,6 0.4,6;1.7,2.5 3.3,0 4.6,0 1.7,4.0;2.2,2.9 3.2,2.2 4.6,6 3.2,6;"
     "0,0 2.1,0 2.1,0.9 0,0.9;2.9,0 4.8,0 4.8,0.9 2.9,0.9;0,5.1 2.1,5.1 2.1,6 0,6;2.9,5.1 4.8,5.1 4.8,6 2.9,6"},
    {'R', 4.8,
     "0.4,0 1.7,0 1.7,6 0.4,6;1.7,0 3.4,0 3.1,1.1 1.7,1.1;3.4,0 4.4,0.9 4.4,2.5 3.1,2.3 3.1,1.1;"
     "4.4,2.5 3.4,3.4 1.7,3.4 1.7,2.3 3.1,2.3;2.0,3.4 3.3,3.4 4.5,6 3.2,6;"
     "0,0 1.7,0 1.7,0.9 0,0.9;0,5.1 2.1,5.1 2.1,6 0,6;3.0,5.1 4.8,5.1 4.8,6 3.0,6"},
    {'W', 6.2,
     "0.3,0 1.6,0 2.2,6 1.3,6;2.5,0 3.7,0 3.5,6 2.7,6;2.5,0 3.7,0 4.9,6 4.0,6;4.7,0 5.9,0 5.0,6 4.3,6;"
     "0,0 2.0,0 2.0,0.9 0,0.9;4.3,0 6.2,0 6.2,0.9 4.3,0.9"},
}};
constexpr Face kSlabFace = {kSlabGlyphs.data(), static_cast<int>(kSlabGlyphs.size()), Pen::Solid};

// The station's face: letters of square plates on a grid of 4 x 5 cells. A
// letter with a diagonal (the N) also has a stroke one cell wide running from the
// top of its first column to the foot of its last, in plates sheared to follow it.
struct BlockGlyph {
    char ch;
    std::array<const char*, 5> rows;  // '#' a plate
    bool diagonal = false;
};

constexpr std::array<BlockGlyph, 9> kBlockFont = {{
    {'A', {"####", "#..#", "####", "#..#", "#..#"}},
    {'F', {"####", "#...", "###.", "#...", "#..."}},
    {'H', {"#..#", "#..#", "####", "#..#", "#..#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'L', {"#...", "#...", "#...", "#...", "####"}},
    {'N', {"#...#", "#...#", "#...#", "#...#", "#...#"}, true},
    {'O', {"####", "#..#", "#..#", "#..#", "####"}},
    {'S', {"####", "#...", "####", "...#", "####"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
}};

// Plates of a line of block letters: `plate` holds, for every pixel, 0 or 1 + the
// letter row (1..5) of the plate it lies on, with bit 80h set on the seams between
// neighbouring plates; `cell` pixels a cell; outer corners are cut off.
void LayOutBlocks(std::array<uint8_t, kWidth * 200>& plate, std::string_view text, int x, int y, int cell) {
    int pen = x;
    for (char c : text) {
        const BlockGlyph* g = nullptr;
        for (const auto& candidate : kBlockFont)
            if (candidate.ch == c) g = &candidate;
        if (g == nullptr) {
            pen += cell * 3;
            continue;
        }
        const int w = static_cast<int>(std::string_view(g->rows[0]).size());
        auto on = [&](int col, int row) {
            return col >= 0 && col < w && row >= 0 && row < 5 && g->rows[row][col] == '#';
        };
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < w; ++col) {
                if (!on(col, row)) continue;
                const int cut = 3;
                for (int v = 0; v < cell; ++v)
                    for (int u = 0; u < cell; ++u) {
                        const int far = cell - 1;
                        // A corner is cut where nothing meets it, not even across the diagonal.
                        auto open = [&](int dx, int dy) {
                            return !on(col + dx, row) && !on(col, row + dy) && !on(col + dx, row + dy);
                        };
                        if (open(-1, -1) && u + v < cut) continue;
                        if (open(1, -1) && (far - u) + v < cut) continue;
                        if (open(-1, 1) && u + (far - v) < cut) continue;
                        if (open(1, 1) && (far - u) + (far - v) < cut) continue;
                        const int px = pen + col * cell + u, py = y + row * cell + v;
                        const bool seam = (u == far && on(col + 1, row)) || (v == far && on(col, row + 1));
                        if (px >= 0 && px < kWidth && py >= 0 && py < 200)
                            plate[py * kWidth + px] = static_cast<uint8_t>((1 + row) | (seam ? 0x80 : 0));
                    }
            }
        if (g->diagonal) {
            const int height = 5 * cell, run = (w - 1) * cell;
            for (int t = 0; t < height; ++t) {
                const int from = pen + (t * run + height / 2) / height;
                const int row = t / cell;
                const bool seam = t % cell == cell - 1 && row < 4;
                for (int u = 0; u < cell; ++u) {
                    const int px = from + u, py = y + t;
                    if (px < 0 || px >= kWidth || py < 0 || py >= 200) continue;
                    uint8_t& at = plate[py * kWidth + px];
                    if (!at) at = static_cast<uint8_t>((1 + row) | (seam ? 0x80 : 0));
                }
            }
        }
        pen += (w + 1) * cell;
    }
}

int BlocksWidth(std::string_view text, int cell) {
    int w = 0;
    for (char c : text) {
        int cols = 3;
        for (const auto& g : kBlockFont)
            if (g.ch == c) cols = static_cast<int>(std::string_view(g.rows[0]).size()) + 1;
        w += cols * cell;
    }
    return w - cell;
}

// ---------------------------------------------------------------------------
// The four bulletin-board adverts.

struct AdvertText {
    std::string_view name;    // the logo
    std::string_view number;  // the telephone number, drawn large
    // The facts under the number, one a line, in the order the board lists them:
    // nodes and modems, the sysops, the affiliations, software, files and ratios.
    std::array<std::string_view, 8> facts;
    std::string_view slogan;
};

constexpr std::array<AdvertText, 4> kAdverts = {{
    {"THE CROOKED LANTERN",
     "(555) 743-2210",
     {"4 NODES  USR DUAL STANDARD", "2400 - 14,400 BPS  V.32BIS", "SYSOPS: LAMPLIGHTER, QUILL",
      "KEB WORLD HEADQUARTERS", "CINDERFALL WORLD HEADQUARTERS", "TARNHELM MEMBER BOARD", "RUNNING TELEGARD 2.7",
      "900 MEGS ONLINE  1:3 RATIO"},
     "A LIGHT IN THE DARK SINCE 1991"},
    {"ASHFALL STATION",
     "(555) 319-0667",
     {"2 NODES  USR DUAL STANDARD", "9600 / 14,400 BPS  V.32BIS", "SYSOP: COBALT JACK", "BLACKVANE WORLD HEADQUARTERS",
      "DUSKMOON US HEADQUARTERS", "ELITE ONLY - NO LAMERS"},
     "WHERE THE WAREZ LAND FIRST"},
    {"MIRAGE HARBOR",
     "(555) 862-4096",
     {"6 NODES  2400 - 14,400 BPS", "V.32BIS  V.42BIS  HST ON NODE 1", "SYSOPS: SANDPIPER, TIDEWATER",
      "IRONWAKE WORLD HEADQUARTERS", "HELIX NINE DISTRIBUTION SITE", "NULLPOINT MEMBER BOARD",
      "1.2 GIGS ONLINE - NO RATIOS"},
     "THIS ONE IS NO MIRAGE."},
    {"THE VAULT OF KERROW",
     "(555) 204-7731",
     {"3 NODES, ALL 14,400 V.32BIS", "SYSOP: THORNQUIST", "ORBWEAVER WORLD HEADQUARTERS", "WYRMGATE HEADQUARTERS",
      "STARVEIL MEMBER BOARD", "RENEGADE BBS  1:4 RATIO", "NEW USERS: APPLY ONLINE"},
     "ENTER THE VAULT. LEAVE WITH MORE."},
}};

struct FactLines {
    std::array<std::string_view, 8> lines{};
    int count = 0;
};

FactLines Facts(const AdvertText& a) {
    FactLines f;
    for (std::string_view s : a.facts)
        if (!s.empty()) f.lines[f.count++] = s;
    return f;
}

enum class Align { Left, Centre, Right };

// Draws a line of the text face placed at x by `align` (x is the left edge, the
// middle or the right edge).
template <typename ColourOfRow>
void DrawAligned(Picture& p, int x, int y, std::string_view text, Align align, ColourOfRow colour, int shadow,
                 int outline, int scale = 1) {
    const int w = TextWidth(text, scale);
    const int left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w + 1;
    DrawTextFace(p, left, y, text, colour, shadow, outline, scale);
}

// The unit that makes `text` `width` pixels wide in `face`, but not above `most`.
double FitUnit(const Face& face, std::string_view text, double width, double gap, double space, double stretch,
               double most) {
    return std::min(most, width / (FaceUnits(face, text, gap, space) * stretch));
}

// Shades every pixel of rows y0..y1 by the field: `shade`(d, light, x, y) returns the
// entry to write, or -1 to leave the pixel.
template <typename Shade>
void PaintField(Picture& pic, const Field& f, int y0, int y1, Shade shade) {
    for (int y = std::max(0, y0); y <= std::min(pic.height - 1, y1); ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = FieldAt(f, x, y);
            const int e = shade(d, d < 0 ? BevelLight(f, x, y) : 0.0, x, y);
            if (e >= 0) Put(pic, x, y, e);
        }
}

// A logo's dark rim and the shadow it casts down and to the right.
int RimOrShadow(double d, int x, int y, const Field& f, double rim, int offset) {
    if (d < rim) return 0;
    if (FieldAt(f, x - offset, y - offset) < 0) return 0;
    return -1;
}

// -- Advert 1: a bent old lantern hangs from a crooked iron arm at the right and
// casts its glow over the night; the name in a broad-nib hand at the top left,
// the facts under it on the dark side of the picture.

void DrawAdvertLantern(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..16 stars; 17..80 the night up to lamplight; 81..112 brass; 113..128
    // iron; 129..160 the text, bright to dark; 161..176 the flame; 177..192 the
    // cobbles.
    Ramp(pal, 1, 16, std::array<Rgb, 2>{{{8, 10, 20}, {63, 60, 50}}});
    Ramp(pal, 17, 80, std::array<Rgb, 5>{{{1, 2, 9}, {5, 5, 16}, {24, 13, 12}, {46, 27, 8}, {62, 50, 24}}});
    Ramp(pal, 81, 112, std::array<Rgb, 4>{{{14, 7, 1}, {36, 22, 4}, {54, 42, 12}, {63, 60, 36}}});
    Ramp(pal, 113, 128, std::array<Rgb, 3>{{{2, 2, 4}, {12, 9, 9}, {34, 24, 14}}});
    Ramp(pal, 129, 160, std::array<Rgb, 3>{{{63, 62, 52}, {60, 48, 26}, {44, 28, 8}}});
    Ramp(pal, 161, 176, std::array<Rgb, 3>{{{52, 18, 0}, {63, 44, 6}, {63, 63, 46}}});
    Ramp(pal, 177, 192, std::array<Rgb, 3>{{{2, 2, 5}, {14, 10, 10}, {40, 28, 14}}});

    // The lantern: it hangs from the end of the arm at (242, 50) and, knocked
    // crooked, swings out of true; (u, v) are its own coordinates, v down.
    const double pivotX = 242, pivotY = 50, tilt = -0.26;
    const double ct = std::cos(tilt), st = std::sin(tilt);
    const double glowX = pivotX - st * 40, glowY = pivotY + ct * 40;
    auto glowAt = [&](double x, double y) {
        const double dx = (x - glowX) / 50.0, dy = (y - glowY) / 62.0;
        return std::exp(-(dx * dx + dy * dy) / 2);
    };
    // The name's size and the place of every line of text under it, so that the
    // stars keep clear of the lines and the last line stands clear of the cobbles.
    const double gap = 1.0, space = 2.2;
    const std::string_view line1 = "THE CROOKED", line2 = "LANTERN";
    const double u1 = FitUnit(kNibFace, line1, 200, gap, space, 1.0, 3.9);
    const double u2 = FitUnit(kNibFace, line2, 200, gap, space, 1.0, 4.7);
    const int y1 = 8, y2 = y1 + static_cast<int>(6 * u1) + 9;
    const double top = y1, bottom = y2 + 6 * u2;
    const int left = 12;
    const int sloganY = static_cast<int>(bottom) + 7, numberY = sloganY + 12, factsY = numberY + 18;
    const FactLines facts = Facts(text);
    constexpr int kFactPitch = 10;
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes = {{left, sloganY, left + TextWidth(text.slogan), sloganY + 6},
                              {left, numberY, left + TextWidth(text.number, 2), numberY + 13}};
    for (int i = 0; i < facts.count; ++i)
        boxes.push_back({left, factsY + i * kFactPitch, left + TextWidth(facts.lines[i]), factsY + i * kFactPitch + 6});
    auto nearText = [&](int x, int y) {
        for (const Box& b : boxes)
            if (x <= b.x1 + 4 && y >= b.y0 - 4 && y <= b.y1 + 4) return true;  // the column runs to the edge
        return false;
    };
    const int ground = 188;
    if (boxes.back().y1 > ground - 8) Fail("AdvertPicture1: the facts run down to the cobbles");
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double g = glowAt(x, y);
            int e;
            if (y >= ground + static_cast<int>(std::lround(2 * std::sin(x / 23.0)))) {
                // Cobbles, lit in a pool under the lantern.
                const int row = (y - ground) / 5, off = row % 2 * 5;
                const bool joint = (y - ground) % 5 == 0 || (x + off) % 11 == 0;
                const double pool = std::exp(-std::pow((x - glowX) / 46.0, 2));
                const double v = joint ? 0.05 : 0.15 + 0.75 * pool * (0.7 + 0.3 * Hash01(x / 11, row, 17));
                e = 177 + static_cast<int>(std::lround(Clamp01(v) * 15));
            } else {
                const double night = 0.04 + 0.1 * y / 199.0;
                e = 17 + static_cast<int>(std::lround(Clamp01(night + 0.8 * g) * 63));
                if (g < 0.12 && y < 150 && !nearText(x, y) && Hash(x, y, 131) % 190 == 0) e = 1 + Hash(x, y, 137) % 16;
            }
            Put(pic, x, y, e);
        }

    // The iron: a post at the right edge and an arm bent down to where the lantern hangs.
    Lettering iron;
    auto bar = [&](double x0, double y0, double x1, double y1) {
        iron.segments[iron.segmentCount++] = {x0, y0, x1, y1};
    };
    bar(309, 10, 309, 186);
    bar(309, 24, 290, 22);
    bar(290, 22, 270, 27);
    bar(270, 27, 256, 36);
    bar(256, 36, 246, 40);
    bar(246, 40, 242, 44);
    bar(309, 46, 296, 40);  // the brace, bent with the arm
    bar(296, 40, 280, 30);
    const Face ironFace = {nullptr, 0, Pen::Round};
    for (int y = 6; y <= 190; ++y)
        for (int x = 232; x < kWidth; ++x) {
            const double d = LetteringDistance(iron, ironFace, PenShape{y > 48 ? 3.0 : 1.7, 0, 1}, x + 0.5, y + 0.5);
            if (d < 0) {
                const double lit = x < 309 ? glowAt(x, y + 4) : glowAt(x - 4, y) * 0.8;
                Put(pic, x, y,
                    113 + static_cast<int>(std::lround(Clamp01(0.1 + lit * 0.9 + (d > -0.8 ? -0.1 : 0)) * 15)));
            }
        }
    // Chain links from the arm to the lantern's ring.
    for (int y = 44; y < 50; ++y) Put(pic, 242, y, (y / 2) % 2 ? 120 : 116);

    for (int y = 40; y < 140; ++y)
        for (int x = 200; x < 300; ++x) {
            const double wx = x + 0.5 - pivotX, wy = y + 0.5 - pivotY;
            const double u = wx * ct + wy * st, v = -wx * st + wy * ct;
            int e = -1;
            const double dent = 2.6 * std::sin(kPi * Clamp01((v - 16) / 42.0));  // the knock in its left side
            if (v >= 0 && v < 4 && std::fabs(std::fabs(u) - 2.2) < 1.0)
                e = 122;                                                         // the ring
            else if (v >= 4 && v < 13 && std::fabs(u) <= 2.5 + (v - 4) * 1.2) {  // the cap
                e = 114 + static_cast<int>(std::lround(Clamp01(0.3 + (u > 0 ? 0.2 : 0.5) * (v - 4) / 9) * 14));
            } else if (v >= 13 && v < 16 && std::fabs(u) <= 16) {
                e = v < 14 ? 126 : 117;                                    // the roof's lip
            } else if (v >= 16 && v < 58 && u <= 13 && u >= -13 + dent) {  // the glass
                const bool frame = u >= 11.8 || u <= -11.8 + dent || v < 17.5 || v >= 56.5 ||
                                   std::fabs(u - 4.5) < 0.8 || std::fabs(u + 4.5 - dent * 0.4) < 0.8;
                if (frame) {
                    e = u < 0 ? 127 : 119;
                } else {
                    // The glass is the brightest thing in the night, the flame hotter still.
                    const double fl = Clamp01(1 - std::hypot(u / 4.6, (v - 41) / 9.5));
                    e = fl > 0.05 ? 165 + static_cast<int>(std::lround(fl * 11))
                                  : 74 + static_cast<int>(std::lround(Clamp01(1 - std::fabs(u) / 14.0) * 6));
                }
            } else if (v >= 58 && v < 65 && std::fabs(u) <= 15 - (v - 58) * 1.4) {
                e = 125 - static_cast<int>(v - 58);  // the base
            } else if (v >= 65 && v < 68 && std::fabs(u) <= 3) {
                e = 118;
            }
            if (e >= 0) Put(pic, x, y, e);
        }

    // The name in two lines at the top left, in brass.
    Lettering logo;
    LayOutFace(logo, kNibFace, line1, 12, y1, u1, gap, space, 1.0, 0.08, 0.9);
    LayOutFace(logo, kNibFace, line2, 12 + 3 * u1, y2, u2, gap, space, 1.0, 0.08, 0.9);
    const PenShape nib{u2 * 0.62, 0.62, 0.3};
    Field f;
    FillLetteringField(f, logo, kNibFace, nib, 0, 100, 0, 240);
    PaintField(pic, f, 0, 100, [&](double d, double light, int x, int y) {
        if (d < 0) {
            const double ty = Clamp01((y - top) / (bottom - top));
            const double v = 0.78 - 0.38 * ty + (-d < 2.2 ? light * 0.3 : 0.0) + 0.1 * std::sin(y * 0.7);
            return 81 + static_cast<int>(std::lround(Clamp01(v) * 31));
        }
        return RimOrShadow(d, x, y, f, 1.3, 3);
    });

    // The slogan, the number and the facts, left-aligned under the name.
    auto cream = [](int r) { return 129 + r; };
    DrawAligned(
        pic, left, sloganY, text.slogan, Align::Left, [](int r) { return 135 + r * 2; }, -1, 0);
    DrawAligned(
        pic, left, numberY, text.number, Align::Left, [](int r) { return 129 + r; }, -1, 0, 2);
    for (int i = 0; i < facts.count; ++i)
        DrawAligned(pic, left, factsY + i * kFactPitch, facts.lines[i], Align::Left, cream, -1, 0);
}

// -- Advert 2: a landing station under a smoking volcano: the name in hot iron
// plates at the top left, the facts on a board of slats below it, the pad, its
// tower and the mountain at the right.

void DrawAdvertStation(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 0..95 fire, black to white; 96..127 the plates; 128..143 the board's
    // slats; 144..175 amber text, bright to dark; 176..207 the sky; 208..223
    // rock; 224..239 smoke; 240..255 the station's steel.
    Ramp(pal, 0, 95, std::array<Rgb, 6>{{{0, 0, 0}, {24, 2, 0}, {50, 10, 0}, {63, 32, 0}, {63, 56, 14}, {63, 63, 54}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{6, 3, 2}, {22, 10, 5}, {46, 22, 6}, {63, 46, 18}}});
    Ramp(pal, 128, 143, std::array<Rgb, 2>{{{2, 2, 2}, {9, 8, 8}}});
    Ramp(pal, 144, 175, std::array<Rgb, 3>{{{63, 52, 18}, {60, 36, 4}, {40, 18, 0}}});
    Ramp(pal, 176, 207, std::array<Rgb, 4>{{{1, 1, 2}, {6, 3, 4}, {16, 6, 5}, {30, 11, 6}}});
    Ramp(pal, 208, 223, std::array<Rgb, 3>{{{2, 2, 2}, {9, 7, 7}, {20, 15, 13}}});
    Ramp(pal, 224, 239, std::array<Rgb, 3>{{{5, 4, 4}, {18, 15, 14}, {40, 26, 20}}});
    Ramp(pal, 240, 255, std::array<Rgb, 3>{{{3, 4, 6}, {16, 18, 22}, {40, 42, 46}}});

    // Sky, the mountain with lava running down it, smoke from the crater.
    const double peakX = 232, peakY = 56;
    auto mountainTop = [&](double x) {
        const double dx = std::fabs(x - peakX);
        if (dx < 13) return peakY + 2 * (1 - std::cos(dx / 13 * kPi)) * 0.5;
        return peakY + 2 + (dx - 13) * (x < peakX ? 0.95 : 0.75) + 4 * (SmoothNoise(x / 9.0, 0, 181) - 0.5);
    };
    const int ground = 150;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double top = mountainTop(x);
            int e;
            if (y >= ground + 3 * SmoothNoise(x / 30.0, 1, 183)) {
                e = 208 + static_cast<int>(std::lround(Clamp01(0.1 + 0.35 * Fbm(x / 10.0, y / 5.0, 3, 185)) * 15));
            } else if (y >= top) {
                const double rock = Fbm(x / 8.0, y / 8.0, 3, 193);
                const double dx = x - peakX, depth = y - peakY + 6;
                const double stream =
                    std::fabs(std::sin(std::atan2(dx, depth) * 9 + 2.5 * Fbm(x / 14.0, y / 20.0, 2, 191)));
                if (stream < 0.08 + 0.1 * Clamp01(1 - depth / 90) && y > top + 1)
                    e = 30 + static_cast<int>(std::lround(Clamp01(1 - depth / 110) * 45 + 10 * rock));
                else
                    e = 208 + static_cast<int>(std::lround(Clamp01(0.15 + 0.6 * rock - 0.2 * depth / 90) * 15));
            } else {
                const double glow = std::exp(-std::pow((x - peakX) / 60.0, 2) - std::pow((y - peakY) / 40.0, 2));
                e = 176 + static_cast<int>(std::lround(Clamp01(std::pow(y / 150.0, 1.3) * 0.8 + glow * 0.5) * 31));
                // The plume leans to the right as it rises.
                const double rise = peakY - y;
                if (rise > -2) {
                    const double mid = peakX + rise * 0.55 + 6 * std::sin(rise / 16);
                    const double spread = 9 + rise * 0.7;
                    const double body = Clamp01(1.2 - std::fabs(x - mid) / spread) * Fbm(x / 12.0, y / 9.0, 4, 197);
                    if (body > 0.14) {
                        const double lit = Clamp01(1 - rise / 45);
                        e = lit > 0.5 && body > 0.4
                                ? 40 + static_cast<int>(std::lround(lit * 20))
                                : 224 + static_cast<int>(std::lround(Clamp01(body * 1.4 + lit * 0.3) * 15));
                    }
                }
            }
            Put(pic, x, y, e);
        }
    // Embers and ash in the air, none on the slogan's line.
    const int cell = 7;
    const int left = 9;
    const int sloganY = 7 + 12 * cell - 1;
    const int sloganRight = left + TextWidth(text.slogan);
    for (int y = 0; y < ground; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y >= sloganY - 3 && y <= sloganY + 9 && x <= sloganRight + 4) continue;
            const uint32_t h = Hash(x, y, 139);
            if (h % 260 == 0)
                Put(pic, x, y, 70 + h / 260 % 20);
            else if (h % 211 == 0)
                Put(pic, x, y, 228 + h / 211 % 10);
        }

    // The landing pad: a disc on legs, hazard stripes round its rim, smoking.
    const double padX = 262, padY = 168, rx = 50, ry = 10;
    for (int y = 140; y < 199; ++y)
        for (int x = 200; x < kWidth; ++x) {
            const double nx = (x + 0.5 - padX) / rx, ny = (y + 0.5 - padY) / ry;
            const double r = std::hypot(nx, ny);
            int e = -1;
            if (r < 1) {
                if (r > 0.82)
                    e = (static_cast<int>(std::floor(std::atan2(ny, nx) * 8 + 16)) % 2) ? 78 : 0;
                else if (std::fabs(r - 0.45) < 0.06)
                    e = 80;
                else
                    e = 244 + static_cast<int>(std::lround(Clamp01(0.6 - 0.4 * ny + 0.1 * Hash01(x, y, 7)) * 10));
            } else {
                const double below = (y + 0.5 - padY) - ry * std::sqrt(std::max(0.0, 1 - nx * nx));
                if (std::fabs(nx) < 1 && below >= 0 && below < 5) e = 241 + static_cast<int>(4 - below);
                for (double leg : {-0.8, -0.25, 0.3, 0.85})
                    if (std::fabs(x + 0.5 - (padX + leg * rx)) < 1.5 && y > padY + 4) e = 242;
            }
            if (e >= 0) Put(pic, x, y, e);
        }
    // The tower beside it, its windows lit, a beacon on its mast.
    FillRect(pic, 296, 96, 311, 172, 243);
    FillRect(pic, 296, 96, 297, 172, 250);
    FillRect(pic, 310, 96, 311, 172, 241);
    FillRect(pic, 292, 92, 315, 95, 248);
    FillRect(pic, 298, 100, 309, 106, 146);
    for (int x = 300; x <= 308; x += 4) FillRect(pic, x, 100, x, 106, 243);
    for (int y = 112; y < 168; y += 9) FillRect(pic, 300, y, 307, y + 2, 152);
    FillRect(pic, 303, 78, 304, 91, 246);
    FillRect(pic, 302, 75, 305, 77, 92);
    // Smoke from the pad.
    for (int y = 100; y < 160; ++y)
        for (int x = 220; x < 296; ++x) {
            const double rise = 160 - y;
            const double mid = 248 + rise * 0.35, spread = 4 + rise * 0.28;
            const double body = Clamp01(1.1 - std::fabs(x - mid) / spread) * Fbm(x / 7.0, y / 6.0, 3, 199);
            if (body > 0.2) Put(pic, x, y, 225 + static_cast<int>(std::lround(Clamp01(body * 1.2) * 10)));
        }

    // The name: plates on a grid, glowing from below, a heat haze round them.
    std::array<uint8_t, kWidth * 200> plate{};
    LayOutBlocks(plate, "ASHFALL", 9, 7, cell);
    LayOutBlocks(plate, "STATION", 9 + (BlocksWidth("ASHFALL", cell) - BlocksWidth("STATION", cell)) / 2, 7 + 6 * cell,
                 cell);
    auto plateAt = [&](int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < 199 ? plate[y * kWidth + x] : 0; };
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 260; ++x) {
            if (plateAt(x, y)) continue;
            int near = 99;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    if (plateAt(x + dx, y + dy)) near = std::min(near, std::max(std::abs(dx), std::abs(dy)));
            if (near <= 1)
                Put(pic, x, y, 0);
            else if (plateAt(x - 2, y - 2) && near <= 3)
                Put(pic, x, y, 0);
            else if (near <= 4 && Get(pic, x, y) >= 176)
                Put(pic, x, y, 14 + (4 - near) * 7);
        }
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 260; ++x) {
            const int row = plateAt(x, y) & 0x7F;
            if (!row) continue;
            const bool lit = !plateAt(x - 1, y) || !plateAt(x, y - 1);
            const bool dark = !plateAt(x + 1, y) || !plateAt(x, y + 1);
            double v = 0.32 + 0.11 * row + 0.1 * (Hash01(x / cell, y / cell, 211) - 0.5);
            if (plateAt(x, y) & 0x80) v -= 0.12;
            if (lit)
                v = 0.97;
            else if (dark)
                v = 0.1;
            Put(pic, x, y, 96 + static_cast<int>(std::lround(Clamp01(v) * 31)));
        }

    // The slogan, then the board: the number and a slat for every fact.
    DrawAligned(
        pic, left, sloganY, text.slogan, Align::Left, [](int r) { return 144 + r * 2; }, -1, 0);
    const int bx0 = 5, by0 = sloganY + 12, bx1 = 196, by1 = 195;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            const bool rimLit = y - by0 < 2 || x - bx0 < 2, rimDark = by1 - y < 2 || bx1 - x < 2;
            Put(pic, x, y, rimLit ? 250 : rimDark ? 241 : 128);
        }
    for (int x : {bx0 + 4, bx1 - 5})
        for (int y : {by0 + 4, by1 - 5}) {
            Put(pic, x, y, 252);
            Put(pic, x + 1, y + 1, 241);
        }
    int y = by0 + 7;
    DrawAligned(
        pic, left + 6, y, text.number, Align::Left, [](int r) { return 144 + r; }, 128, -1, 2);
    y += 19;
    const FactLines facts = Facts(text);
    for (int i = 0; i < facts.count; ++i, y += 11) {
        FillRect(pic, bx0 + 5, y - 2, bx1 - 5, y + 8, 131 + i % 2);
        FillRect(pic, bx0 + 5, y + 3, bx1 - 5, y + 3, 129 + i % 2);  // the slat's hinge line
        DrawAligned(
            pic, left + 6, y, facts.lines[i], Align::Left, [](int r) { return 148 + r * 2; }, 128, -1);
    }
}

// -- Advert 3: a harbor in the desert heat: the name shimmering across the pale
// sky at the top, the number and the facts under it at the left, a quay with its
// lighthouse at the right, boats on turquoise water, a low town wavering on the far
// shore, the slogan on the sand.

void DrawAdvertHarbour(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..47 sky; 48..95 sea; 96..127 the name's face, top; 128..159 its lower
    // half; 160..175 sand; 176..191 the far shore; 192..207 the text, dark to
    // mid teal; 208..223 the quay's stone; 224..239 the sun; 240..247 hulls;
    // 248..255 sails.
    Ramp(pal, 1, 47, std::array<Rgb, 4>{{{30, 44, 58}, {40, 52, 61}, {52, 58, 60}, {60, 58, 48}}});
    Ramp(pal, 48, 95, std::array<Rgb, 4>{{{4, 18, 24}, {6, 32, 38}, {12, 46, 48}, {34, 58, 56}}});
    Ramp(pal, 96, 127, std::array<Rgb, 4>{{{2, 8, 22}, {8, 24, 44}, {30, 48, 62}, {63, 63, 63}}});
    Ramp(pal, 128, 159, std::array<Rgb, 4>{{{18, 9, 2}, {38, 22, 6}, {56, 42, 20}, {63, 58, 44}}});
    Ramp(pal, 160, 175, std::array<Rgb, 3>{{{34, 26, 12}, {50, 40, 22}, {60, 52, 34}}});
    Ramp(pal, 176, 191, std::array<Rgb, 2>{{{22, 30, 34}, {40, 44, 42}}});
    Ramp(pal, 192, 207, std::array<Rgb, 2>{{{2, 12, 16}, {6, 30, 36}}});
    Ramp(pal, 208, 223, std::array<Rgb, 3>{{{20, 15, 9}, {40, 32, 20}, {60, 52, 38}}});
    Ramp(pal, 224, 239, std::array<Rgb, 2>{{{63, 58, 40}, {63, 63, 60}}});
    Ramp(pal, 240, 247, std::array<Rgb, 2>{{{12, 6, 2}, {40, 22, 10}}});
    Ramp(pal, 248, 255, std::array<Rgb, 2>{{{36, 36, 32}, {63, 63, 58}}});

    const int horizon = 132, beach = 186;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int e;
            if (y < horizon) {
                e = 1 + static_cast<int>(std::lround(std::pow(double(y) / horizon, 1.4) * 46));
            } else if (y < beach) {
                const double depth = double(y - horizon) / (beach - horizon);
                const double ripple = SmoothNoise(x / (24.0 - 16 * depth), y * 0.8, 151);
                e = 48 + static_cast<int>(std::lround(Clamp01(0.75 - 0.55 * depth + 0.3 * (ripple - 0.5)) * 47));
            } else {
                const double dune = Fbm(x / 20.0, y / 6.0, 3, 199);
                e = 160 + static_cast<int>(std::lround(Clamp01(0.35 + 0.6 * dune + (y - beach) * 0.02) * 15));
            }
            Put(pic, x, y, e);
        }
    // The sun, high and white, under the name.
    for (int y = 34; y < 90; ++y)
        for (int x = 240; x < kWidth; ++x) {
            const double r = std::hypot(x - 290.0, (y - 58.0) * 1.2);
            if (r < 12)
                Put(pic, x, y, 239);
            else if (r < 21 && Get(pic, x, y) < 47)
                Put(pic, x, y, std::min(47, 38 + static_cast<int>(21 - r)));
        }
    // The far shore: domes, towers and masts, wavering in the heat, and their
    // mirror image hanging under them where the air shimmers. Under the facts the
    // town stays low, so that the last line keeps its room.
    auto skyline = [](int x) {
        const double h = 3 + 3 * SmoothNoise(x / 9.0, 0, 201);
        const int dome = (x / 23) % 3 == 0
                             ? static_cast<int>(7 * std::sqrt(std::max(0.0, 1 - std::pow((x % 23 - 11) / 8.0, 2))))
                             : 0;
        const int tower = (x % 41 >= 18 && x % 41 <= 20) ? 10 : 0;
        return std::min(x < 200 ? 5 : 17, static_cast<int>(h) + std::max(dome, tower));
    };
    for (int x = 0; x < 236; ++x) {
        const int h = skyline(x);
        for (int k = 0; k < h; ++k) {
            const int wave = (k + x / 13) % 5 == 0 ? 1 : 0;
            Put(pic, x + wave, horizon - 1 - k, 177 + (k > 5 ? 2 : 0));
            if (k % 2 == 0) Put(pic, x - wave, horizon + 1 + k / 2, 186 + k % 4 / 2);
        }
    }
    // Glitter on the water.
    for (int y = horizon + 6; y < beach; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Hash(x, y, 211) % 89 == 0) {
                Put(pic, x, y, 232);
                Put(pic, x + 1, y, 226);
            }

    // The quay from the right edge out into the water, bollards on it, a
    // lighthouse at its end; its face of cut blocks and its reflection.
    const int quayTop = 142, quayFace = 147, quayFoot = 161, quayEnd = 226;
    for (int y = quayTop; y <= quayFoot + 8; ++y)
        for (int x = quayEnd - (y - quayTop) / 3; x < kWidth; ++x) {
            if (y > quayFoot) {
                if ((y + x / 3) % 2 == 0) Put(pic, x, y, 212 + (x * 7 + y) % 4);  // the reflection
                continue;
            }
            double v;
            if (y < quayFace)
                v = 0.8 + 0.15 * Hash01(x / 6, y, 221);
            else {
                const int row = (y - quayFace) / 5, off = row % 2 * 7;
                const bool joint = (y - quayFace) % 5 == 4 || (x + off) % 14 == 0;
                v = joint ? 0.15 : 0.45 + 0.2 * Hash01((x + off) / 14, row, 223) - 0.15 * (y - quayFace) / 14.0;
            }
            Put(pic, x, y, 208 + static_cast<int>(std::lround(Clamp01(v) * 15)));
        }
    for (int bx : {262, 288, 312}) {
        FillRect(pic, bx, quayTop - 4, bx + 2, quayTop, 240);
        FillRect(pic, bx - 1, quayTop - 5, bx + 3, quayTop - 5, 243);
    }
    const int lx = 238;
    for (int y = 62; y < quayTop; ++y) {
        const double half = 4.0 + (y - 62) * 0.045;
        for (int x = lx - 8; x <= lx + 8; ++x) {
            const double u = x + 0.5 - lx;
            if (std::fabs(u) > half) continue;
            const bool band = ((y - 72) / 12) % 2 == 1;
            const double shade = Clamp01(0.9 - (u + half) / (2 * half) * 0.6);
            Put(pic, x, y, band ? 240 + static_cast<int>(shade * 7) : 248 + static_cast<int>(shade * 7));
        }
    }
    FillRect(pic, lx - 6, 60, lx + 6, 62, 242);  // the gallery
    FillRect(pic, lx - 4, 52, lx + 4, 59, 236);  // the light
    FillRect(pic, lx - 4, 52, lx - 4, 59, 242);
    FillRect(pic, lx + 4, 52, lx + 4, 59, 242);
    for (int k = 0; k < 5; ++k) FillRect(pic, lx - 4 + k, 47 + k / 2, lx + 4 - k, 47 + k / 2, 241);  // the roof
    // Boats: hulls, masts and sails; the nearest moored at the quay.
    struct Boat {
        int x, y;
        double scale;
    };
    for (const Boat& b : {Boat{40, 148, 0.5}, Boat{104, 154, 0.7}, Boat{160, 140, 0.4}, Boat{196, 158, 1.0}}) {
        const int len = static_cast<int>(30 * b.scale), hull = std::max(2, static_cast<int>(5 * b.scale));
        for (int k = 0; k < hull; ++k)
            FillRect(pic, b.x - len / 2 + k, b.y + k, b.x + len / 2 - k, b.y + k, 241 + k * 4 / hull);
        const int mast = static_cast<int>(34 * b.scale);
        FillRect(pic, b.x, b.y - mast, b.x, b.y - 1, 240);
        for (int k = 1; k < mast - 2; ++k) {
            const int w = static_cast<int>(k * 0.55);
            const int wAft = static_cast<int>(k * 0.3);
            for (int x = b.x + 1; x <= b.x + w; ++x) Put(pic, x, b.y - mast + k, 253 - (x - b.x) * 3 / std::max(1, w));
            for (int x = b.x - wAft; x < b.x; ++x) Put(pic, x, b.y - mast + k + 2, 250);
        }
        for (int k = 0; k < len; k += 2) Put(pic, b.x - len / 2 + k, b.y + hull + 1, 58);  // its shadow on the water
    }

    // The name across the sky, an open face whose rows waver in the heat.
    const double gap = 1.3, space = 2.2, stretch = 1.2, slant = 0.14;
    const std::string_view name = text.name;
    const double unit = FitUnit(kOpenFace, name, 296 - 6 * 4.6 * slant, gap, space, stretch, 4.8);
    Lettering logo;
    const double logoTop = 6;
    const double width = FaceUnits(kOpenFace, name, gap, space) * unit * stretch;
    LayOutFace(logo, kOpenFace, name, (kWidth - width) / 2 - 3 * unit * slant, logoTop, unit, gap, space, stretch,
               slant);
    const PenShape pen{unit * 0.62, 0, 1};
    Field f;
    FillLetteringField(f, logo, kOpenFace, pen, 0, 44);
    for (int y = 0; y <= 44; ++y) {
        const double ty = Clamp01((y - logoTop + pen.radius) / (6 * unit + 2 * pen.radius));
        // The lower half of the letters wavers, as if seen through hot air.
        const int shift = ty > 0.55 ? static_cast<int>(std::lround(1.2 * std::sin(y * 1.3))) : 0;
        for (int x = 0; x < kWidth; ++x) {
            const double d = FieldAt(f, x - shift, y);
            if (d < 0) {
                int e;
                if (-d < 1.6)
                    e = BevelLight(f, x - shift, y) > 0 ? 127 : 100;  // the bright rim
                else if (ty < 0.52)
                    e = 100 + static_cast<int>(std::lround(ty / 0.52 * 24));
                else
                    e = 132 + static_cast<int>(std::lround((ty - 0.52) / 0.48 * 27));
                Put(pic, x, y, e);
            } else if (d < 1.5 || FieldAt(f, x - shift - 3, y - 3) < 0) {
                Put(pic, x, y, 0);
            }
        }
    }
    DrawAligned(
        pic, kWidth / 2, 189, text.slogan, Align::Centre, [](int r) { return 192 + r; }, -1, -1);

    // The number and the facts under the name, dark on the pale air.
    const int left = 8;
    DrawAligned(
        pic, left, 43, text.number, Align::Left, [](int r) { return 192 + r; }, 40, -1, 2);
    int y = 61;
    const FactLines facts = Facts(text);
    for (int i = 0; i < facts.count; ++i, y += 9)
        DrawAligned(
            pic, left, y, facts.lines[i], Align::Left, [](int r) { return 193 + r; }, -1, -1);
    if (y - 9 + 7 + 4 > horizon - skyline(0)) Fail("AdvertPicture3: the facts run down to the far shore");
}

// -- Advert 4: the vault door itself, round and heavy, set in the wall at the
// left; the name cut in gold into the lintel, the facts on a dark glass plate at
// the right, a spider's web in the lower right corner.

void DrawAdvertVault(Picture& pic, Palette& pal, const AdvertText& text) {
    pic.height = 199;
    // 1..48 stone; 49..96 iron; 97..144 gold; 145..176 green text; 177..192
    // the plate; 193..208 the web.
    Ramp(pal, 1, 48, std::array<Rgb, 4>{{{3, 4, 4}, {10, 12, 11}, {19, 21, 19}, {30, 32, 29}}});
    Ramp(pal, 49, 96, std::array<Rgb, 4>{{{4, 5, 7}, {14, 16, 19}, {30, 33, 36}, {52, 54, 56}}});
    Ramp(pal, 97, 144, std::array<Rgb, 5>{{{14, 8, 0}, {34, 20, 2}, {52, 38, 8}, {62, 54, 22}, {63, 63, 50}}});
    Ramp(pal, 145, 176, std::array<Rgb, 3>{{{36, 63, 42}, {16, 48, 24}, {6, 28, 12}}});
    Ramp(pal, 177, 192, std::array<Rgb, 2>{{{0, 2, 1}, {4, 8, 5}}});
    Ramp(pal, 193, 208, std::array<Rgb, 2>{{{14, 16, 16}, {50, 54, 54}}});

    // Stone blocks, and the lintel across the top.
    const int lintel = 34;
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double v;
            bool mortar;
            if (y <= lintel) {
                mortar = y == lintel || x % 107 == 0;
                v = 0.5 + 0.3 * Fbm(x / 9.0, y / 5.0, 4, 171) + (y < 2 ? 0.25 : 0) - (y > lintel - 3 ? 0.2 : 0);
            } else {
                const int row = (y - lintel) / 14, off = (row % 2) * 20;
                mortar = (y - lintel) % 14 == 0 || (x + off) % 40 == 0;
                v = 0.25 + 0.45 * Fbm(x / 7.0, y / 7.0, 4, 173) + 0.1 * (Hash01((x + off) / 40, row, 177) - 0.5);
                if ((y - lintel) % 14 == 1 || (x + off) % 40 == 1) v += 0.15;
            }
            Put(pic, x, y, mortar ? 2 : 1 + static_cast<int>(std::lround(Clamp01(v) * 47)));
        }

    // The door: a steel frame in the stone, a ring of locking bolts, a machined
    // face, a hinge at the left and the wheel in the middle.
    const double cx = 38, cy = 120, frame = 80, outer = 72, face = 62;
    auto iron = [](double v) { return 49 + static_cast<int>(std::lround(Clamp01(v) * 47)); };
    for (int y = lintel + 1; y < 199; ++y)
        for (int x = 0; x < 124; ++x) {
            const double rx = x + 0.5 - cx, ry = (y + 0.5 - cy) * 1.2;
            const double r = std::hypot(rx, ry);
            if (r > frame + 2) continue;
            const double a = std::atan2(ry, rx);
            const double toLight = -(rx * 0.6 + ry * 0.8) / std::max(r, 1.0);
            double v;
            if (r > frame)
                v = 0.02;  // the gap in the stone
            else if (r > outer)
                v = 0.45 + 0.3 * toLight * ((r - outer) / (frame - outer) - 0.5) * 2;
            else if (r > outer - 1.5)
                v = 0.05;  // the seam of the door
            else if (r > face)
                v = 0.5 - 0.25 * toLight * ((r - face) / (outer - face) - 0.5) * 2;
            else
                v = 0.32 + 0.06 * std::sin(r * 1.1) + 0.16 * toLight * r / face;
            const double boltA = std::fmod(a + kPi + kPi / 20, kPi / 10) - kPi / 20;
            const double boltR = (face + outer) / 2;
            const double bolt = std::hypot(boltA * boltR, r - boltR);
            if (r > face && r < outer - 1.5 && bolt < 3.2) v = bolt < 1.4 ? 0.95 : 0.7 + 0.2 * toLight;
            Put(pic, x, y, iron(v));
        }
    // The hinges, heavy blocks at the door's left edge, lit from above.
    for (int top : {84, 136}) {
        for (int y = top; y <= top + 20; ++y) FillRect(pic, 0, y, 7, y, iron(0.78 - 0.4 * (y - top) / 20.0));
        FillRect(pic, 0, top, 7, top, iron(0.98));
        FillRect(pic, 8, top, 8, top + 20, iron(0.08));
        FillRect(pic, 0, top + 21, 8, top + 21, iron(0.05));
        FillRect(pic, 3, top + 8, 4, top + 11, iron(0.95));
    }
    // The wheel: a hub, six spokes with knobs, a rim, and the gold dial above it.
    for (int y = 80; y < 162; ++y)
        for (int x = 0; x < 90; ++x) {
            const double rx = x + 0.5 - cx, ry = (y + 0.5 - cy) * 1.2;
            const double r = std::hypot(rx, ry), a = std::atan2(ry, rx);
            const double spokeA = std::fmod(a + kPi + kPi / 6 + 0.25, kPi / 3) - kPi / 6;
            const double light = -(rx * 0.6 + ry * 0.8) / std::max(r, 1.0);
            const double knob = std::hypot(spokeA * 35, r - 35);
            if (r < 7)
                Put(pic, x, y, iron(r < 2.5 ? 0.95 : 0.62 + 0.3 * light));
            else if (std::fabs(r - 26) < 2.6)
                Put(pic, x, y, iron(std::fabs(r - 26) > 1.6 ? 0.12 : 0.66 + 0.28 * light));
            else if (knob < 3.2)
                Put(pic, x, y, iron(knob > 2.2 ? 0.1 : 0.85 + 0.15 * light));
            else if (r < 34 && std::fabs(spokeA * r) < 1.9)
                Put(pic, x, y, iron(std::fabs(spokeA * r) > 1.1 ? 0.14 : 0.62 + 0.25 * light));
        }
    for (int y = 80; y < 100; ++y)
        for (int x = 26; x < 52; ++x) {
            const double r = std::hypot(x + 0.5 - cx, (y + 0.5 - 90) * 1.2);
            if (r < 7) Put(pic, x, y, r < 5 ? 100 + static_cast<int>(r * 4) : 128);
            if (r < 5 && std::fmod(std::atan2(y + 0.5 - 90, x + 0.5 - cx) + kPi, kPi / 6) < 0.2) Put(pic, x, y, 140);
        }

    // The web in the lower right corner: threads from the corner and sagging rings.
    for (int y = 150; y < 199; ++y)
        for (int x = 236; x < kWidth; ++x) {
            const double dx = kWidth - 1 - x, dy = (198 - y) * 1.2;
            const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            const double spoke = std::fmod(a + 0.001, kPi / 2 / 6);
            const bool onSpoke = std::fabs(spoke * r) < 0.5 || std::fabs((kPi / 12 - spoke) * r) < 0.5;
            const double ring = std::fmod(r + std::sin(a * 12), 11.0);
            if ((onSpoke && r < 80) || (ring < 0.8 && r < 74))
                Put(pic, x, y, 193 + static_cast<int>(std::lround((1 - r / 84) * 15)));
        }

    // The name, cut into the lintel and gilded.
    const double gap = 0.8, space = 2.0;
    const double unit = FitUnit(kSlabFace, text.name, 304, gap, space, 1.0, 4.4);
    const double width = FaceUnits(kSlabFace, text.name, gap, space) * unit;
    Lettering logo;
    const double logoTop = (lintel - 6 * unit) / 2;
    LayOutFace(logo, kSlabFace, text.name, (kWidth - width) / 2, logoTop, unit, gap, space);
    Field f;
    FillLetteringField(f, logo, kSlabFace, PenShape{}, 0, lintel);
    PaintField(pic, f, 0, lintel, [&](double d, double light, int, int y) {
        if (d < 0) {
            const double ty = Clamp01((y - logoTop) / (6 * unit));
            // Cut in: the edges facing the light lie in shadow, the far ones catch it.
            const double v = 0.62 - 0.3 * ty + (-d < 1.6 ? -light * 0.4 : 0.0);
            return 97 + static_cast<int>(std::lround(Clamp01(v) * 47));
        }
        if (d < 1.0) return 1;
        return -1;
    });
    DrawAligned(
        pic, kWidth / 2, lintel + 6, text.slogan, Align::Centre, [](int r) { return 140 - r * 3; }, 0, -1);

    // The plate: dark glass with a gold frame, the facts on it.
    const int px0 = 113, py0 = 52, px1 = 317, py1 = 161;
    for (int y = py0; y <= py1; ++y)
        for (int x = px0; x <= px1; ++x) {
            int e = Get(pic, x, y);  // the stone shows faintly through the glass
            e = e >= 1 && e <= 48 ? 177 + (e - 1) / 6 : 177;
            if (x - px0 < 3 || y - py0 < 3) e = 97 + 40 - 6 * std::min(x - px0, y - py0);
            if (px1 - x < 3 || py1 - y < 3) e = 97 + 8 + 3 * std::min(px1 - x, py1 - y);
            Put(pic, x, y, e);
        }
    for (int x : {px0 + 6, px1 - 7})
        for (int y : {py0 + 6, py1 - 7}) {
            Put(pic, x, y, 140);
            Put(pic, x + 1, y, 120);
            Put(pic, x, y + 1, 120);
            Put(pic, x + 1, y + 1, 100);
        }
    const int mid = (px0 + px1) / 2;
    DrawAligned(
        pic, mid, py0 + 8, text.number, Align::Centre, [](int r) { return 144 - r; }, 0, -1, 2);
    int y = py0 + 30;
    const FactLines facts = Facts(text);
    if (y + 10 * facts.count - 3 > py1 - 9) Fail("AdvertPicture4: the facts run into the plate's frame");
    for (int i = 0; i < facts.count; ++i, y += 10)
        DrawAligned(
            pic, mid, y, facts.lines[i], Align::Centre, [](int r) { return (r < 2 ? 145 : 149) + r * 2; }, 0, -1);
}

void WriteAll(const std::filesystem::path& root) {
    const std::filesystem::path pictures = root / "pictures";
    Palette table = MakeStartupColourTable();
    WriteColourTable(root / "palettes" / "StartupColourTable.json", table);

    Picture startup;
    Palette preview;
    DrawStartup(startup, preview, table);
    CheckEntries(startup, "StartupPicture",
                 [](int e) { return (e <= 200 && (e < 194 || e > 198)) || e >= kRedBright; });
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
    const std::array<DrawAdvert, 4> adverts = {DrawAdvertLantern, DrawAdvertStation, DrawAdvertHarbour,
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
    if (!std::filesystem::is_directory(root / "pictures") || !std::filesystem::is_directory(root / "palettes"))
        Fail("cannot create the folders under " + root.string());
    WriteAll(root);
    return 0;
}
