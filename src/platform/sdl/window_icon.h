// The desktop window's icon: the title's "C" from the start-up picture, drawn at build
// time by packaging/make_icons.cpp (the same art as the installed icons) into a source
// the program links.
#pragma once

struct WindowIcon {
    int width, height;
    const unsigned char* rgba;  // width x height pixels of red, green, blue, alpha; rows packed
};

extern const WindowIcon kWindowIcon;
