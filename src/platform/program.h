// What a back end runs: defined by the magazine's shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The issue the run shows: the one the program carries, unless an issue file is opened
// in its place before InitialiseProgram. False with `why` ("issue.json: groups[2].tag: 17
// characters; at most 15") when the file is damaged; the carried issue then stays.
bool OpenIssue(const uint8_t* bytes, size_t size, std::string& why);
// Whether `bytes` is an issue file that would open, with `why` when it is not; the issue
// that is open stays.
bool IssueFileSound(const uint8_t* bytes, size_t size, std::string& why);
// The open issue's title line as UTF-8 ("Corvanta  Issue# 2 '93"): the window's and the
// page's title.
std::string IssueTitleText();

void InitialiseProgram();  // every subsystem's initialisation, in order
void Main();               // the program; ends the run through ExitProgram
void AbandonRun();         // the host asked to stop: silence, remove the data files
// The files the program unpacks into its current folder at its start and deletes at its
// end ("keb.snd", ...), for the back end's claim on the folder (ClaimRunFolder).
std::span<const char* const> ProgramDataFiles();

// The command line the magazine reads (pc::CommandLine): words separated by blanks, each
// optional: "/M" or "/N", the answer to the start-up prompt (mouse, none) when a page is
// opened, and a page link that opens the issue at that page instead of the start-up
// screen: "review=NAME" (the saved review's name without ".rev"), "article=N" (1..5),
// "rankings", "rankings-cumulative" (either "=score", the default, or "=size"),
// "menu=main|groups|notes|adverts|scoring".
//
// Whether `link` is a page link of those forms; `why` says what is wrong when it is not.
// Whether the issue holds that review is known only once it runs. Needs no machine.
bool PageLinkWellFormed(std::string_view link, std::string& why);

// corvanta-headless --export: the issue written out as files (src/export), run as a
// program of its own in place of InitialiseProgram and Main.
void InitialiseExport();
void ExportIssue();
