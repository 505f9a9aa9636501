// What a back end runs: defined by the magazine's shell.
#pragma once

void InitialiseProgram();  // every subsystem's initialisation, in order
void Main();               // the program; ends the run through ExitProgram
void AbandonRun();         // the host asked to stop: silence, remove the data files

// corvanta-headless --export: the issue written out as files (src/export), run as a
// program of its own in place of InitialiseProgram and Main.
void InitialiseExport();
void ExportIssue();
