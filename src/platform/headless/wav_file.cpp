/*
 * Writes a 16-bit mono WAV file as a stream, before its length is known. WavBegin puts out a
 * header with the largest sizes, WavAppend gathers samples into blocks, and WavEnd writes the rest
 * and goes back to put in the real sizes. A failed write is remembered in `failed` until WavEnd
 * reports it.
 */
#include "platform/headless/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// The sizes of a stream whose length is not known yet: as long as the fields can say.
constexpr uint32_t kOpenLength = std::numeric_limits<uint32_t>::max();

// Low byte first, as WAV requires, whatever the host's byte order.
void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, static_cast<uint16_t>(v));
    Put16(at + 2, static_cast<uint16_t>(v >> 16));
}

// The 44-byte header of a file of `dataBytes` sample bytes.
std::array<uint8_t, 44> Header(uint32_t rate, uint32_t dataBytes) {
    std::array<uint8_t, 44> h{};
    std::copy_n("RIFF", 4, h.begin());
    // The RIFF size leaves out its own first 8 bytes: 1,000 samples give 2,000 data bytes and
    // 2,036 here. The test stops the sum from wrapping to a small number for an open length.
    Put32(&h[4], dataBytes <= std::numeric_limits<uint32_t>::max() - 36 ? 36 + dataBytes
                                                                        : std::numeric_limits<uint32_t>::max());
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    Put32(&h[16], 16);
    Put16(&h[20], 1);  // PCM
    Put16(&h[22], 1);  // mono
    Put32(&h[24], rate);
    Put32(&h[28], rate * 2);
    Put16(&h[32], 2);
    Put16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    Put32(&h[40], dataBytes);
    return h;
}

void WritePending(WavFile& wav) {
    if (wav.pending == 0) return;
    std::array<uint8_t, sizeof(wav.block)> bytes;
    for (size_t i = 0; i < wav.pending; ++i) Put16(&bytes[2 * i], static_cast<uint16_t>(wav.block[i]));
    if (std::fwrite(bytes.data(), 2, wav.pending, wav.file) != wav.pending) wav.failed = true;
    // Emptied even after a failed write, so that WavAppend's index stays inside the block.
    wav.pending = 0;
}

}  // namespace

bool WavBegin(WavFile& wav, std::FILE* file, uint32_t rate) {
    wav = WavFile{};
    wav.rate = rate;
    wav.file = file;
    const auto header = Header(rate, kOpenLength);
    if (std::fwrite(header.data(), 1, header.size(), wav.file) != header.size()) wav.failed = true;
    return !wav.failed;
}

void WavAppend(WavFile& wav, int16_t sample) {
    if (!wav.file) return;
    wav.block[wav.pending++] = sample;
    ++wav.samples;
    if (wav.pending == wav.block.size()) WritePending(wav);
}

bool WavEnd(WavFile& wav) {
    if (!wav.file) return false;
    WritePending(wav);
    // The cap is even, so it holds whole samples, and it differs from the open length.
    const uint64_t bytes = std::min<uint64_t>(2 * wav.samples, std::numeric_limits<uint32_t>::max() - 1);
    const auto header = Header(wav.rate, static_cast<uint32_t>(bytes));
    // A pipe or a terminal cannot go back: its reader keeps the open sizes of the start.
    errno = 0;
    if (std::fseek(wav.file, 0, SEEK_SET) != 0) {
        if (errno != ESPIPE) wav.failed = true;
    } else if (std::fwrite(header.data(), 1, header.size(), wav.file) != header.size()) {
        wav.failed = true;
    }
    // Later appends now do nothing and a second WavEnd returns false; closing the file is left to
    // the caller.
    wav.file = nullptr;
    return !wav.failed;
}
