// The ZIP writer's headers, read back field by field.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "resources/implode_stream.h"
#include "zip_writer.h"

namespace {

// Reads two bytes, low byte first, as ZIP stores its numbers: 0x34 0x12 gives 0x1234. There is no
// bounds check, so at + 1 must lie inside b.
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
// Get16 returns an unsigned value, so shifting a high half of 0x8000 or more by 16 cannot overflow
// a signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

TEST(ZipWriter, HeadersAgreeAndEveryEntryDecodes) {
    std::vector<ZipMember> members = {{"keb.snd", std::vector<uint8_t>(3000, 7)},
                                      {"KEBISSUE.TXT", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
                                      {"empty", {}}};
    for (uint16_t flags : {0x0000, 0x0002, 0x0004, 0x0006}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        std::vector<uint8_t> zip;
        std::string error;
        ASSERT_TRUE(WriteZipArchive(members, flags, zip, error)) << error;
        // The end record is 22 bytes long when no archive comment follows it, so it is found by
        // counting back from the end; the signature check confirms the spot.
        const size_t end = zip.size() - 22;
        ASSERT_EQ(Get32(zip, end), 0x06054B50u);
        EXPECT_EQ(Get16(zip, end + 8), members.size());
        EXPECT_EQ(Get16(zip, end + 10), members.size());
        size_t central = Get32(zip, end + 16);
        // The directory's offset plus its size must land exactly on the end record, with no gap
        // between them.
        EXPECT_EQ(central + Get32(zip, end + 12), end);
        for (const ZipMember& m : members) {
            SCOPED_TRACE(m.name);
            ASSERT_EQ(Get32(zip, central), 0x02014B50u);
            const size_t local = Get32(zip, central + 42);
            ASSERT_EQ(Get32(zip, local), 0x04034B50u);
            // Version needed, flags, method, time, date, CRC, sizes, name length: the
            // same 26 bytes in both headers.
            EXPECT_EQ(std::vector<uint8_t>(zip.begin() + local + 4, zip.begin() + local + 30),
                      std::vector<uint8_t>(zip.begin() + central + 6, zip.begin() + central + 32));
            EXPECT_EQ(Get16(zip, local + 4), 10u);
            EXPECT_EQ(Get16(zip, local + 6), flags);
            EXPECT_EQ(Get16(zip, local + 8), 6u);
            EXPECT_EQ(Get32(zip, local + 14), crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
            EXPECT_EQ(Get32(zip, local + 22), m.data.size());
            const uint32_t packed = Get32(zip, local + 18), nameLength = Get16(zip, local + 26);
            EXPECT_EQ(std::string(zip.begin() + local + 30, zip.begin() + local + 30 + nameLength), m.name);
            // An empty member has only trees in its stream, while the decoder always decodes a
            // symbol, so it is not decoded here.
            if (!m.data.empty()) {
                // The decode call takes no flags argument: they go into the two bytes before the
                // pointer it gets, as in a block from ImplodeEncode.
                std::vector<uint8_t> block = {static_cast<uint8_t>(flags), 0};
                const size_t data = local + 30 + nameLength + Get16(zip, local + 28);
                block.insert(block.end(), zip.begin() + data, zip.begin() + data + packed);
                std::vector<uint8_t> out(m.data.size());
                uint32_t written = 0;
                EXPECT_EQ(ImplodeDecodeStream(block.data() + 2, out.data(), packed, static_cast<uint32_t>(out.size()),
                                              &written),
                          ImplodeStatus::Ok);
                EXPECT_EQ(out, m.data);
            }
            // A central header is 46 fixed bytes, then name, extra field and comment; "keb.snd"
            // without the last two moves on by 53.
            central += 46 + Get16(zip, central + 28) + Get16(zip, central + 30) + Get16(zip, central + 32);
        }
    }
}

TEST(ZipWriter, RejectsWhatTheFormatCannotHold) {
    std::vector<uint8_t> zip;
    std::string error;
    // Two members of one name are refused, and the error has to quote that name; an empty name is
    // refused as well.
    EXPECT_FALSE(WriteZipArchive({{"a", {1}}, {"a", {2}}}, 0, zip, error));
    EXPECT_NE(error.find("\"a\""), std::string::npos);
    EXPECT_FALSE(WriteZipArchive({{"", {1}}}, 0, zip, error));
}

}  // namespace
