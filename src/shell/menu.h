// The menu loop: the one main loop of the program.
#pragma once

void MenuLoop();  // returns when the reader quits the main menu
