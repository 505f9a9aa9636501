// The implode decoder's wider entry point and its tree construction, shared with the
// encoder in kebpack. The magazine itself calls ImplodeDecode (implode.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/implode.h"

// Symbols in the literal tree and in the length and distance trees.
constexpr unsigned kImplodeLiteralSymbols = 256;
constexpr unsigned kImplodeLengthSymbols = 64;
constexpr unsigned kImplodeDistanceSymbols = 64;
constexpr unsigned kImplodeMaxCodeBits = 16;

// ImplodeDecode for a stream of any length (ZIP entries, kebpack explode). Same
// algorithm, same end rule; `packedSize` counts stream bytes, the flags word not
// counted. `lookupBits` (0..10) is the width of the first-level decoding table;
// 0 walks every code through the node tables one bit at a time. Every width gives
// the same result; the choice only changes speed.
ImplodeStatus ImplodeDecodeStream(const uint8_t* source, uint8_t* destination, uint32_t packedSize,
                                  uint32_t destinationSize, uint32_t* written = nullptr, unsigned lookupBits = 10);

// The same decoding for a stream whose unpacked size is not known: the output goes to
// `sink` in pieces as it unpacks (only a window of it is held), at most `limit` bytes.
// A sink returns false to stop (a write error). Past `limit`, or when the sink
// stopped, the status is OutputOverrun; `written` receives the bytes unpacked.
using ImplodeSink = bool (*)(void* context, const uint8_t* bytes, size_t count);
ImplodeStatus ImplodeDecodeToSink(const uint8_t* source, uint32_t packedSize, ImplodeSink sink, void* context,
                                  uint64_t limit, uint64_t* written = nullptr);

// Expands one tree description (its count byte c and the c + 1 bytes after it, as they
// stand in the stream) into `lengths` (1..16 per symbol). Returns the number of
// description bytes used, or 0 when the description does not cover exactly
// `symbols` symbols or runs past `size`.
size_t ImplodeTreeLengths(const uint8_t* description, size_t size, unsigned symbols, uint8_t* lengths);

// The code of each symbol from the code lengths: the value whose `lengths[s]` bits,
// most significant first, stand on the wire for symbol s. Codes are given out from the
// longest length and the highest symbol upward, as the decoder builds its trees.
void ImplodeTreeCodes(const uint8_t* lengths, unsigned symbols, uint16_t* codes);
