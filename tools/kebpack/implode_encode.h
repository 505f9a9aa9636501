// The implode encoder: a resource block (flags word, then stream) from plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packs `size` bytes at `data` with the format that `flags` selects: bit 1 (0002h) the
// 8 KB window, bit 2 (0004h) three trees. Other bits are kept in the word and change
// nothing. Returns the flags word (little-endian) followed by the stream. The stream
// uses complete trees (zero-frequency symbols included), holds not one byte more than
// a decoder consumes, and ImplodeDecode with its end rule on the stream's length gives
// back exactly the input. Empty input has no such stream, as the decoder always
// decodes one symbol: for it the result is the trees alone, which ZIP readers accept
// for an empty entry.
//
// With three trees a short final literal can start inside the last stream byte, where
// the decoder would not take it; the encoder then changes the end of the parse or the
// final literal's code. `ending`, when given, tells which way the stream was ended.
enum class ImplodeEnding : uint8_t {
    Clean,      // the shortest encoding ended cleanly as it was
    Reparsed,   // the end of the input was parsed anew
    Exchanged,  // the final literal's symbol traded its code length with another symbol
};
std::vector<uint8_t> ImplodeEncode(const uint8_t* data, size_t size, uint16_t flags, ImplodeEnding* ending = nullptr);
