// The desktop's crisp scaler: whole multiples are plain copies, any other stretch gives
// every source pixel the same share of the target with only the seams blended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sdl/crisp_scale.h"
#include "platform/sdl/frame_changes.h"

namespace {

TEST(CrispScale, MixesEachChannelOnItsOwn) {
    struct Case {
        uint32_t a, b, weight, mixed;
    };
    const Case cases[] = {
        {0x11223344u, 0xFFFFFFFFu, 0, 0x11223344u},
        {0x00000000u, 0xFFFFFFFFu, 128, 0x7F7F7F7Fu},
        {0xFF000000u, 0x00FF00FFu, 64, 0xBF3F003Fu},
        {0x80808080u, 0x80808080u, 200, 0x80808080u},
    };
    for (const auto& c : cases) EXPECT_EQ(MixPixels(c.a, c.b, c.weight), c.mixed) << std::hex << c.a << " " << c.b;
}

TEST(CrispScale, EverySourcePixelGetsTheSameShare) {
    struct Case {
        int source, target;
    };
    // The magazine's sizes in common windows: 3x and 4:3 stretches, a fullscreen, a
    // window smaller than the text mode.
    for (const Case c :
         {Case{320, 960}, Case{200, 720}, Case{200, 1080}, Case{320, 1440}, Case{400, 768}, Case{640, 500}}) {
        const std::vector<ScaleTap> taps = CrispTaps(c.source, c.target);
        ASSERT_EQ(taps.size(), static_cast<size_t>(c.target));
        std::vector<double> share(static_cast<size_t>(c.source), 0.0);
        int blended = 0;
        for (size_t i = 0; i < taps.size(); ++i) {
            const ScaleTap t = taps[i];
            ASSERT_LT(t.from, c.source);
            ASSERT_LT(t.weight, 256);
            if (i > 0) {
                ASSERT_GE(t.from, taps[i - 1].from);
            }
            share[t.from] += (256 - t.weight) / 256.0;
            if (t.weight) {
                ASSERT_LT(t.from + 1, c.source);
                share[t.from + 1u] += t.weight / 256.0;
                ++blended;
            }
        }
        const double each = static_cast<double>(c.target) / c.source;
        const auto [least, most] = std::minmax_element(share.begin() + 1, share.end() - 1);
        if (c.target >= c.source) {
            // No row taller than another by more than a blended seam's worth.
            EXPECT_NEAR(*least, each, 0.51) << c.source << " to " << c.target;
            EXPECT_NEAR(*most, each, 0.51) << c.source << " to " << c.target;
            // Only the seams are blended: at most one target place per source pixel.
            EXPECT_LE(blended, c.source) << c.source << " to " << c.target;
        }
        if (c.target % c.source == 0) {
            EXPECT_EQ(blended, 0) << c.source << " to " << c.target;
        }
    }
}

TEST(CrispScale, AWholeMultipleCopiesAndAStretchBlendsOnlySeams) {
    const std::vector<uint32_t> source = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u};  // 2 x 2
    CrispScaler scaler;
    std::vector<uint32_t> target(6 * 6 + 2, 0xDEADBEEFu);
    PrepareCrispScale(scaler, 2, 2, 6, 6);
    CrispScale(scaler, source.data(), target.data(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target[static_cast<size_t>(y * 6 + x)], source[static_cast<size_t>(y / 3 * 2 + x / 3)]);
    EXPECT_EQ(target[36], 0xDEADBEEFu);  // nothing past the rows

    // Three rows from two, into rows 4 pixels apart: the middle row is the one seam.
    std::vector<uint32_t> stretched(3 * 4, 0);
    PrepareCrispScale(scaler, 2, 2, 2, 3);
    CrispScale(scaler, source.data(), stretched.data(), 4);
    EXPECT_EQ(stretched[0], source[0]);
    EXPECT_EQ(stretched[8 + 1], source[3]);
    EXPECT_EQ(stretched[4], MixPixels(source[0], source[2], 128));
    EXPECT_EQ(stretched[2], 0u);  // the pitch's spare pixels are left alone
}

// The scaler's short cuts (a whole multiple across repeats pixels; rows are mixed many
// bytes at a time) give what the taps say, pixel for pixel, at the window sizes a reader
// meets: the usual window, whole multiples, fullscreen, odd sizes, the text screen, and
// rectangles that begin and end inside a repeated pixel.
TEST(CrispScale, EveryPixelIsWhatItsTapsSay) {
    struct Case {
        int sourceW, sourceH, targetW, targetH;
    };
    const Case cases[] = {{320, 200, 960, 720}, {320, 200, 1280, 960}, {320, 200, 1440, 1080}, {320, 200, 2880, 2160},
                          {320, 200, 701, 499}, {640, 400, 960, 720},  {320, 200, 320, 240},   {3, 2, 7, 5}};
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const Case& c : cases) {
        std::vector<uint32_t> source(static_cast<size_t>(c.sourceW * c.sourceH));
        for (auto& p : source) p = next();
        CrispScaler scaler;
        PrepareCrispScale(scaler, c.sourceW, c.sourceH, c.targetW, c.targetH);
        auto across = [&](int row, int x) {
            const ScaleTap t = scaler.columns[static_cast<size_t>(x)];
            const uint32_t* in = source.data() + static_cast<size_t>(row * c.sourceW);
            return t.weight == 0 ? in[t.from]
                                 : MixPixels(in[t.from], in[std::min(t.from + 1, c.sourceW - 1)], t.weight);
        };
        auto expected = [&](int x, int y) {
            const ScaleTap t = scaler.rows[static_cast<size_t>(y)];
            return t.weight == 0
                       ? across(t.from, x)
                       : MixPixels(across(t.from, x), across(std::min(t.from + 1, c.sourceH - 1), x), t.weight);
        };
        const int pitch = c.targetW + 3;
        std::vector<uint32_t> target(static_cast<size_t>(pitch * c.targetH), 0xDEADBEEFu);
        CrispScale(scaler, source.data(), target.data(), pitch);
        for (int y = 0; y < c.targetH; ++y)
            for (int x = 0; x < pitch; ++x)
                ASSERT_EQ(target[static_cast<size_t>(y * pitch + x)], x < c.targetW ? expected(x, y) : 0xDEADBEEFu)
                    << c.sourceW << "x" << c.sourceH << " to " << c.targetW << "x" << c.targetH << " at " << x << ","
                    << y;
        // A rectangle one pixel wide, and one that starts and ends part way into pixels.
        for (const PixelRect r : {PixelRect{c.sourceW / 2, 0, 1, 1}, PixelRect{1, 1, c.sourceW - 2, 1}}) {
            std::fill(target.begin(), target.end(), 0u);
            const PixelRect to = CrispScaleRect(scaler, source.data(), target.data(), pitch, r);
            for (int y = to.y; y < to.y + to.h; ++y)
                for (int x = to.x; x < to.x + to.w; ++x)
                    ASSERT_EQ(target[static_cast<size_t>(y * pitch + x)], expected(x, y)) << x << "," << y;
        }
    }
}

// A present of only the changed rectangles leaves the window as a whole present of the
// new frame would: every changed pixel lies in a rectangle, and the scaled rectangles
// cover every target pixel that a changed source pixel reaches, seams included.
TEST(CrispScale, PresentingTheChangedRectanglesGivesTheWholeNewFrame) {
    constexpr int kW = 320, kH = 200;
    struct Change {
        int x, y, w, h;
    };
    struct Case {
        const char* what;
        int targetW, targetH;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"three balls and a pointer",
         960,
         720,
         {{10, 120, 15, 14}, {150, 90, 16, 15}, {290, 160, 14, 13}, {40, 30, 11, 16}}},
        {"single pixels at the edges",
         1024,
         768,
         {{0, 0, 1, 1}, {319, 199, 1, 1}, {319, 0, 1, 1}, {0, 199, 1, 1}, {160, 100, 1, 1}}},
        {"two changes in one row, a gap apart", 700, 500, {{20, 50, 3, 1}, {40, 50, 3, 1}, {100, 50, 2, 30}}},
        {"a staircase", 960, 720, {{0, 0, 8, 4}, {6, 4, 8, 4}, {12, 8, 8, 4}, {18, 12, 8, 4}}},
    };
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const Case& c : cases) {
        std::vector<uint8_t> before(kW * kH), after;
        for (auto& p : before) p = static_cast<uint8_t>(next() >> 24);
        after = before;
        for (const Change& ch : c.changes)
            for (int y = ch.y; y < ch.y + ch.h; ++y)
                for (int x = ch.x; x < ch.x + ch.w; ++x) after[static_cast<size_t>(y * kW + x)] ^= 0x5A;

        const ChangedRects found = FindChangedRects(before.data(), after.data(), kW, kH);
        ASSERT_FALSE(found.whole) << c.what;
        std::vector<bool> covered(kW * kH, false);
        for (int k = 0; k < found.count; ++k) {
            const PixelRect r = found.rects[static_cast<size_t>(k)];
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= kW && r.y + r.h <= kH) << c.what;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) covered[static_cast<size_t>(y * kW + x)] = true;
        }
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                ASSERT_TRUE(covered[i]) << c.what << ": pixel " << i % kW << "," << i / kW;
            }
        }

        // Scaled: the old frame scaled whole, then the rectangles of the new one over it.
        auto colour = [](uint8_t p) { return 0xFF000000u | p * 0x010307u; };
        std::vector<uint32_t> oldPixels(before.size()), newPixels(after.size());
        std::transform(before.begin(), before.end(), oldPixels.begin(), colour);
        std::transform(after.begin(), after.end(), newPixels.begin(), colour);
        CrispScaler scaler;
        PrepareCrispScale(scaler, kW, kH, c.targetW, c.targetH);
        std::vector<uint32_t> window(static_cast<size_t>(c.targetW * c.targetH)), whole(window.size());
        CrispScale(scaler, oldPixels.data(), window.data(), c.targetW);
        for (int k = 0; k < found.count; ++k)
            CrispScaleRect(scaler, newPixels.data(), window.data(), c.targetW, found.rects[static_cast<size_t>(k)]);
        CrispScale(scaler, newPixels.data(), whole.data(), c.targetW);
        for (size_t i = 0; i < window.size(); ++i)
            ASSERT_EQ(window[i], whole[i]) << c.what << ": target pixel " << i % c.targetW << "," << i / c.targetW;
    }
}

TEST(CrispScale, EqualFramesHaveNoChangesAndAWipeIsWhole) {
    constexpr int kW = 320, kH = 200;
    std::vector<uint8_t> before(kW * kH, 7), after = before;
    const ChangedRects none = FindChangedRects(before.data(), after.data(), kW, kH);
    EXPECT_FALSE(none.whole);
    EXPECT_EQ(none.count, 0);
    // A column of dots far apart in every other row: more separate changes than are worth it.
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 40) after[static_cast<size_t>(y * kW + x)] = 9;
    EXPECT_TRUE(FindChangedRects(before.data(), after.data(), kW, kH).whole);
}

}  // namespace
