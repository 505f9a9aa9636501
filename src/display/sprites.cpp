// The ball sprites and the ball layer with its save-unders.
#include "display/sprites.h"

#include <cstddef>

#include "display/palette.h"
#include "display/widgets.h"

// Builds the three ball images and moves them over the screen without leaving traces. DrawBalls
// works in three passes (restore, save, draw), and ballLayer carries the positions and saved
// pixels from one call to the next. The screen under a drawn ball must therefore not change
// between calls, or the next restore brings the old pixels back.
BallLayer ballLayer;

// Only forgets the balls: nothing is restored, so balls still on the screen stay there.
void ResetBallLayer() { ballLayer = BallLayer{}; }

namespace {

// Shading rings of the round silhouette: 1 at the rim (darkest) to 5 in the middle.
constexpr std::array<const char*, kBallHeight> kRings{
    ".....1111.....",  //
    "...11222211...",  //
    "..1223333221..",  //
    ".122334433221.",  //
    ".123344443321.",  //
    "12334455443321",  //
    "12344555544321",  //
    "12334455443321",  //
    ".123344443321.",  //
    ".122334433221.",  //
    "..1223333221..",  //
    "...11222211...",  //
    ".....1111.....",  //
};

// The white letters, 6 x 7, placed at rows 3..9 and columns 4..9.
using Letter = std::array<const char*, 7>;
constexpr Letter kLetterK{"##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"};
constexpr Letter kLetterE{"######", "##....", "##....", "#####.", "##....", "##....", "######"};
constexpr Letter kLetterB{"#####.", "##..##", "##..##", "#####.", "##..##", "##..##", "#####."};
constexpr uint8_t kWhite = 106;

// Pixel (r, c) of a ball image or a save-under, row by row.
constexpr std::size_t BallPixel(int r, int c) { return static_cast<std::size_t>(r * kBallWidth + c); }

// Ring digits 1 to 5 select five consecutive DAC entries from rimColour: digit 3 of the red ball
// gives 107 + 2 = 109. Pixels outside the silhouette stay 0, which DrawSprite skips.
constexpr BallImage MakeBall(uint8_t rimColour, const Letter& letter) {
    BallImage image{};
    for (std::size_t r = 0; r < kBallHeight; ++r)
        for (std::size_t c = 0; c < kBallWidth; ++c) {
            char ring = kRings[r][c];
            if (ring != '.') image[r * kBallWidth + c] = static_cast<uint8_t>(rimColour + (ring - '1'));
        }
    // The letter comes after the rings because it overwrites them.
    for (std::size_t r = 0; r < 7; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            if (letter[r][c] == '#') image[(r + 3) * kBallWidth + (c + 4)] = kWhite;
    return image;
}

}  // namespace

const std::array<BallImage, 4> BallSprites{BallImage{}, MakeBall(101, kLetterK), MakeBall(107, kLetterE),
                                           MakeBall(112, kLetterB)};

bool AllBallsOff(const BallCoordinates& x, const BallCoordinates& y) {
    // Stricter than DrawBalls, which skips a ball when either coordinate is -1; here both must be
    // -1 for it to count as off.
    for (std::size_t b = 1; b <= 3; ++b)
        if (x[b] != -1 || y[b] != -1) return false;
    return true;
}

void DrawBalls(const BallCoordinates& newX, const BallCoordinates& newY, bool erase) {
    BallCoordinates x = newX, y = newY;
    if (erase) {
        x.fill(-1);
        y.fill(-1);
    }
    WaitVerticalRetrace();
    // Every old ball goes before anything is saved, or a new save-under could pick up pixels of an
    // old ball.
    for (std::size_t b = 1; b <= 3; ++b) {
        if (ballLayer.drawnBallX[b] == -1 || ballLayer.drawnBallY[b] == -1) continue;
        for (int r = 0; r < kBallHeight; ++r)
            for (int c = 0; c < kBallWidth; ++c)
                PutPixel(ballLayer.drawnBallX[b] + c, ballLayer.drawnBallY[b] + r,
                         ballLayer.ballSaveUnder[b][BallPixel(r, c)]);
    }
    // All saves come before the first draw: where balls overlap, ball 2 would otherwise save part
    // of ball 1 and leave it behind when restored.
    for (std::size_t b = 1; b <= 3; ++b) {
        if (x[b] == -1 || y[b] == -1) continue;
        for (int r = 0; r < kBallHeight; ++r)
            for (int c = 0; c < kBallWidth; ++c)
                ballLayer.ballSaveUnder[b][BallPixel(r, c)] = GetPixel(x[b] + c, y[b] + r);
    }
    for (std::size_t b = 1; b <= 3; ++b)
        if (x[b] != -1 && y[b] != -1) DrawSprite(BallSprites[b].data(), x[b], y[b], kBallWidth, kBallHeight);
    // Skipped balls are recorded as -1 too, so the next call does not restore them.
    ballLayer.drawnBallX = x;
    ballLayer.drawnBallY = y;
}
