// The desktop's crisp scaler: whole multiples are plain copies, any other stretch gives
// every source pixel the same share of the target with only the seams blended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sdl/crisp_scale.h"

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
    for (const Case c : {Case{320, 960}, Case{200, 720}, Case{200, 1080}, Case{320, 1440}, Case{400, 768}, Case{640, 500}}) {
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
        for (int x = 0; x < 6; ++x) EXPECT_EQ(target[static_cast<size_t>(y * 6 + x)], source[static_cast<size_t>(y / 3 * 2 + x / 3)]);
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

}  // namespace
