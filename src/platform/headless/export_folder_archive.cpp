// The export folder's files about the others: the FLAC, SHA256SUMS, issue.zip, sitemap.xml.
#include "platform/headless/export_folder_archive.h"

#include <FLAC/stream_encoder.h>
#include <nettle/sha2.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/zip_archive.h"

namespace {

// Low byte first, as both RIFF and WAV fields need: 0x1234 goes out as 34 12.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// ----- FLAC: the encoder writes into memory, where it can seek back to complete the
// stream's header (its length and the samples' MD5) at the end.

struct FlacBuffer {
    std::string bytes;
    // The encoder's write position, which lies before the end of bytes once FlacSeek has moved it
    // back to the header.
    size_t at = 0;
};

// Writes at the current position, overwriting what is there and growing the buffer only past its
// end: with 100 bytes held and the position at 4, a 34-byte write replaces bytes 4 to 37 and the
// size stays 100.
FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                         uint32_t, void* client) {
    auto& out = *static_cast<FlacBuffer*>(client);
    if (out.at + bytes > out.bytes.size()) out.bytes.resize(out.at + bytes);
    std::memcpy(out.bytes.data() + out.at, buffer, bytes);
    out.at += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
    auto& out = *static_cast<FlacBuffer*>(client);
    // Seeking exactly to the end is allowed; going beyond it would leave a gap of bytes the
    // encoder never wrote.
    if (offset > out.bytes.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    out.at = static_cast<size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}
FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
    *offset = static_cast<const FlacBuffer*>(client)->at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// ----- ZIP: every entry 1980-01-01 00:00, made on Unix, readable by all (mode 644).

constexpr ZipStamp kArchiveStamp{0, 1 << 5 | 1, 3 << 8 | 20, 0100644u << 16};

// Takes the context by non-const reference because sha256_digest finishes the hash and starts the
// context afresh, so a second call would not give the same digest.
std::string DigestHex(sha256_ctx& sha) {
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&sha, digest.size(), digest.data());
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace

bool EncodeFlac(const std::vector<int16_t>& samples, uint32_t rate, std::string& flac, std::string& error) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder) {
        error = "no memory for the FLAC encoder";
        return false;
    }
    // The settings have to come before the stream is initialised, since libFLAC refuses them
    // afterwards; the && chain stops at the first one refused.
    bool ok = FLAC__stream_encoder_set_channels(encoder, 1) && FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
              FLAC__stream_encoder_set_sample_rate(encoder, rate) &&
              FLAC__stream_encoder_set_compression_level(encoder, 8) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder, samples.size());
    FlacBuffer out;
    ok = ok && FLAC__stream_encoder_init_stream(encoder, FlacWrite, FlacSeek, FlacTell, nullptr, &out) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    // libFLAC takes each sample as a 32-bit integer whatever the bit depth, so the 16-bit samples
    // are widened a block at a time: 10000 samples go in as 4096, 4096 and 1808.
    std::array<FLAC__int32, 4096> block{};
    for (size_t at = 0; ok && at < samples.size(); at += block.size()) {
        const size_t count = std::min(block.size(), samples.size() - at);
        for (size_t i = 0; i < count; ++i) block[i] = samples[at + i];
        ok = FLAC__stream_encoder_process_interleaved(encoder, block.data(), static_cast<uint32_t>(count));
    }
    // The state has to be read before the finish call, which resets the encoder and with it the
    // reason for the failure.
    if (!ok) error = std::string("the FLAC encoder failed: ") + FLAC__stream_encoder_get_resolved_state_string(encoder);
    // Called after a failure too. On success it writes the last frame and goes back through
    // FlacSeek and FlacWrite to complete the header, so `out` must still be alive here.
    const bool finished = FLAC__stream_encoder_finish(encoder);
    if (ok && !finished) error = "the FLAC encoder could not complete the stream";
    FLAC__stream_encoder_delete(encoder);
    // The buffer is handed over even on failure and may then hold part of a stream, so callers
    // must go by the return value.
    flac = std::move(out.bytes);
    return ok && finished;
}

std::string EncodeWav(const std::vector<int16_t>& samples, uint32_t rate) {
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    // The RIFF size counts all that follows it, which is 36 header bytes and the data: three
    // samples make 6 data bytes and a size of 42, in a file of 50 bytes.
    Put32(wav, 36 + data);
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, 1);  // mono
    Put32(wav, rate);
    // Bytes per second, at two bytes a sample: 44100 for a rate of 22050.
    Put32(wav, rate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, data);
    wav.reserve(wav.size() + data);
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is written FE FF.
    for (int16_t s : samples) Put16(wav, static_cast<uint16_t>(s));
    return wav;
}

std::string Sha256Hex(std::string_view bytes) {
    sha256_ctx sha{};
    sha256_init(&sha);
    sha256_update(&sha, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return DigestHex(sha);
}

bool Sha256OfFile(const std::string& path, std::string& hex) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    sha256_ctx sha{};
    sha256_init(&sha);
    std::array<uint8_t, 65536> block{};
    ssize_t n = 0;
    // A read interrupted by a signal is tried again; the loop ends with n at 0 for the end of the
    // file or below 0 for a real error.
    while ((n = ::read(fd, block.data(), block.size())) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) sha256_update(&sha, static_cast<size_t>(n), block.data());
    ::close(fd);
    // Tested after the close so that the descriptor is released either way; `hex` is left
    // untouched on failure.
    if (n != 0) return false;
    hex = DigestHex(sha);
    return true;
}

std::string Sha256SumLine(std::string_view bytes, std::string_view name) {
    return Sha256Hex(bytes) + "  " + std::string(name) + "\n";
}

// The first member refused ends the work with its error, before FinishZip has been given `zip`.
bool ZipArchive(const std::vector<ArchiveMember>& members, std::string& zip, std::string& error) {
    ZipWriter writer{kArchiveStamp, {}, {}, {}};
    for (const ArchiveMember& m : members)
        if (!AddZipEntry(writer, m.name, m.bytes, true, error)) return false;
    return FinishZip(writer, zip, error);
}

bool SiteUrlUsable(std::string_view url) {
    // The length of the scheme, or 0 for neither. The match is case-sensitive, so an upper-case
    // scheme is refused.
    const size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme || url[scheme] == '/' || url.size() > 1000) return false;
    for (char c : url) {
        // Unsigned, so that bytes from 0x80 up compare as large values and are refused even where
        // char is signed.
        const auto b = static_cast<uint8_t>(c);
        if (b <= 0x20 || b >= 0x7F || std::strchr("\"'<>&#?\\`{}|^", c)) return false;
    }
    return true;
}

// Needs a non-empty `siteUrl`, since it looks at the last character, and puts the address and the
// names into the XML unescaped; SiteUrlUsable checks the address, while the names are the caller's
// to keep plain.
std::string SitemapXml(std::string_view siteUrl, const std::vector<std::string>& names) {
    std::string base(siteUrl);
    if (base.back() != '/') base += '/';
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const std::string& name : names) xml += "<url><loc>" + base + name + "</loc></url>\n";
    return xml + "</urlset>\n";
}
