// A 16-bit mono PCM WAV file written as its samples come: the header first with
// the sizes left open (their largest value, as a stream's), the samples in blocks, and
// the sizes filled in at the end where the file can seek (not on a pipe), so that a
// capture of any length needs only one block of memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

struct WavFile {
    std::FILE* file = nullptr;
    uint32_t rate = 22050;
    uint64_t samples = 0;  // written so far
    bool failed = false;   // a write went wrong; Finish reports it
    std::array<int16_t, 4096> block{};
    size_t pending = 0;  // samples of `block` not yet written
};

// Writes the header to `file`, a new file the caller opened and will close. False when
// that write failed.
bool WavBegin(WavFile& wav, std::FILE* file, uint32_t rate);
void WavAppend(WavFile& wav, int16_t sample);
// Writes what is pending and fills in the sizes; the file stays open for the caller.
// False when any write failed (or the file was never begun).
bool WavEnd(WavFile& wav);
