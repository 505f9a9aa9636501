// The implode decoder: ZIP compression method 6 behind the magazine's flags word.
//
// The trees are built exactly as node tables (two links a node, the root at 2n - 1,
// inner nodes numbered downward from 2n - 2), and every code is decoded by walking
// them. To make the walk fast, each tree also gets a first-level table filled from
// the node tables: it maps the next `lookupBits` bits of the stream either to a leaf
// reached within those bits (with the number of bits it took), or to the inner node
// reached after all of them, from which the walk goes on one bit at a time. Both ways
// consume the same bits and reach the same symbol, so the end rule, which only counts
// bits, sees the same stream position either way.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "resources/implode.h"
#include "resources/implode_stream.h"

namespace {

constexpr uint16_t kUnassigned = 0xFFFF;
constexpr unsigned kMaxLookupBits = 10;

// Lookup entries: symbol or node in bits 0..15, bits consumed in 16..23, kind in 24..25.
constexpr uint32_t kLeaf = 0u << 24;
constexpr uint32_t kInner = 1u << 24;
constexpr uint32_t kBad = 2u << 24;

struct ShannonFanoTree {
    unsigned symbols = 0;  // n: 256 or 64
    unsigned lookupBits = 0;
    std::array<std::array<uint16_t, 2>, 2 * kImplodeLiteralSymbols> links{};  // by node number
    std::array<uint32_t, 1u << kMaxLookupBits> lookup{};
};

// Bits come from the least significant end of each byte first. The reader keeps up
// to 64 bits ahead; `next` counts the bytes taken into the buffer, so the bits used so
// far are 8 * next - count, and the bytes the original reader has fetched (the
// current byte included) are that / 8 + 1. Past the stream's last byte it takes zeros.
struct BitReader {
    const uint8_t* source = nullptr;
    uint64_t size = 0;
    uint64_t next = 0;
    uint64_t buffer = 0;
    unsigned count = 0;
};

inline void Refill(BitReader& r) {
    if (r.next + 8 <= r.size) {
        uint64_t word;
        std::memcpy(&word, r.source + r.next, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        r.buffer |= word << r.count;
        r.next += (63 - r.count) >> 3;
        r.count |= 56;
        return;
    }
    while (r.count <= 56) {
        uint64_t byte = r.next < r.size ? r.source[r.next] : 0;
        r.buffer |= byte << r.count;
        r.count += 8;
        ++r.next;
    }
}

inline uint64_t BitsUsed(const BitReader& r) { return 8 * r.next - r.count; }

inline unsigned ReadBits(BitReader& r, unsigned n) {
    if (r.count < n) Refill(r);
    unsigned value = static_cast<unsigned>(r.buffer & ((1u << n) - 1));
    r.buffer >>= n;
    r.count -= n;
    return value;
}

void FillLookup(ShannonFanoTree& tree, unsigned node, unsigned depth, unsigned prefix) {
    const unsigned size = 1u << tree.lookupBits;
    for (unsigned bit = 0; bit < 2; ++bit) {
        const uint16_t link = tree.links[node][bit];
        const unsigned index = prefix | bit << depth;
        const unsigned used = depth + 1;
        uint32_t entry;
        if (link == kUnassigned) {
            entry = kBad;
        } else if (link < tree.symbols) {
            entry = kLeaf | used << 16 | link;
        } else if (used < tree.lookupBits) {
            FillLookup(tree, link, used, index);
            continue;
        } else {
            entry = kInner | used << 16 | link;
        }
        for (unsigned i = index; i < size; i += 1u << used) tree.lookup[i] = entry;
    }
}

// Reads one tree description and builds its node tables and lookup table.
bool ReadTree(BitReader& reader, ShannonFanoTree& tree) {
    const unsigned n = tree.symbols;
    std::array<uint8_t, 257> description{};
    const unsigned bytes = ReadBits(reader, 8) + 1;
    description[0] = static_cast<uint8_t>(bytes - 1);
    for (unsigned i = 1; i <= bytes; ++i) description[i] = static_cast<uint8_t>(ReadBits(reader, 8));
    std::array<uint8_t, kImplodeLiteralSymbols> lengths{};
    if (ImplodeTreeLengths(description.data(), bytes + 1, n, lengths.data()) == 0) return false;
    std::array<uint16_t, kImplodeLiteralSymbols> codes{};
    ImplodeTreeCodes(lengths.data(), n, codes.data());

    for (auto& node : tree.links) node = {kUnassigned, kUnassigned};
    const unsigned root = 2 * n - 1;
    unsigned nextFree = 2 * n - 2;
    for (unsigned symbol = 0; symbol < n; ++symbol) {
        const unsigned length = lengths[symbol];
        const unsigned code = codes[symbol];
        unsigned node = root;
        for (unsigned k = length - 1; k >= 1; --k) {
            uint16_t& link = tree.links[node][(code >> k) & 1];
            if (link == kUnassigned) {
                if (nextFree < n) return false;  // more inner nodes than the table holds
                link = static_cast<uint16_t>(nextFree--);
            } else if (link < n) {
                return false;  // a shorter code is a prefix of this one
            }
            node = link;
        }
        uint16_t& leaf = tree.links[node][code & 1];
        if (leaf != kUnassigned) return false;  // two codes for one place
        leaf = static_cast<uint16_t>(symbol);
    }
    if (tree.lookupBits == 0) {
        tree.lookup[0] = kInner | root;
    } else {
        FillLookup(tree, root, 0, 0);
    }
    return true;
}

// The reader must hold at least 16 bits. Returns the symbol, or -1 at an unassigned link.
inline int DecodeSymbol(BitReader& r, const ShannonFanoTree& tree) {
    const uint32_t entry = tree.lookup[r.buffer & ((1u << tree.lookupBits) - 1)];
    const unsigned used = (entry >> 16) & 0xFF;
    r.buffer >>= used;
    r.count -= used;
    if (entry < kInner) return static_cast<int>(entry & 0xFFFF);
    if (entry >= kBad) return -1;
    unsigned node = entry & 0xFFFF;
    while (true) {
        const unsigned bit = static_cast<unsigned>(r.buffer & 1);
        r.buffer >>= 1;
        --r.count;
        node = tree.links[node][bit];
        if (node == kUnassigned) return -1;
        if (node < tree.symbols) return static_cast<int>(node);
    }
}

// Copies `length` bytes from `distance` bytes back to destination[out], the
// `produced`-th byte of the whole output; what lies before the first output byte reads
// as zero, as the zero-filled window holds there.
inline void CopyMatch(uint8_t* destination, uint32_t out, uint64_t produced, uint32_t distance, uint32_t length) {
    uint8_t* to = destination + out;
    if (distance > produced) {
        const uint32_t zeros = static_cast<uint32_t>(std::min<uint64_t>(length, distance - produced));
        std::memset(to, 0, zeros);
        to += zeros;
        length -= zeros;
    }
    if (length == 0) return;
    const uint8_t* from = to - distance;
    if (distance >= length) {
        std::memcpy(to, from, length);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else if (distance >= 8) {
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(to + i, from + i, 8);
        for (; i < length; ++i) to[i] = from[i];
    } else {
        for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

// CopyMatch for a match at least 16 bytes back, in 16-byte pieces: each piece reads
// only bytes already in place. Writes up to 15 bytes past the match, which the room
// after it must hold; the output after the match overwrites them.
constexpr uint32_t kPieceBytes = 16;
inline void CopyFarMatch(uint8_t* to, uint32_t distance, uint32_t length) {
    const uint8_t* from = to - distance;
    for (uint32_t i = 0; i < length; i += kPieceBytes) std::memcpy(to + i, from + i, kPieceBytes);
}

}  // namespace

size_t ImplodeTreeLengths(const uint8_t* description, size_t size, unsigned symbols, uint8_t* lengths) {
    if (size < 2) return 0;
    const size_t bytes = static_cast<size_t>(description[0]) + 1;
    if (bytes + 1 > size) return 0;
    unsigned covered = 0;
    for (size_t i = 1; i <= bytes; ++i) {
        const unsigned length = (description[i] & 15) + 1;
        const unsigned count = (description[i] >> 4) + 1;
        if (covered + count > symbols) return 0;
        for (unsigned k = 0; k < count; ++k) lengths[covered++] = static_cast<uint8_t>(length);
    }
    return covered == symbols ? bytes + 1 : 0;
}

void ImplodeTreeCodes(const uint8_t* lengths, unsigned symbols, uint16_t* codes) {
    // Entries in order of length, then symbol; codes are given from the last entry.
    std::array<uint16_t, kImplodeLiteralSymbols> order{};
    unsigned entries = 0;
    for (unsigned length = 1; length <= kImplodeMaxCodeBits; ++length) {
        for (unsigned s = 0; s < symbols; ++s) {
            if (lengths[s] == length) order[entries++] = static_cast<uint16_t>(s);
        }
    }
    uint16_t code = 0, increment = 0;
    unsigned lastLength = 0;
    for (unsigned i = entries; i-- > 0;) {
        const unsigned s = order[i];
        code = static_cast<uint16_t>(code + increment);
        if (lengths[s] != lastLength) {
            lastLength = lengths[s];
            increment = static_cast<uint16_t>(1u << (16 - lastLength));
        }
        codes[s] = static_cast<uint16_t>(code >> (16 - lastLength));
    }
}

namespace {

// Where the decoder writes: a fixed buffer, or a buffer that is handed to a sink
// whenever it fills, keeping the window's last bytes (kebpack, which does not know the
// unpacked size and need not hold it all). `base` counts the bytes handed on.
constexpr uint32_t kWindowBytes = 8192;  // the farthest a match reaches back

struct Output {
    uint8_t* data = nullptr;
    uint32_t size = 0;      // bytes of `data` the output may fill
    uint32_t spare = 0;     // bytes after `size` that may be scribbled on: only a sink's own buffer has them
    uint32_t capacity = 0;  // a sink's whole buffer
    ImplodeSink sink = nullptr;
    void* context = nullptr;
    uint64_t base = 0;
    uint64_t limit = 0;
    bool sinkFailed = false;
};

// The part of a sink's buffer the output may fill before the next hand-over: all of
// it, or less where the limit comes first.
inline uint32_t SinkRoom(const Output& o) {
    return static_cast<uint32_t>(std::min<uint64_t>(o.capacity, o.limit - std::min(o.limit, o.base)));
}

// Makes room for `need` more bytes after `out` where it can, and says whether there is.
inline bool Room(Output& o, uint32_t& out, uint32_t need) {
    if (need <= o.size - out) return true;
    if (!o.sink) return false;
    const uint32_t keep = std::min(out, kWindowBytes);
    if (out > keep) {
        if (!o.sink(o.context, o.data, out - keep)) {
            o.sinkFailed = true;
            return false;
        }
        std::memmove(o.data, o.data + (out - keep), keep);
        o.base += out - keep;
        out = keep;
    }
    o.size = std::max(out, SinkRoom(o));
    return need <= o.size - out;
}

ImplodeStatus Decode(const uint8_t* source, Output& output, uint32_t packedSize, uint32_t* written,
                     unsigned lookupBits) {
    uint32_t out = 0;
    auto finish = [&](ImplodeStatus status) {
        if (written) *written = out;
        if (output.sink) output.base += out;
        return status;
    };
    const uint16_t flags = static_cast<uint16_t>(source[-2] | source[-1] << 8);
    const bool bigWindow = (flags & 0x0002) != 0;
    const bool threeTrees = (flags & 0x0004) != 0;
    const unsigned lowBits = bigWindow ? 7 : 6;
    const uint32_t minMatch = threeTrees ? 3 : 2;
    lookupBits = std::min(lookupBits, kMaxLookupBits);

    BitReader reader;
    reader.source = source;
    reader.size = packedSize;

    ShannonFanoTree literalTree, lengthTree, distanceTree;
    literalTree.symbols = kImplodeLiteralSymbols;
    lengthTree.symbols = kImplodeLengthSymbols;
    distanceTree.symbols = kImplodeDistanceSymbols;
    literalTree.lookupBits = lengthTree.lookupBits = distanceTree.lookupBits = lookupBits;
    if (threeTrees && !ReadTree(reader, literalTree)) return finish(ImplodeStatus::BadTree);
    if (!ReadTree(reader, lengthTree)) return finish(ImplodeStatus::BadTree);
    if (!ReadTree(reader, distanceTree)) return finish(ImplodeStatus::BadTree);

    // Decoding stops after the symbol during which the last stream byte was fetched:
    // when the bits used reach the start of that byte.
    const uint64_t stopBits = packedSize > 0 ? 8 * (static_cast<uint64_t>(packedSize) - 1) : 0;
    const uint32_t lowMask = (1u << lowBits) - 1;
    while (true) {
        if (reader.count < 48) Refill(reader);
        const unsigned flag = static_cast<unsigned>(reader.buffer & 1);
        reader.buffer >>= 1;
        --reader.count;
        if (flag) {
            int literal;
            if (threeTrees) {
                literal = DecodeSymbol(reader, literalTree);
                if (literal < 0) return finish(ImplodeStatus::BadCode);
            } else {
                literal = static_cast<int>(reader.buffer & 0xFF);
                reader.buffer >>= 8;
                reader.count -= 8;
            }
            if (!Room(output, out, 1)) return finish(ImplodeStatus::OutputOverrun);
            output.data[out++] = static_cast<uint8_t>(literal);
        } else {
            const uint32_t low = static_cast<uint32_t>(reader.buffer) & lowMask;
            reader.buffer >>= lowBits;
            reader.count -= lowBits;
            const int high = DecodeSymbol(reader, distanceTree);
            if (high < 0) return finish(ImplodeStatus::BadCode);
            const int lengthSymbol = DecodeSymbol(reader, lengthTree);
            if (lengthSymbol < 0) return finish(ImplodeStatus::BadCode);
            uint32_t length = static_cast<uint32_t>(lengthSymbol);
            if (length == 63) {
                length += static_cast<uint32_t>(reader.buffer & 0xFF);
                reader.buffer >>= 8;
                reader.count -= 8;
            }
            length += minMatch;
            const uint32_t distance = (static_cast<uint32_t>(high) << lowBits | low) + 1;
            if (!Room(output, out, length)) {
                CopyMatch(output.data, out, output.base + out, distance, output.size - out);
                out = output.size;
                return finish(ImplodeStatus::OutputOverrun);
            }
            if (output.spare != 0 && distance >= kPieceBytes && distance <= output.base + out &&
                length + kPieceBytes - 1 <= output.size + output.spare - out) {
                CopyFarMatch(output.data + out, distance, length);
            } else {
                CopyMatch(output.data, out, output.base + out, distance, length);
            }
            out += length;
        }
        if (BitsUsed(reader) >= stopBits) break;
    }
    if (output.sink && !output.sink(output.context, output.data, out)) {
        output.sinkFailed = true;
        return finish(ImplodeStatus::OutputOverrun);
    }
    return finish(ImplodeStatus::Ok);
}

}  // namespace

ImplodeStatus ImplodeDecodeStream(const uint8_t* source, uint8_t* destination, uint32_t packedSize,
                                  uint32_t destinationSize, uint32_t* written, unsigned lookupBits) {
    Output output;
    output.data = destination;
    output.size = destinationSize;
    return Decode(source, output, packedSize, written, lookupBits);
}

ImplodeStatus ImplodeDecodeToSink(const uint8_t* source, uint32_t packedSize, ImplodeSink sink, void* context,
                                  uint64_t limit, uint64_t* written) {
    constexpr uint32_t kSinkBuffer = 256 * 1024;
    std::vector<uint8_t> buffer(kSinkBuffer + kPieceBytes);
    Output output;
    output.data = buffer.data();
    output.capacity = kSinkBuffer;
    output.spare = kPieceBytes;
    output.sink = sink;
    output.context = context;
    output.limit = limit;
    output.size = SinkRoom(output);
    const ImplodeStatus status = Decode(source, output, packedSize, nullptr, 10);
    if (written) *written = output.base;
    return status;
}

ImplodeStatus ImplodeDecode(const uint8_t* source, uint8_t* destination, uint16_t packedSize, uint32_t destinationSize,
                            uint32_t* written) {
    return ImplodeDecodeStream(source, destination, packedSize, destinationSize, written);
}
