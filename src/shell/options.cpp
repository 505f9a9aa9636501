// The options screen: a status panel of the three settings, the volume gauge with its
// "+" and "-" buttons, three toggles and "Back". Every button answers to its key.
#include "shell/options.h"

#include "content/backdrop.h"
#include "display/balls.h"
#include "display/sprites.h"
#include "display/widgets.h"
#include "input/pointer.h"
#include "platform/pc.h"
#include "shell/release_lists.h"
#include "shell/screen_text.h"
#include "sound/sound_driver.h"
#include "text/text.h"

// Runs the options screen as one loop over six hotspots, where a key is first turned into the
// number of the hotspot with that key code, so keys and clicks share one dispatch. An action
// changes the settings or the driver's volume in place, then redraws the panel or the gauge from
// those values. The drawing functions keep no copy of what they show, so a change appears only
// once they are called again.
const std::array<std::string_view, 2> OnOffWords{"off", "on"};
const std::array<std::string_view, 3> SortTypeWords{"", "Group", "Game Type"};

namespace {

constexpr uint8_t kGaugeFrame = 11;
constexpr uint8_t kGaugeBar = 15;
constexpr int kGaugeLeft = 79, kGaugeRight = 99, kGaugeTop = 70, kGaugeBottom = 123;
// Serves both as the step of "+" and "-" and as the gauge's scale, so one press moves the bar by
// one pixel row.
constexpr uint16_t kVolumeStep = 5;

struct OptionButton {
    Hotspot spot;
    int16_t x, y;
    const char* label;
};
// Hotspots 1..6 in registration order, each with the button it covers.
const std::array<OptionButton, 6> kButtons{{
    {{8, 191, 36, 199, 0, 0, 0, kKeyEscape}, 10, 190, "Back"},
    {{60, 130, 80, 138, 0, 0, 0, '+'}, 60, 130, " + "},
    {{100, 130, 120, 138, 0, 0, 0, '-'}, 100, 130, " - "},
    {{47, 150, 137, 158, 0, 0, 0, 'S'}, 47, 150, "Toggle [S]ound"},
    {{36, 160, 148, 168, 0, 0, 0, 'T'}, 36, 160, "Toggle Sort [T]ype"},
    {{36, 170, 148, 178, 0, 0, 0, 'K'}, 36, 170, "Toggle [K]eb Balls"},
}};

void FillColumns(int row, int left, int right, uint8_t colour) {
    for (int x = left; x <= right; ++x) PutPixel(x, row, colour);
}

// Does nothing while the balls are off, so it has to be called before ballsOn is cleared.
void EraseBalls() {
    if (settings.ballsOn) DrawBalls(balls.ballX, balls.ballY, true);
}

}  // namespace

std::array<std::string, 3> OptionsStatusLines() {
    return {
        std::string("\xFA"
                    "4Sound is     : \xFA"
                    "3")
            .append(OnOffWords[settings.soundOn ? 1 : 0]),
        std::string("\xFA"
                    "4Sorted by    : \xFA"
                    "3")
            .append(SortTypeWords[settings.sortType == 2 ? 2 : 1]),
        std::string("\xFA"
                    "4Keb Balls are: \xFA"
                    "3")
            .append(OnOffWords[settings.ballsOn ? 1 : 0]),
    };
}

std::array<std::string_view, 6> OptionsButtonLabels() {
    std::array<std::string_view, 6> labels;
    for (size_t i = 0; i < kButtons.size(); ++i) labels[i] = kButtons[i].label;
    return labels;
}

void DrawOptionsStatus() {
    DrawPanel(155, 28, 25, 25);
    const std::array<std::string, 3> lines = OptionsStatusLines();
    for (size_t k = 0; k < lines.size(); ++k) DrawText(30, static_cast<int16_t>(30 + 6 * k), lines[k]);
}

void DrawVolumeGauge(bool withFrame) {
    PumpEvents(kPumpHide);
    EraseBalls();
    if (withFrame) {
        FillColumns(kGaugeTop, kGaugeLeft, kGaugeRight, kGaugeFrame);
        FillColumns(kGaugeBottom, kGaugeLeft, kGaugeRight, kGaugeFrame);
        for (int row = kGaugeTop + 1; row < kGaugeBottom; ++row) {
            PutPixel(kGaugeLeft, row, kGaugeFrame);
            PutPixel(kGaugeRight, row, kGaugeFrame);
            FillColumns(row, kGaugeLeft + 1, kGaugeRight - 1, 0);
        }
    }
    // Volume 255 gives level 51, which fills rows 122 up to 71, the whole inside of the frame;
    // volume 0 still fills row 122.
    const int level = soundDriver.masterVolume.load() / kVolumeStep;
    for (int row = kGaugeBottom - 1; row >= kGaugeBottom - 1 - level && row > kGaugeTop; --row)
        FillColumns(row, kGaugeLeft + 1, kGaugeRight - 1, kGaugeBar);
    // Clears what a higher volume left above the bar, which lets a volume change skip the frame.
    // At level 50 this is row 71 alone.
    for (int row = kGaugeBottom - 2 - level; row > kGaugeTop; --row)
        FillColumns(row, kGaugeLeft + 1, kGaugeRight - 1, 0);
    PumpEvents(kPumpShow);
    if (settings.ballsOn) AnimateBalls();
}

void OptionsScreen() {
    DrawBackdrop(0, 0);
    ClearHotspots();
    DrawOptionsStatus();
    for (const OptionButton& b : kButtons) {
        // Numbering starts at 1 because 0 stands for no hotspot in the loop below.
        pointer.HotspotTable[++pointer.hotspotCount] = b.spot;
        DrawButton(b.x, b.y, b.label);
    }
    PumpEvents(kPumpShow);
    DrawVolumeGauge(true);
    DescribeOptions();

    for (;;) {
        if (settings.ballsOn) AnimateBalls();
        KeyCode key = 0;
        uint16_t h = PumpEvents(kPumpUpdate);
        if (pc::KeyWaiting()) key = ReadKeyCode();
        // A key that matches a hotspot replaces whatever PumpEvents returned in this pass; an
        // unmatched key leaves it alone.
        if (key != 0)
            for (int i = 1; i <= pointer.hotspotCount; ++i)
                if (key == pointer.HotspotTable[static_cast<size_t>(i)].keyCode) h = static_cast<uint16_t>(i);
        if (!pc::RequestedLink().empty()) break;  // a link asked for leaves as Escape does
        if (h == 0) continue;
        const KeyCode action = pointer.HotspotTable[h].keyCode;
        if (action == '+') {
            // The last step up is from 250 to 255, so the volume never passes 255.
            if (soundDriver.masterVolume < 251)
                soundDriver.masterVolume = static_cast<uint16_t>(soundDriver.masterVolume + kVolumeStep);
            DrawVolumeGauge(false);
        } else if (action == '-') {
            // The last step down is from 5 to 0; below 5 the unsigned subtraction would wrap
            // round.
            if (soundDriver.masterVolume > 4)
                soundDriver.masterVolume = static_cast<uint16_t>(soundDriver.masterVolume - kVolumeStep);
            DrawVolumeGauge(false);
        } else if (action == 'S') {
            settings.soundOn = !settings.soundOn;
            // The toggle sets full volume or none, so a level chosen with "+" or "-" is not kept.
            soundDriver.masterVolume = settings.soundOn ? 255 : 0;
            DrawVolumeGauge(false);
            DrawOptionsStatus();
        } else if (action == 'K') {
            // Erased while ballsOn still holds the old value; after the flip to off, EraseBalls
            // would leave them on the screen.
            EraseBalls();
            settings.ballsOn = !settings.ballsOn;
            DrawOptionsStatus();
        } else if (action == 'T') {
            settings.sortType = settings.sortType == 1 ? 2 : 1;
            // The release lists depend on the sort order, so they are rebuilt at once.
            BuildReleaseLists(settings.sortType);
            DrawOptionsStatus();
        } else if (action == kKeyEscape) {
            break;
        }
        DescribeOptions();
    }
    // Escape and a requested link both end here, so the positions drawn on this screen are not
    // carried over to the next.
    ballLayer.drawnBallX.fill(-1);
    ballLayer.drawnBallY.fill(-1);
}
