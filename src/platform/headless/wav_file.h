// A 16-bit mono PCM WAV file written as its samples come: the header first with
// the sizes left open, the samples in blocks, and the sizes filled in at the end, so
// that a capture of any length needs only one block of memory.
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

// Creates (or truncates) the file and writes the header. False when it cannot be created.
bool WavOpen(WavFile& wav, const std::string& path, uint32_t rate);
void WavAppend(WavFile& wav, int16_t sample);
// Writes what is pending, fills in the sizes and closes. False when any write failed
// (or the file was never open).
bool WavFinish(WavFile& wav);
