// The menu loop: the one main loop of the program.
#pragma once

void InitMenus();  // fills the fixed menus at initialisation
void MenuLoop();  // returns when the reader quits the main menu
