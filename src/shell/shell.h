// The spine's operations that other parts and the tests use.
#pragma once

#include <string_view>

extern const char ExitKeystrokes[];  // "··K·E·B··"
// The closing lines: the credit, the title and its date.

// Every subsystem's state as at program start, through each one's reset (the sound
// driver's frees a loaded module), with the shell's song loop in the event pump.
void ResetMagazine();

void ShowFatalError();
// The event pump's hook: once the song has played its last order it starts again.
void LoopSong();
// The shutdown fade's hook: the music fades with the picture.
void MusicFadeHook();
void DeleteDataFiles();
// Makes the BIOS believe these keys (at most 15) were typed.
void StuffKeyboard(std::string_view text);
