// The start-up screen and the advert picture show.
#include "shell/picture_screens.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "content/backdrop.h"
#include "display/palette.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "resources/implode.h"
#include "resources/resources.h"
#include "shell/screen_text.h"
#include "text/text.h"

// Animates still pictures by rewriting DAC entries while the pixels stay as they are: the start-up
// screen goes through a blue ramp, a red ramp and a colour cycle, and adverts fade in from black.
// CycleRamp and StartupColourTable are shared and rotated in place, so each frame goes on from
// where the last one stopped. BuildCycleRamp has to run before the ramp phases. A waiting key is
// only noticed, not taken, until the show has faded out.
std::array<uint8_t, 512> CycleRamp{};

void ResetCycleRamp() { CycleRamp.fill(0); }

namespace {

// As long as the ramp, so one run of frames turns it full circle and leaves it as it was built.
constexpr int kCycleFrames = 512;
constexpr int kCycledEntries = 200;  // DAC entries 1..200
constexpr int kWipeWritesPerWait = 150;

// Unpacks a block straight into video memory; a block without a stream draws nothing.
void UnpackToScreen(const ResourceBlock& block, uint32_t bytes) {
    if (block.stream == nullptr) return;
    ImplodeDecode(block.stream, pc::VideoMemory(), block.packedSize, bytes);
}

// The red glow of entries 230..255 at one level: entry 230 up to 63, entry 255 up to 13.
void SetRedGlow(int level) {
    // The cap falls by 2 per entry, so entry 240 stops at 43. At level 30, entry 230 shows 30
    // while entry 255 stays at its cap of 13.
    for (int e = 230; e <= 255; ++e)
        SetDacEntry(static_cast<uint8_t>(e), static_cast<uint8_t>(std::min(level, 63 - 2 * (e - 230))), 0, 0);
}

// Entries 0..254 of the colour table move down one place; the old entry 0 becomes 255.
void RotateColourTable() {
    std::rotate(StartupColourTable.begin(), StartupColourTable.begin() + 3, StartupColourTable.end());
}

// The colour table's entry k (0..255) starts at byte 3 x k: red, green, blue.
std::size_t ColourTableByte(int k) { return 3 * static_cast<std::size_t>(k); }

// The cycle ramp's entry k (0..511).
uint8_t RampValue(int k) { return CycleRamp[static_cast<std::size_t>(k)]; }

// Table entry k goes to DAC entry k + 1, which leaves DAC entry 0, the background, untouched.
void SetFromColourTable(int k) {
    const std::size_t at = ColourTableByte(k);
    SetDacEntry(static_cast<uint8_t>(k + 1), StartupColourTable[at], StartupColourTable[at + 1],
                StartupColourTable[at + 2]);
}

// Entries 1..200 all set to table entry j, each component limited to level.
void SetAllCycledLimited(int j, int level) {
    // The limit works on each component by itself: (60, 20, 5) at level 30 becomes (30, 20, 5).
    // Stepping the level from 0 to 63 thus fades the colour in, and stepping it down fades it out.
    auto limit = [level](uint8_t v) { return static_cast<uint8_t>(std::min<int>(v, level)); };
    const std::size_t at = ColourTableByte(j);
    uint8_t r = limit(StartupColourTable[at]), g = limit(StartupColourTable[at + 1]),
            b = limit(StartupColourTable[at + 2]);
    WaitVerticalRetrace();
    for (int k = 1; k <= kCycledEntries; ++k) SetDacEntry(static_cast<uint8_t>(k), r, g, b);
}

// One frame of a cycle: entries 1..200 from `colourOf`(k), with a retrace wait before
// the first and before the hundred-and-first.
template <typename ColourOf>
void CycleFrame(ColourOf colourOf) {
    for (int k = 0; k < kCycledEntries; ++k) {
        if (k == 0 || k == 100) WaitVerticalRetrace();
        colourOf(k);
    }
}

void RunColourPhase() {
    // Brings all cycled entries up to one flat colour, the ground over which the wipe then moves.
    for (int level = 0; level <= 63; ++level) SetAllCycledLimited(199, level);
    int count = 0;
    // Pass s writes only the top s + 1 entries, so the moving colours spread down from DAC entry
    // 200 to entry 1. The front entry always gets the colour that followed the flat one in the
    // table.
    for (int s = 0; s <= 199; ++s) {
        RotateColourTable();
        WaitVerticalRetrace();
        for (int k = 199; k >= 199 - s; --k) {
            // The count runs on across passes, so short passes add no extra wait; the first comes
            // in the seventeenth pass, as the first sixteen make 136 writes.
            if (++count % kWipeWritesPerWait == 0) WaitVerticalRetrace();
            SetFromColourTable(k);
        }
    }
    // At least one frame is shown even if a key is already waiting.
    do {
        RotateColourTable();
        CycleFrame(SetFromColourTable);
    } while (!pc::KeyWaiting());
    count = 0;
    // Each pass leaves one more entry at the top unwritten. Entry s is last set after 200 - s
    // rotations, so every entry stops at the same colour, the one that is table entry 0 when the
    // loop ends.
    for (int s = 199; s >= 0; --s) {
        RotateColourTable();
        WaitVerticalRetrace();
        for (int k = 0; k <= s; ++k) {
            if (++count % kWipeWritesPerWait == 0) WaitVerticalRetrace();
            SetFromColourTable(k);
        }
    }
}

}  // namespace

// The ramp is a single pulse: it rises from 0 to 63 over entries 255..382 and falls back over
// 383..510, each value held for two entries, with 0 elsewhere. Entry 300 gives 22. The first 200
// entries are 0, so a full turn starts and ends dark.
void BuildCycleRamp() {
    for (std::size_t k = 0; k < CycleRamp.size(); ++k) {
        std::size_t v = 0;
        if (k >= 255 && k <= 382) v = (k - 255) / 2;
        if (k >= 383 && k <= 510) v = (510 - k) / 2;
        CycleRamp[k] = static_cast<uint8_t>(v);
    }
}

void RotateCycleRamp() { std::rotate(CycleRamp.begin(), CycleRamp.begin() + 1, CycleRamp.end()); }

void ShowStartupScreen() {
    BuildCycleRamp();
    // The palette goes black first, so the picture is not seen while it unpacks.
    for (int e = 1; e <= 255; ++e) SetDacEntry(static_cast<uint8_t>(e), 0, 0, 0);
    UnpackToScreen(StartupPicture, pc::kScreenBytes);
    textState.styledTextMode = 3;
    DrawStyledText(150, 190, 1, "Press any key to continue", 3);
    DescribeLines(std::string(issueWords.title) + "\nPress any key to continue\n");
    for (int level = 0; level <= 63; ++level) {
        WaitVerticalRetrace();
        SetRedGlow(level);
        pc::Delay(5);
    }
    for (int frame = 0; frame < kCycleFrames; ++frame) {
        RotateCycleRamp();
        CycleFrame([](int k) { SetDacEntry(static_cast<uint8_t>(k + 1), 0, 0, RampValue(k)); });
    }
    // Keys are first looked at here, so the blue turn always runs to its end.
    if (!pc::KeyWaiting()) {
        for (int frame = 0; frame < kCycleFrames; ++frame) {
            RotateCycleRamp();
            // Comes on top of the two waits in CycleFrame, so the red turn runs slower than the
            // blue.
            WaitVerticalRetrace();
            CycleFrame([](int k) { SetDacEntry(static_cast<uint8_t>(k + 1), RampValue(k), 0, 0); });
        }
        if (!pc::KeyWaiting()) RunColourPhase();
    }
    // After RunColourPhase the entries already hold table entry 0, so this fade begins without a
    // jump.
    for (int level = 63; level >= 0; --level) SetAllCycledLimited(0, level);
    pc::Delay(500);
    for (int level = 63; level >= 0; --level) {
        WaitVerticalRetrace();
        SetRedGlow(level);
        pc::Delay(5);
    }
    // Takes the key that ended the show, and up to four more, so that they do not act on the next
    // screen.
    for (int i = 0; i < 5; ++i)
        if (pc::KeyWaiting()) ConsumeKey();
}

void DrawTitlePicture() {
    for (int e = 1; e <= 255; ++e) SetDacEntry(static_cast<uint8_t>(e), 0, 0, 0);
    UnpackToScreen(StartupPicture, pc::kScreenBytes);
    // Uses the table in whatever rotation it has now.
    for (int k = 0; k < kCycledEntries; ++k) SetFromColourTable(k);
    SetRedGlow(63);
}

void DrawAdvertPicture(uint8_t n) {
    if (n < 1 || n > kAdvertCount) return;
    UnpackToScreen(AdvertPicture[n], kAdvertPictureBytes);
    const auto& palette = PicturePalette[n];
    for (int level = 0; level <= 63; ++level) {
        // The DAC moves its write index on after every three data writes, so setting it once per
        // level is enough for the whole palette.
        pc::PortOut(kDacWriteIndexPort, 0);
        for (uint8_t v : palette) pc::PortOut(kDacDataPort, std::min<uint8_t>(static_cast<uint8_t>(level), v));
        pc::Delay(8);
    }
}

// A number outside 1..kAdvertCount gives a black screen that still waits for a key, a click or a
// link.
void ShowAdvertPicture(uint8_t n) {
    ClearHotspots();
    // One hotspot reaches to the far corner of the screen, so the click need not hit a button.
    pointer.HotspotTable[1].x2 = pc::kScreenWidth - 1;
    pointer.HotspotTable[1].y2 = pc::kScreenHeight - 1;
    pointer.HotspotTable[1].keyCode = 1;
    pointer.hotspotCount = 1;
    BlackOutAllColours();
    std::memset(pc::VideoMemory(), 0, pc::kScreenBytes);
    if (n >= 1 && n <= kAdvertCount)
        DescribeOpenedScreen(std::string("BBS advert: ")
                                 .append(AdvertCaptions[n])
                                 .append("\nAny key or a click goes back to the adverts.\n"));
    DrawAdvertPicture(n);
    while (!pc::KeyWaiting() && PumpEvents(kPumpClicksOnly) == 0 && pc::RequestedLink().empty()) {
    }
    // A click or a link ends the wait with no key to take, hence the test.
    if (pc::KeyWaiting()) ConsumeKey();
    // The backdrop is drawn while the menu colours are black, and the palette comes last to reveal
    // it finished.
    BlackOutMenuColours();
    DrawBackdrop(0, 1);
    SetUpUiPalette();
}
