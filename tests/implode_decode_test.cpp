// The implode decoder on streams written bit by bit here, from the format's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/implode.h"
#include "resources/implode_stream.h"

namespace {

// Writes bits least significant first into bytes, as the decoder reads them.
struct StreamBits {
    // The stream so far. Its last byte may be partly filled, with the unused high bits zero.
    std::vector<uint8_t> bytes;
    unsigned used = 0;  // bits of the last byte in use

    // Used for fields the decoder takes as plain numbers: flags, literal bytes, low distance bits
    // and the extra length byte.
    void Raw(uint32_t value, unsigned n) {  // n raw bits, bit 0 first
        for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
    }
    // The opposite order to Raw, since a tree is walked from a code's top bit: Code(0b110000, 6)
    // writes two ones and then four zeros.
    void Code(uint32_t code, unsigned n) {  // a tree code, most significant bit first
        for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
    }
    void Bit(unsigned b) {
        // A new byte is added only when a bit needs it, so the stream's size is its bit count
        // rounded up to whole bytes. The cases about the last byte depend on that.
        if (used == 0 || used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        // The shift binds tighter than the OR, so b goes in just above the bits already used: 1,
        // 0, 1 written into a fresh byte give 0x05.
        bytes.back() = static_cast<uint8_t>(bytes.back() | b << used);
        ++used;
    }
    void Bytes(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        // Marks the last byte as full, so the next bit opens a new byte and leaves the appended
        // ones unchanged.
        used = 8;
    }
};

// Tree descriptions. With all lengths equal, the codes count up from the highest
// symbol: symbol s of n gets n - 1 - s.
const std::vector<uint8_t> kFlat64 = {0x03, 0xF5, 0xF5, 0xF5, 0xF5};  // 64 x 6 bits
const std::vector<uint8_t> kFlat256 = {0x0F, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7,
                                       0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7};  // 256 x 8 bits
// Literal tree with a 1-bit code: symbol 0 has length 1 (code 1), symbol 1 length 8
// (code 0111 1111), symbols 2..255 length 9 (code 255 - s).
const std::vector<uint8_t> kShortLiteral256 = {0x11, 0x00, 0x07, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8,
                                               0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xD8};

// Writes one literal: a flag bit of 1, then the byte. With a literal tree the byte goes as its
// flat code, so 'A' (65) is sent as 190 from the top bit down; without one it goes as 8 raw bits.
// Both forms take 9 bits.
void FlatLiteral(StreamBits& s, bool threeTrees, uint8_t c) {
    s.Raw(1, 1);
    if (threeTrees) {
        s.Code(255 - c, 8);
    } else {
        s.Raw(c, 8);
    }
}

// A match with the flat length and distance trees.
void FlatMatch(StreamBits& s, unsigned lowBits, uint32_t distanceField, unsigned lengthSymbol, int extra = -1) {
    // A flag bit of 0 starts a match. The distance field is the distance minus one: its low bits
    // go raw, and the six above them as a flat code. Field 129 with 7 low bits splits into low
    // part 1 and high part 1, sent as code 62, and means distance 130.
    s.Raw(0, 1);
    s.Raw(distanceField & ((1u << lowBits) - 1), lowBits);
    s.Code(63 - (distanceField >> lowBits), 6);
    s.Code(63 - lengthSymbol, 6);
    // Only symbol 63 is followed by an extra byte, which is added to the length. The cases using
    // that symbol pass extra themselves; the default of -1 would be written as 255.
    if (lengthSymbol == 63) s.Raw(static_cast<uint32_t>(extra), 8);
}

// The descriptions that start a stream: the literal tree if there is one, then the length tree,
// then the distance tree. The last two are the same here, so streams built on them cannot show a
// decoder that swaps the two.
std::vector<uint8_t> Trees(bool threeTrees) {
    StreamBits s;
    if (threeTrees) s.Bytes(kFlat256);
    s.Bytes(kFlat64);
    s.Bytes(kFlat64);
    return s.bytes;
}

std::vector<uint8_t> Text(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

// One stream and what decoding it must give. The stream is a function, so each run builds its own
// copy, and output is compared for failing cases too: bytes written before an error count.
struct DecodeCase {
    std::string name;
    uint16_t flags;
    std::function<std::vector<uint8_t>()> stream;
    uint32_t destinationSize;
    ImplodeStatus status;
    std::vector<uint8_t> output;       // the bytes written
    uint32_t packedSize = 0xFFFFFFFF;  // default: the whole stream
    std::vector<uint8_t> beyond = {};  // bytes after the stream in memory, never to be read as stream
};

// The first four cases go through the combinations of the two flags. Flag 2 raises the low
// distance bits from 6 to 7, which doubles the window; flag 4 adds the literal tree and raises the
// shortest match from 2 to 3 bytes.
std::vector<DecodeCase> Cases() {
    std::vector<DecodeCase> cases;
    cases.push_back({"flags 0000h: the length tree comes first, literals take 9 bits, matches start at 2", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'A');
                         FlatMatch(s, 6, 0, 0);  // shortest match: 2 bytes
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, Text("AAA")});
    cases.push_back({"flags 0006h: three trees, 7 low distance bits, matches start at 3", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(true));
                         for (char c : std::string("BCD")) FlatLiteral(s, true, static_cast<uint8_t>(c));
                         FlatMatch(s, 7, 2, 0);  // distance 3, shortest match: 3 bytes
                         FlatLiteral(s, true, 'E');
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, Text("BCDBCDE")});
    cases.push_back({"flags 0002h: two trees with 7 low distance bits", 0x0002,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'x');
                         FlatLiteral(s, false, 'y');
                         // Length symbol 1 with two trees means 1 + 2 = 3 bytes. Only two bytes
                         // are out by now, so the whole match lies before the start and gives
                         // three zeros.
                         FlatMatch(s, 7, 1 << 7 | 1, 1);  // field 129: distance 130, into the zeros
                         FlatLiteral(s, false, 'z');
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{'x', 'y', 0, 0, 0, 'z'}});
    cases.push_back({"flags 0004h: three trees with 6 low distance bits", 0x0004,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(true));
                         for (char c : std::string("pqr")) FlatLiteral(s, true, static_cast<uint8_t>(c));
                         // The match is longer than its distance, so it reads bytes it has just
                         // written: q, r, then the new q and r again.
                         FlatMatch(s, 6, 1, 1);  // distance 2, 4 bytes
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, Text("pqrqrqr")});
    cases.push_back({"a match reaching before the first output byte copies zeros for that part", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'A');
                         FlatLiteral(s, false, 'B');
                         // With two bytes written, distance 4 starts two places before the output:
                         // two zeros, then the A and B already there.
                         FlatMatch(s, 6, 3, 2);  // distance 4, 4 bytes
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{'A', 'B', 0, 0, 'A', 'B'}});
    cases.push_back({"the largest distance of the 8 KB window at the start gives zeros", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(true));
                         FlatLiteral(s, true, 'Q');
                         // Field 8191 sets all 13 distance bits: 7 low bits of 127 and a high part
                         // of 63, since 63 * 128 + 127 = 8191.
                         FlatMatch(s, 7, 8191, 0);  // distance 8192
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{'Q', 0, 0, 0}});
    cases.push_back({"distance field 0 repeats the previous byte", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'x');
                         // Symbol 4 means 4 + 2 = 6 bytes at distance 1. The copy has to go byte
                         // by byte, because five of the six bytes it reads do not exist when it
                         // starts.
                         FlatMatch(s, 6, 0, 4);  // 6 bytes
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, Text("xxxxxxx")});
    cases.push_back({"length symbol 63 with extra 0 gives 63 + the shortest match", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'z');
                         // The length is 63 + 0 + 2 = 65 bytes, which with the literal makes the
                         // 66 expected.
                         FlatMatch(s, 6, 0, 63, 0);
                         return s.bytes;
                     },
                     400, ImplodeStatus::Ok, Text(std::string(1 + 65, 'z'))});
    cases.push_back({"length symbol 63 with extra 255 gives 318 + the shortest match", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'z');
                         FlatMatch(s, 6, 0, 63, 255);
                         return s.bytes;
                     },
                     400, ImplodeStatus::Ok, Text(std::string(1 + 320, 'z'))});
    cases.push_back({"length symbol 63 with extra 255 and three trees: 321 bytes", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(true));
                         FlatLiteral(s, true, 'z');
                         // With three trees the shortest match is 3, so this is 63 + 255 + 3 = 321
                         // bytes, the longest match the format can express.
                         FlatMatch(s, 7, 0, 63, 255);
                         return s.bytes;
                     },
                     400, ImplodeStatus::Ok, Text(std::string(1 + 321, 'z'))});
    // Eight 9-bit literals fill 9 bytes exactly: the reader fetches one byte past the
    // stream after the last symbol. The stream sits alone in its allocation, so a read
    // of that byte is an overrun the sanitizer reports.
    auto eightLiterals = [] {
        StreamBits s;
        s.Bytes(Trees(false));
        for (char c : std::string("ABCDEFGH")) FlatLiteral(s, false, static_cast<uint8_t>(c));
        return s.bytes;
    };
    cases.push_back({"a last symbol ending on the last bit: the byte after it stands in as zero", 0x0000, eightLiterals,
                     16, ImplodeStatus::Ok, Text("ABCDEFGH")});
    // A match that starts before the last byte and runs 4 bits past it: the reader
    // supplies zero bits there (a length code ending in 0000), whatever lies in memory.
    cases.push_back({"a symbol running past the last byte reads zero bits, not memory",
                     0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'A');
                         // The literal and match take 9 + 19 = 28 bits after 10 bytes of trees, 14
                         // bytes in all, and the packed size of 13 cuts off the last 4 bits. Zeros
                         // there give code 110000, symbol 15 and 17 bytes. The 0xFF that follows
                         // in memory would give 111111, symbol 0 and only 2 bytes.
                         FlatMatch(s, 6, 0, 15);  // length code 110000: 17 bytes
                         return s.bytes;
                     },
                     32,
                     ImplodeStatus::Ok,
                     Text(std::string(18, 'A')),
                     13,
                     {0xFF}});
    cases.push_back({"three trees: literals that start inside the last byte are not decoded", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(kShortLiteral256);
                         s.Bytes(kFlat64);
                         s.Bytes(kFlat64);
                         // A flag bit and a 1-bit code make 2 bits each, so the four fill one byte
                         // exactly. Only one zero byte is expected out: the others start after the
                         // stream's last byte has been fetched.
                         for (int i = 0; i < 4; ++i) s.Code(0b11, 2);  // four 2-bit literals of byte 0
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{0}});
    cases.push_back({"three trees: a literal after one that fetched the last byte is not decoded", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(kShortLiteral256);
                         s.Bytes(kFlat64);
                         s.Bytes(kFlat64);
                         // The flag bit and the 8-bit code of symbol 1 cover the first byte and
                         // one bit of the second. That fetches the last byte, so the literal after
                         // it, though complete, is not decoded.
                         s.Code(0b1'01111111, 9);  // byte 1: 9 bits, fetches the second byte
                         s.Code(0b11, 2);          // byte 0, starting inside it
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{1}});
    cases.push_back({"three trees: a literal starting before the last byte is decoded", 0x0006,
                     [] {
                         StreamBits s;
                         s.Bytes(kShortLiteral256);
                         s.Bytes(kFlat64);
                         s.Bytes(kFlat64);
                         // The same two literals as in the case before, in the other order. The
                         // second now starts at bit 2 of the first byte, before the last byte is
                         // fetched, so both come out.
                         s.Code(0b11, 2);
                         s.Code(0b1'01111111, 9);
                         return s.bytes;
                     },
                     16, ImplodeStatus::Ok, std::vector<uint8_t>{0, 1}});

    // Corrupt streams: an error of our own, nothing written out of bounds, no hang.
    cases.push_back(
        {"a description covering 63 of the 64 symbols",
         0x0000,
         [] { return std::vector<uint8_t>{0x03, 0xF5, 0xF5, 0xF5, 0xE5, 0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0xFF}; },
         16,
         ImplodeStatus::BadTree,
         {}});
    cases.push_back(
        {"a description covering 65 symbols",
         0x0000,
         [] { return std::vector<uint8_t>{0x04, 0xF5, 0xF5, 0xF5, 0xF5, 0x05, 0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0xFF}; },
         16,
         ImplodeStatus::BadTree,
         {}});
    // Five bits allow only 32 different codes, so 64 symbols cannot all have one.
    cases.push_back(
        {"lengths that need more codes than there are (64 codes of 5 bits)",
         0x0000,
         [] { return std::vector<uint8_t>{0x03, 0xF4, 0xF4, 0xF4, 0xF4, 0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0xFF}; },
         16,
         ImplodeStatus::BadTree,
         {}});
    cases.push_back({"a code that no tree assigns (64 codes of 7 bits fill half the space)", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes({0x03, 0xF6, 0xF6, 0xF6, 0xF6});  // length tree: only codes 0xxxxxx
                         s.Bytes(kFlat64);
                         FlatLiteral(s, false, 'A');
                         // The match is written by hand, since FlatMatch can only send codes of
                         // the flat length tree. Flag 0, low bits 0 and distance code 63 mean
                         // distance 1; the length code of seven ones then falls in the half that
                         // no symbol has.
                         s.Raw(0, 1);
                         s.Raw(0, 6);
                         s.Code(63, 6);
                         s.Code(0b1111111, 7);
                         // Padding keeps the bad code clear of the stream's end, so the error
                         // comes from the code and not from running out of bytes. The 'A' decoded
                         // before it stays in the output.
                         s.Raw(0, 16);
                         return s.bytes;
                     },
                     16, ImplodeStatus::BadCode, Text("A")});
    cases.push_back({"a match running past the destination's end stops there", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'A');
                         // The match asks for 320 bytes but only 9 places are left after the
                         // literal. Those are filled and counted, and then the overrun is
                         // reported.
                         FlatMatch(s, 6, 0, 63, 255);
                         return s.bytes;
                     },
                     10, ImplodeStatus::OutputOverrun, Text("AAAAAAAAAA")});
    cases.push_back({"a literal past the destination's end", 0x0000,
                     [] {
                         StreamBits s;
                         s.Bytes(Trees(false));
                         FlatLiteral(s, false, 'A');
                         FlatLiteral(s, false, 'B');
                         return s.bytes;
                     },
                     1, ImplodeStatus::OutputOverrun, Text("A")});
    // Only the first 3 bytes belong to the stream. The bytes placed after them are just those the
    // length tree's description goes on with, so a decoder that read past the packed size would
    // find that tree complete.
    cases.push_back({"a stream ending inside its trees reads zeros, not memory",
                     0x0000,
                     [] { return Trees(false); },
                     16,
                     ImplodeStatus::BadTree,
                     {},
                     3,
                     {0xF5, 0xF5, 0xF5}});
    cases.push_back(
        {"packed size 0", 0x0000, [] { return std::vector<uint8_t>{}; }, 16, ImplodeStatus::BadTree, {}, 0});
    return cases;
}

// Runs one case with the stream (and what follows it in memory) in an allocation of
// its own, flags word in front.
ImplodeStatus DecodeOne(const DecodeCase& c, unsigned lookupBits, std::vector<uint8_t>& output) {
    const std::vector<uint8_t> stream = c.stream();
    // The default value stands for the stream's full size. A smaller packedSize cuts the stream
    // short, and what follows in memory then comes from c.beyond.
    const uint32_t packed = c.packedSize == 0xFFFFFFFF ? static_cast<uint32_t>(stream.size()) : c.packedSize;
    // Exactly the flags word, the stream and the bytes beyond, with nothing to spare, so that a
    // read past them leaves the allocation and a memory checker can see it.
    const size_t total = 2 + static_cast<size_t>(packed) + c.beyond.size();
    auto memory = std::make_unique<uint8_t[]>(total);
    // The flags word goes low byte first into the two bytes before the stream. The decoder gets no
    // flags argument, only a pointer just after this word.
    memory[0] = static_cast<uint8_t>(c.flags);
    memory[1] = static_cast<uint8_t>(c.flags >> 8);
    // The smaller of the two sizes keeps the copy inside both the stream and the room made for it.
    std::copy(stream.begin(), stream.begin() + std::min<size_t>(packed, stream.size()), memory.get() + 2);
    std::copy(c.beyond.begin(), c.beyond.end(), memory.get() + 2 + packed);
    auto destination = std::make_unique<uint8_t[]>(c.destinationSize);
    // A value no case expects. If the decoder left it unset, the minimum below would take the
    // whole destination, and a case expecting fewer bytes would fail on its output.
    uint32_t written = 0xDEADBEEF;
    const ImplodeStatus status =
        ImplodeDecodeStream(memory.get() + 2, destination.get(), packed, c.destinationSize, &written, lookupBits);
    // The limit also keeps this copy inside the destination if the decoder reports too large a
    // count.
    output.assign(destination.get(), destination.get() + std::min(written, c.destinationSize));
    return status;
}

// Decodes with 10 lookup bits, wide enough for the longest code in these trees, 9 bits. Status and
// output are both compared, so an error must also stop at the right byte.
TEST(ImplodeDecode, HandBuiltStreams) {
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output;
        EXPECT_EQ(DecodeOne(c, 10, output), c.status);
        EXPECT_EQ(output, c.output);
    }
}

// The lookup tables only speed the tree walk up: every width, down to the pure walk
// through the node tables, stops at the same place with the same bytes.
TEST(ImplodeDecode, LookupWidthDoesNotChangeTheResult) {
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Width 0 uses no table at all. Widths 1, 3 and 7 are shorter than some of the codes, so a
        // lookup has to be finished by walking the tree; 9 just covers the longest code.
        for (unsigned bits : {0u, 1u, 3u, 7u, 9u}) {
            std::vector<uint8_t> output;
            EXPECT_EQ(DecodeOne(c, bits, output), c.status) << "lookup bits " << bits;
            EXPECT_EQ(output, c.output) << "lookup bits " << bits;
        }
    }
}

// Goes through ImplodeDecode, which takes a 16-bit packed size and no lookup width. The size
// passed leaves out the two flag bytes, and the pointer goes to the byte after them.
TEST(ImplodeDecode, MagazineEntryPointTakesTheFlagsWordBeforeTheStream) {
    std::vector<uint8_t> block = {0x06, 0x00};
    StreamBits s;
    s.Bytes(Trees(true));
    FlatLiteral(s, true, 'k');
    // Field 0 is distance 1, and length symbol 1 with three trees is 1 + 3 = 4 bytes: one literal
    // k and four copies make 5.
    FlatMatch(s, 7, 0, 1);
    block.insert(block.end(), s.bytes.begin(), s.bytes.end());
    std::vector<uint8_t> out(8);
    uint32_t written = 0;
    EXPECT_EQ(ImplodeDecode(block.data() + 2, out.data(), static_cast<uint16_t>(block.size() - 2), 8, &written),
              ImplodeStatus::Ok);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "kkkkk");
    // Bits other than 1 and 2 are ignored.
    block[0] = 0xFE;
    // The word is now 0xFFFE: bits 1 and 2 are still set, as in 0x0006, and so are all those above
    // them. The stream must decode to the same bytes.
    block[1] = 0xFF;
    ASSERT_EQ(ImplodeDecode(block.data() + 2, out.data(), static_cast<uint16_t>(block.size() - 2), 8, &written),
              ImplodeStatus::Ok);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "kkkkk");
}

// The example of PKWARE's application note: 02 42 01 13 describes eight symbols.
TEST(ImplodeTree, ApplicationNoteExample) {
    const uint8_t description[] = {0x02, 0x42, 0x01, 0x13};
    uint8_t lengths[8] = {};
    // The result is the number of description bytes used, here all four; the next test shows 0 as
    // the answer to a bad description.
    ASSERT_EQ(ImplodeTreeLengths(description, sizeof description, 8, lengths), 4u);
    EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 8), (std::vector<uint8_t>{3, 3, 3, 3, 3, 2, 4, 4}));
    uint16_t codes[8] = {};
    // Codes count up from zero, longest first and highest symbol first within a length. Symbols 7
    // and 6 get 0000 and 0001; the next value, 0010, shortened to three bits is 001 for symbol 4.
    // Symbols 3 to 0 follow up to 101, and the next, 110, shortened to two bits is 11 for symbol
    // 5.
    ImplodeTreeCodes(lengths, 8, codes);
    const char* expected[8] = {"101", "100", "011", "010", "001", "11", "0001", "0000"};
    for (int s = 0; s < 8; ++s) {
        std::string bits;
        // A code sits in the low bits of its word, so its length is needed to print the leading
        // zeros: 0001 and 001 are both the number 1.
        for (int b = lengths[s] - 1; b >= 0; --b) bits += ((codes[s] >> b) & 1) ? '1' : '0';
        EXPECT_EQ(bits, expected[s]) << "symbol " << s;
    }
}

// Both must be refused with 0: a description that ends before all 8 symbols have a length, and one
// that needs more bytes than the size passed in allows. The decoder reports such trees as BadTree.
TEST(ImplodeTree, DescriptionsThatDoNotCoverTheirSymbols) {
    uint8_t lengths[64] = {};
    const uint8_t tooFew[] = {0x00, 0x42};
    const uint8_t runsPastEnd[] = {0x05, 0xF5};
    EXPECT_EQ(ImplodeTreeLengths(tooFew, sizeof tooFew, 8, lengths), 0u);
    EXPECT_EQ(ImplodeTreeLengths(runsPastEnd, sizeof runsPastEnd, 64, lengths), 0u);
}

}  // namespace
