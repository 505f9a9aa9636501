// Opening the issue where its command line says (pc::CommandLine; the forms are in
// platform/program.h): at a page or a menu, as if the reader had come there from the
// main menu, and the links of the menus for the screen's description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct OpenRequest {
    bool given = false;     // a page link came: the start-up screen is passed
    char answer = 0;        // the start-up prompt's answer: 'M', 'N' or none (0)
    uint8_t openEntry = 0;  // the entry of the current menu the menu loop chooses first
    int firstLine = 1;      // the line of the page that entry opens its first screen at
    uint16_t volume = 255;  // the music's volume while the sound is on (a setting's word)
};

// Reads the command line. Settings' words ("sound=on|off", "volume=0..255",
// "balls=on|off", "sort=group|type", as TellSettings tells them) set the options first;
// one that cannot be read is left as it was and said so on standard error. With a page
// link the menus are set as the reader would have
// left them on the way from the main menu (the current menu, the back stack), so that
// Escape leads back through them; a link to nothing of the issue leaves the main menu
// and says so on standard error. Needs the release lists built.
OpenRequest ReadCommandLine();

// Sets the menus for one page link: false, with `why`, when it names nothing here.
bool PlaceMenusAt(std::string_view link, OpenRequest& request, std::string& why);

// The link that opens `menu` ("menu=groups"), empty for a menu no link names.
std::string MenuLink(uint8_t menu);
