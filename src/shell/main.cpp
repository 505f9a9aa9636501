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
#include "shell/open_page.h"
#include "shell/picture_screens.h"
#include "shell/release_lists.h"
#include "shell/screen_text.h"
#include "shell/shell.h"
#include "sound/module_player.h"
#include "sound/sound_driver.h"
#include "text/text.h"

// Runs the magazine from start-up to exit. InitialiseProgram resets the shared state, unpacks the
// data files and sets up the text, menus and sound driver; Main builds on all of that, so it must
// run second. Main reports the devices, starts the music, hands control to MenuLoop and, when that
// returns, fades out, prints the closing text and deletes the files. ShowFatalError is the exit
// handler Main installs; the other ways out clear it first. A soundPort of 0 means no sound card,
// and the music steps test it before they touch the player.
const char ExitKeystrokes[] =
    "\xFA\xFA"
    "K"
    "\xFA"
    "E"
    "\xFA"
    "B"
    "\xFA\xFA";

namespace {

const char* const kDataFiles[] = {"keb.snd", "kebissue.idx", "kebissue.txt"};

// A line of the text screen, also kept in `told` for the screen's description.
void WriteLine(std::string_view line, std::string& told) {
    if (!line.empty()) pc::WriteText(line);
    pc::EndLine();
    told += line;
    told += '\n';
}

void ClearPointerSaveUnder() {
    std::fill(std::begin(pointer.pointerSaveUnder), std::end(pointer.pointerSaveUnder), uint8_t{0});
}

}  // namespace

// The song has ended once the position reaches the length: with 20 orders, positions 0 to 19 play
// and 20 goes back to 0. ResetMagazine installs this as the pump hook.
void LoopSong() {
    if (soundDriver.soundPort != 0 && player.orderPosition.load() >= player.songLength.load())
        player.orderPosition.store(0);
}

// Takes one step off the volume per call; Main hands it to FadeOutMenuColours. The test above 0
// keeps the unsigned volume from wrapping round to 65,535.
void MusicFadeHook() {
    if (soundDriver.soundPort != 0 && soundDriver.masterVolume > 0)
        soundDriver.masterVolume = static_cast<uint16_t>(soundDriver.masterVolume - 1);
}

std::span<const char* const> ProgramDataFiles() { return kDataFiles; }

void DeleteDataFiles() {
    for (const char* name : kDataFiles) pc::DeleteFile(name);
}

// Replaces whatever waits in the BIOS keyboard ring with `text`, as if it had been typed. The ring
// has 16 words and counts as empty when head equals tail, so 15 keys fit and the rest of a longer
// text is dropped.
void StuffKeyboard(std::string_view text) {
    size_t length = std::min<size_t>(text.size(), 15);
    // With interrupts on, a key pressed now could be stored while head and tail do not yet belong
    // together.
    pc::DisableInterrupts();
    pc::PokeWord(kBiosDataSegment, kKeyboardHeadOffset, kKeyboardRingStart);
    pc::PokeWord(kBiosDataSegment, kKeyboardTailOffset, static_cast<uint16_t>(kKeyboardRingStart + 2 * length));
    // The character goes in the low byte, with a scan code of 0 above it. The cast keeps a signed
    // 0xFA from being extended to 0xFFFA.
    for (size_t i = 0; i < length; ++i)
        pc::PokeWord(kBiosDataSegment, static_cast<uint16_t>(kKeyboardRingStart + 2 * i),
                     static_cast<uint8_t>(text[i]));
    pc::EnableInterrupts();
}

void ShowFatalError() {
    // Cleared first, so that the exit at the end does not bring this handler up again.
    pc::ClearExitHandler();
    SetVideoMode(0x03);
    std::string told;
    WriteLine("Our apologies, an error has occured.  Please contact a KEB member with the", told);
    WriteLine("following information: ", told);
    WriteLine("", told);
    pc::FarPointer where = pc::RuntimeErrorAddress();
    // Segment and offset are printed in decimal: 0x1234:0x0016 reads 4660:22.
    WriteLine("  Runtime Error " + std::to_string(pc::RuntimeErrorCode()) + " at " + std::to_string(where.segment) +
                  ":" + std::to_string(where.offset),
              told);
    WriteLine("", told);
    WriteLine("Please also include a brief description of what the magazine was doing when", told);
    WriteLine("the error occured.", told);
    WriteLine("", told);
    DescribeLines(told);
    // The run failed: its exit status is the error code, not success.
    pc::ExitProgram(std::min<int>(pc::RuntimeErrorCode(), 255));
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
    // The reset comes first because it would wipe what the later steps build; InitMenus also reads
    // the sort type that ResetSettings sets.
    ResetMagazine();
    WriteDataFiles();
    BuildFontTable();
    InitText();
    InitMenus();
    InitSoundDriver();
}

void Main() {
    pc::SetExitHandler(ShowFatalError);
    BuildReleaseLists(settings.sortType);
    const OpenRequest request = ReadCommandLine();
    ClearPointerSaveUnder();
    pc::EndLine();
    pc::SetTextColour(15);
    soundDriver.soundPort = DetectSoundBlaster();
    std::string told;
    WriteLine(soundDriver.soundPort != 0 ? "Soundblaster detected." : "Soundblaster not detected.", told);
    WriteLine(MouseDriverPresent() ? "Mouse detected." : "Mouse not detected.", told);
    if (MouseDriverPresent()) told += "Use:  [M]ouse [N]one\n";
    DescribeLines(told);
    // A page asked for answers the prompt as the command line says, from the keyboard.
    if (request.answer != 0 && MouseDriverPresent()) StuffKeyboard(std::string_view(&request.answer, 1));
    ChooseInputDevice();
    FadeTextPalette();
    if (soundDriver.soundPort != 0) {
        // With sound switched off the module still starts, at volume 0.
        soundDriver.masterVolume = settings.soundOn ? request.volume : 0;
        if (StartModule("keb.snd", soundDriver.soundPort, 4700) == 1) {
            // The screen says what the magazine always said; standard error says why, and
            // the run takes its data files with it, as any other end that is not an error
            // screen does.
            const std::string why = pc::FileFailureReason();
            pc::WriteText("keb.snd not found!");
            pc::EndLine();
            pc::WriteErrorLine("cannot open keb.snd: " + why);
            pc::ClearExitHandler();
            for (const char* name : kDataFiles) pc::TryDeleteFile(name);
            pc::ExitProgram(1);
        }
    }
    TellSettings();
    SetVideoMode(0x13);
    if (!request.given) ShowStartupScreen();
    BlackOutAllColours();
    CopyMenuBackdrop();
    SetUpUiPalette();
    textState.styledTextMode = 3;
    MenuLoop(request.openEntry, request.firstLine);

    DrawBackdrop(0, 1);
    FadeOutMenuColours(MusicFadeHook);
    SetVideoMode(0x03);
    pc::SetTextColour(15);
    told.clear();
    WriteLine(issueWords.credit, told);
    WriteLine("", told);
    WriteLine(issueWords.title, told);
    WriteLine(issueWords.date, told);
    DescribeLines(told);
    if (soundDriver.soundPort != 0) StopModule();
    DeleteDataFiles();
    StuffKeyboard(ExitKeystrokes);
    pc::ClearExitHandler();
    pc::ExitProgram(0);
}

// Cleans up without a closing screen and returns to its caller; unlike the other ends it does not
// exit the program itself.
void AbandonRun() {
    pc::ClearExitHandler();
    for (const char* name : kDataFiles) pc::TryDeleteFile(name);
    if (soundDriver.soundPort != 0) StopModule();
    pc::Silence();
}
