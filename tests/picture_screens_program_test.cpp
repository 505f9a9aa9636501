// The picture screens in the whole program: the start-up screen, the menu backdrop fading
// in, and the adverts chosen from the "BBS Adverts" menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/settings.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "resources/implode.h"
#include "resources/resources.h"
#include "test_support.h"

namespace {

// Runs the program without a mouse or sound card up to `stopAt` virtual seconds.
std::optional<int> RunProgram(const std::string& script, double stopAt) {
    HeadlessOptions options;
    options.mouse = false;
    options.soundCard = false;
    options.maxSeconds = stopAt;
    HeadlessReset(options);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(ParseScript(script, events, error)) << error;
    HeadlessSetScript(std::move(events));
    return HeadlessRun([] {
        InitialiseProgram();
        settings.ballsOn = false;  // nothing moves over the backdrop
        Main();
    });
}

std::vector<uint8_t> Dac() {
    std::vector<uint8_t> dac(768);
    for (int i = 0; i < 256; ++i) HeadlessDac(static_cast<uint8_t>(i), dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]);
    return dac;
}

// The first key ends the start-up screen after its blue cycle; the menu follows.
const std::string kPastStartup = "wait 1\nkey Space\nwait 29\n";

// From the main menu: "BBS Adverts", then advert n (the adverts menu starts on the first).
std::string ChooseAdvert(int n) {
    std::string keys = "key Down\nkey Enter\nwait 0.5\n";
    for (int i = 1; i < n; ++i) keys += "key Down\n";
    return keys + "key Enter\n";
}

TEST(PictureScreensInTheProgram, EachAdvertOfTheMenuShowsItsPicture) {
    TempDirectory dir;
    for (int n = 1; n <= kAdvertCount; ++n) {
        // Stopped while the advert waits for a key.
        EXPECT_NE(RunProgram(kPastStartup + ChooseAdvert(n), 33), std::nullopt);
        std::vector<uint8_t> picture(kAdvertPictureBytes);
        if (AdvertPicture[n].stream != nullptr)
            ImplodeDecode(AdvertPicture[n].stream, picture.data(), AdvertPicture[n].packedSize, kAdvertPictureBytes);
        EXPECT_EQ(0, std::memcmp(pc::VideoMemory(), picture.data(), kAdvertPictureBytes)) << "advert " << n;
        for (int x = 0; x < pc::kScreenWidth; ++x) ASSERT_EQ(pc::VideoMemory()[kAdvertPictureBytes + x], 0) << x;
        const auto& palette = PicturePalette[n];
        EXPECT_EQ(Dac(), std::vector<uint8_t>(palette.begin(), palette.end())) << "advert " << n;
    }
}

TEST(PictureScreensInTheProgram, TheMenuBackdropFadesInAndComesBackAfterEachAdvert) {
    TempDirectory dir;
    // Below the menu's panel, beside and under its button, the backdrop shows.
    auto menuShown = [] {
        constexpr int kBelowPanels = 150 * pc::kScreenWidth, kButtonTop = 189 * pc::kScreenWidth;
        EXPECT_EQ(0, std::memcmp(pc::VideoMemory() + kBelowPanels, MenuBackdrop.data() + kBelowPanels,
                                 kButtonTop - kBelowPanels));
        for (int y = 189; y < pc::kScreenHeight; ++y)
            EXPECT_EQ(0, std::memcmp(pc::VideoMemory() + y * pc::kScreenWidth + 40,
                                     MenuBackdrop.data() + y * pc::kScreenWidth + 40, pc::kScreenWidth - 40));
        auto dac = Dac();
        for (int j = 130 * 3; j < 768; ++j) ASSERT_EQ(dac[j], MenuPalette[j]) << j;
    };
    EXPECT_NE(RunProgram(kPastStartup, 30), std::nullopt);
    menuShown();
    std::string script = kPastStartup;
    for (int n = 1; n <= kAdvertCount; ++n)
        script += ChooseAdvert(n) + "wait 2\nkey Space\nwait 2\nkey Escape\nwait 0.5\n";
    EXPECT_NE(RunProgram(script, 30 + 4.5 * kAdvertCount), std::nullopt);
    menuShown();
    EXPECT_EQ(RunProgram(script + "key Escape\n", 60), 0);
}

}  // namespace
