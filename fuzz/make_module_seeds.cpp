// Writes the module fuzzer's seeds into a directory: small valid modules that use every
// effect the player knows, loops of each kind, both tags, and a file cut short.
// Usage: make_module_seeds DIR
#include <string>

#include "sound_module_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const std::string dir = argv[1];
    bool ok = true;

    ModuleFixture notes(2);
    notes.Order(1, 1);
    notes.SongLength(2);
    notes.Sample(1, 64, 64, 0, 32);
    notes.Sample(2, 200, 40, 10, 50, 90);
    notes.Sample(17, 30, 20);
    for (int row = 0; row < 64; row += 4) {
        notes.Note(0, row, 1, static_cast<uint16_t>(113 + row * 11), 1);
        notes.Note(0, row, 2, 428, 2, 0xA, 0x21);
        notes.Note(0, row + 1, 3, 0, 17, 0x1, 3);
        notes.Note(0, row + 2, 4, 856, 0, 0x2, 2);
    }
    notes.Note(1, 0, 1, 214, 2, 0xC, 50);
    notes.Note(1, 1, 2, 0, 0, 0xF, 3);
    notes.Note(1, 8, 3, 0, 0, 0xD, 0);
    ok &= notes.Write(dir + "/notes.mod");

    ModuleFixture jumps(3, "FLT4");
    jumps.Order(0, 2);
    jumps.Order(1, 0);
    jumps.Order(2, 1);
    jumps.SongLength(3);
    jumps.Sample(1, 16, 64, 0, 16);
    jumps.Note(2, 0, 1, 300, 1, 0xB, 2);
    jumps.Note(1, 3, 2, 300, 1, 0xB, 0);
    jumps.Note(0, 5, 4, 0, 1, 0xD, 0);
    ok &= jumps.Write(dir + "/jumps.mod");
    ok &= jumps.Write(dir + "/jumps-cut.mod", 1084 + 1500);

    ModuleFixture empty;
    ok &= empty.Write(dir + "/empty.mod");
    return ok ? 0 : 1;
}
