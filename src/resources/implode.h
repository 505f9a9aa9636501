// The implode decoder (ZIP compression method 6) with the magazine's flags word.
#pragma once

#include <cstdint>

enum class ImplodeStatus : uint8_t {
    Ok,
    BadTree,        // a tree description that does not cover its symbols
    BadCode,        // an unassigned link reached while decoding
    OutputOverrun,  // the stream would write past the destination's size
};

// Decodes the stream at `source` (the flags word is the 16-bit value in the two bytes
// before it) of `packedSize` stream bytes into `destination`, writing at most
// `destinationSize` bytes. Never reads outside the stream (a zero stands in for the
// byte after the last one). `written` receives the number of bytes written.
ImplodeStatus ImplodeDecode(const uint8_t* source, uint8_t* destination, uint16_t packedSize, uint32_t destinationSize,
                            uint32_t* written = nullptr);
