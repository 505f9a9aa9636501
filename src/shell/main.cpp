// The program's spine: initialisation, start-up, shutdown, the fatal-error screen.
#include <algorithm>
#include <string>

#include "content/backdrop.h"
#include "content/group_stats.h"
#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "display/balls.h"
#include "display/palette.h"
#include "display/sprites.h"
#include "input/mouse.h"
#include "input/pointer.h"
#include "input/settings.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "resources/resources.h"
#include "shell/menu.h"
#include "shell/picture_screens.h"
#include "shell/release_lists.h"
#include "shell/shell.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "text/text.h"

const char ExitKeystrokes[] = "\xFA\xFA" "K" "\xFA" "E" "\xFA" "B" "\xFA\xFA";

namespace {

const char* const kDataFiles[] = {"keb.snd", "kebissue.idx", "kebissue.txt"};

void ClearPointerSaveUnder() {
    std::fill(std::begin(pointer.pointerSaveUnder), std::end(pointer.pointerSaveUnder), uint8_t{0});
}

}  // namespace

void LoopSong() {
    if (soundDriver.soundPort != 0 && player.orderPosition.load() >= player.songLength.load()) player.orderPosition.store(0);
}

void MusicFadeHook() {
    if (soundDriver.soundPort != 0 && soundDriver.masterVolume > 0) soundDriver.masterVolume = static_cast<uint16_t>(soundDriver.masterVolume - 1);
}

void DeleteDataFiles() {
    for (const char* name : kDataFiles) DeleteFile(name);
}

void StuffKeyboard(std::string_view text) {
    size_t length = std::min<size_t>(text.size(), 15);
    DisableInterrupts();
    PokeWord(kBiosDataSegment, kKeyboardHeadOffset, kKeyboardRingStart);
    PokeWord(kBiosDataSegment, kKeyboardTailOffset, static_cast<uint16_t>(kKeyboardRingStart + 2 * length));
    for (size_t i = 0; i < length; ++i)
        PokeWord(kBiosDataSegment, static_cast<uint16_t>(kKeyboardRingStart + 2 * i), static_cast<uint8_t>(text[i]));
    EnableInterrupts();
}

void ShowFatalError() {
    ClearExitHandler();
    SetVideoMode(0x03);
    WriteText("Our apologies, an error has occured.  Please contact a KEB member with the");
    EndLine();
    WriteText("following information: ");
    EndLine();
    EndLine();
    FarPointer where = RuntimeErrorAddress();
    WriteText("  Runtime Error " + std::to_string(RuntimeErrorCode()) + " at " + std::to_string(where.segment) + ":" +
              std::to_string(where.offset));
    EndLine();
    EndLine();
    WriteText("Please also include a brief description of what the magazine was doing when");
    EndLine();
    WriteText("the error occured.");
    EndLine();
    EndLine();
    // The run failed: its exit status is the error code, not success.
    ExitProgram(std::min<int>(RuntimeErrorCode(), 255));
}

void ResetMagazine() {
    ResetTextState();
    ResetStartupColourTable();
    ResetBalls();
    ResetBallLayer();
    ResetMouse();
    ResetPointer();
    ResetSettings();
    ResetSoundDriver();
    ResetCurrentRelease();
    ResetGroupStats();
    ResetPageLines();
    ResetMenus();
    ResetCycleRamp();
    SetPumpHook(LoopSong);
}

void InitialiseProgram() {
    ResetMagazine();
    WriteDataFiles();
    BuildFontTable();
    InitText();
    InitMenus();
    InitSoundDriver();
}

void Main() {
    SetExitHandler(ShowFatalError);
    BuildReleaseLists(settings.sortType);
    ClearPointerSaveUnder();
    EndLine();
    SetTextColour(15);
    soundDriver.soundPort = DetectSoundBlaster();
    WriteText(soundDriver.soundPort != 0 ? "Soundblaster detected." : "Soundblaster not detected.");
    EndLine();
    WriteText(MouseDriverPresent() ? "Mouse detected." : "Mouse not detected.");
    EndLine();
    ChooseInputDevice();
    FadeTextPalette();
    if (soundDriver.soundPort != 0) {
        soundDriver.masterVolume = 255;
        if (StartModule("keb.snd", soundDriver.soundPort, 4700) == 1) {
            WriteText("keb.snd not found!");
            EndLine();
            ClearExitHandler();
            ExitProgram(1);
        }
    }
    SetVideoMode(0x13);
    ShowStartupScreen();
    BlackOutAllColours();
    CopyMenuBackdrop();
    SetUpUiPalette();
    textState.styledTextMode = 3;
    MenuLoop();

    DrawBackdrop(0, 1);
    FadeOutMenuColours(MusicFadeHook);
    SetVideoMode(0x03);
    SetTextColour(15);
    WriteText("A \xFA Brimwork \xFA Release");
    EndLine();
    EndLine();
    WriteText("Corvanta  Issue# 2 '93");
    EndLine();
    WriteText("February 7th, 1993");
    EndLine();
    if (soundDriver.soundPort != 0) StopModule();
    DeleteDataFiles();
    StuffKeyboard(ExitKeystrokes);
    ClearExitHandler();
    ExitProgram(0);
}

void AbandonRun() {
    ClearExitHandler();
    for (const char* name : kDataFiles) TryDeleteFile(name);
    if (soundDriver.soundPort != 0) StopModule();
    Silence();
}
