// The tracker-module player: loading, the tracker tick, notes, effects and mixing.
//
// File layout (16-bit numbers big-endian): title 0..19, 31 sample headers of 30 bytes
// from 20, song length at 950, 128 order entries from 952, the tag at 1080, then the
// patterns (64 rows x 4 notes x 4 bytes) and the samples' signed 8-bit data in order.
#include "sound/module_player.h"

#include <algorithm>
#include <cstring>

#include "platform/pc.h"
#include "sound/sound_driver.h"

ModulePlayer player;

namespace {

constexpr uint32_t kHeaderBytes = 4096;
constexpr uint32_t kSongLengthOffset = 950;
constexpr uint32_t kOrderTableOffset = 952;
constexpr uint32_t kTagOffset = 1080;
constexpr uint32_t kPatternsOffset = 1084;
constexpr uint32_t kSampleHeadersOffset = 20;
constexpr uint32_t kSampleHeaderBytes = 30;
constexpr uint32_t kLoadHeadroom = 10240;  // free heap the player leaves beside the file
constexpr uint8_t kMaxVolume = 64;
constexpr uint16_t kSlideTop = 113;     // the highest note a slide reaches
constexpr uint16_t kSlideBottom = 856;  // the lowest

enum Effect : uint8_t {
    kSlideUp = 0x1,
    kSlideDown = 0x2,
    kVolumeSlide = 0xA,
    kPositionJump = 0xB,
    kSetVolume = 0xC,
    kPatternBreak = 0xD,
    kSetSpeed = 0xF,
};

uint16_t BigEndianWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Reads up to `bytes` bytes at `offset`; a file that ends early leaves the rest as it was.
void ReadAt(pc::RecordFile& file, uint32_t offset, void* buffer, uint32_t bytes) {
    pc::SeekRecord(file, static_cast<int32_t>(offset));
    auto* out = static_cast<uint8_t*>(buffer);
    while (bytes > 0) {
        uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(bytes, 0x8000));
        uint16_t got = pc::TryReadRecords(file, out, chunk);
        if (got < chunk) return;
        out += got;
        bytes -= got;
    }
}

void* AllocateZeroed(uint32_t bytes) {
    void* block = pc::Allocate(bytes);
    std::memset(block, 0, bytes);
    return block;
}

// Periods below 3 would need a step beyond 16 bits: they play at the fastest step.
uint16_t StepForPeriod(uint16_t period) {
    uint32_t step = soundDriver.stepNumerator / period;
    return static_cast<uint16_t>(std::min<uint32_t>(step, 0xFFFF));
}

// Points the note reader at the first note of the pattern at `orderPosition`. Positions
// beyond the order table (a jump past it, or no event pump to wrap the song) start the
// song again at its first order.
void EnterOrder() {
    uint16_t order = player.orderPosition.load();
    if (order < 1 || order > kOrderCount) {
        order = 1;
        player.orderPosition.store(order);
    }
    player.notePattern = player.orderTable[order - 1u];
    player.noteReader = 0;
}

void LoadSampleIntoChannel(ChannelState& ch, uint8_t s) {
    const SampleInfo& info = player.samples[s];
    ch.end = info.end;
    ch.loopStart = info.loopStart;
    ch.loopEnd = info.loopEnd;
    ch.data = ch.savedData = info.data;
    ch.start = 0;
    ch.position = ch.start;
}

}  // namespace

uint16_t CountPatterns(const uint8_t* orders) {
    return static_cast<uint16_t>(1 + *std::max_element(orders, orders + kOrderCount));
}

void FreeModule() {
    for (std::size_t p = kOrderCount; p-- > 0;) {
        pc::Release(player.patternTable[p], kPatternBytes);
        player.patternTable[p] = nullptr;
    }
    player.patternCount = 0;
    for (std::size_t s = kSampleCount; s >= 1; --s) {
        pc::Release(player.samples[s].data, player.samples[s].end);
        player.samples[s] = SampleInfo{};
    }
    pc::Release(player.headerBuffer, kHeaderBytes);
    player.headerBuffer = nullptr;
    for (auto& ch : player.channels) ch.data = ch.savedData = nullptr;
}

void ResetModulePlayer() {
    FreeModule();
    player = ModulePlayer{};
}

uint8_t LoadModule(const char* fileName) {
    player.headerBuffer = static_cast<uint8_t*>(AllocateZeroed(kHeaderBytes));
    pc::RecordFile file;
    if (pc::TryOpenRecordFile(file, fileName, 1) != 0) {
        FreeModule();
        return 1;
    }
    auto refuse = [&] {
        pc::CloseFile(file);
        FreeModule();
        return uint8_t{2};
    };
    uint32_t fileSize = static_cast<uint32_t>(pc::FileSizeInRecords(file));
    if (fileSize + kLoadHeadroom > pc::LargestFreeBlock()) return refuse();

    uint8_t tag[2] = {0, 0};
    ReadAt(file, kTagOffset, tag, 2);
    bool thirtyOneSamples = (tag[0] == 'M' && tag[1] == '.') || (tag[0] == 'F' && tag[1] == 'L');
    if (!thirtyOneSamples) return refuse();  // the older 15-sample layout is not played

    uint8_t* header = player.headerBuffer;
    ReadAt(file, 0, header, kHeaderBytes);
    player.songLength = header[kSongLengthOffset];
    std::copy_n(header + kOrderTableOffset, kOrderCount, player.orderTable.begin());
    uint16_t patterns = CountPatterns(player.orderTable.data());
    if (patterns > kOrderCount) return refuse();  // an order names a pattern beyond 127

    uint32_t sampleOffset = kPatternsOffset + uint32_t{kPatternBytes} * patterns;
    for (std::size_t s = 1; s <= kSampleCount; ++s) {
        const uint8_t* h = header + kSampleHeadersOffset + kSampleHeaderBytes * (s - 1);
        SampleInfo& info = player.samples[s];
        uint16_t words = BigEndianWord(h + 22);
        if (words <= 2) {
            info = SampleInfo{};
            continue;
        }
        uint32_t end = 2u * words;
        if (end >= pc::LargestFreeBlock()) return refuse();
        info.data = static_cast<int8_t*>(AllocateZeroed(end));
        info.end = end;
        ReadAt(file, sampleOffset, info.data, end);
        sampleOffset += end;
        info.volume = std::min<uint8_t>(h[25], kMaxVolume);
        info.loopStart = 2u * BigEndianWord(h + 26);
        info.loopEnd = std::min<uint32_t>(info.loopStart + 2u * BigEndianWord(h + 28), end);
        // A loop that is too short, or that starts at or past its own end (the sample
        // ends before the loop does), does not loop.
        if (info.loopEnd < 10 || info.loopStart >= info.loopEnd) {
            info.loopStart = 0;
            info.loopEnd = end;
        } else if (info.loopStart == 0) {
            info.loopStart = 1;  // a loop stored from byte 0 repeats from byte 1
        }
    }

    for (uint16_t p = 0; p < patterns; ++p) {
        if (pc::LargestFreeBlock() <= kPatternBytes) return refuse();
        player.patternTable[p] = static_cast<uint8_t*>(AllocateZeroed(kPatternBytes));
        player.patternCount = static_cast<uint16_t>(p + 1);
        ReadAt(file, kPatternsOffset + uint32_t{kPatternBytes} * p, player.patternTable[p], kPatternBytes);
    }
    pc::CloseFile(file);

    player.orderPosition = 1;
    player.rowPosition = 1;
    EnterOrder();
    soundDriver.tickCountdown = 1;
    for (auto& ch : player.channels) {
        ch = ChannelState{};
        ch.volume = kMaxVolume;
    }
    return 0;
}

void TrackerTick() {
    if (--player.tickCounter != 0) {
        for (std::size_t c = 1; c <= kChannelCount; ++c) TickEffects(c);
        return;
    }
    player.tickCounter = player.speed;
    ProcessRow();
}

void ProcessRow() {
    const uint8_t* pattern = player.patternTable[player.notePattern];
    for (std::size_t c = 1; c <= kChannelCount; ++c) {
        if (pattern && player.noteReader + 4u <= kPatternBytes) StartNote(c, pattern + player.noteReader);
        player.noteReader = static_cast<uint16_t>(player.noteReader + 4);
        player.rowPosition = static_cast<uint16_t>(player.rowPosition + 4);
        if (player.rowPosition >= kPatternEnd) break;  // the rest of the row is not read
    }
    if (player.rowPosition >= kPatternEnd) {
        player.rowPosition = 1;
        player.orderPosition.store(static_cast<uint16_t>(player.orderPosition.load() + 1));
        EnterOrder();
    }
}

void StartNote(std::size_t c, const uint8_t* note) {
    ChannelState& ch = player.channels[c];
    uint16_t period = static_cast<uint16_t>((note[0] & 0x0F) << 8 | note[1]);
    uint8_t s = static_cast<uint8_t>((note[0] & 0x10) | note[2] >> 4);
    if (period != 0) {
        ch.period = period;
        ch.step = StepForPeriod(period);
        ch.fraction = 0;
        if (s != 0) {
            ch.sample = s;
            ch.volume = ch.defaultVolume = player.samples[s].volume;
            LoadSampleIntoChannel(ch, s);
        } else if (ch.sample != 0) {
            LoadSampleIntoChannel(ch, ch.sample);  // restarts, at the current volume
        }
    } else if (s != 0) {
        ch.sample = s;
        ch.volume = ch.defaultVolume;
    }
    ch.effect = note[2] & 0x0F;
    ch.parameter = note[3];
    switch (ch.effect) {
        case kSetVolume:
            ch.volume = ch.defaultVolume = std::min<uint8_t>(ch.parameter, kMaxVolume);
            break;
        case kSetSpeed:
            if (ch.parameter != 0) player.speed = player.tickCounter = ch.parameter;
            break;
        case kPatternBreak:
            player.rowPosition = kPatternEnd;
            break;
        case kPositionJump:
            player.orderPosition.store(ch.parameter);
            player.rowPosition = kPatternEnd + 1;
            break;
        default:
            break;
    }
}

void TickEffects(std::size_t c) {
    ChannelState& ch = player.channels[c];
    switch (ch.effect) {
        case kSlideUp: {
            int period = ch.period - ch.parameter;
            ch.period = static_cast<uint16_t>(period <= kSlideTop ? kSlideTop : period);
            if (ch.period != 0) ch.step = StepForPeriod(ch.period);
            break;
        }
        case kSlideDown: {
            int period = ch.period + ch.parameter;
            ch.period = static_cast<uint16_t>(period >= kSlideBottom ? kSlideBottom : period);
            if (ch.period != 0) ch.step = StepForPeriod(ch.period);
            break;
        }
        case kVolumeSlide: {
            int down = ch.parameter & 0x0F, up = ch.parameter >> 4;
            int volume = down != 0 ? std::max(0, ch.volume - down) : std::min<int>(kMaxVolume, ch.volume + up);
            ch.volume = static_cast<uint8_t>(volume);
            break;
        }
        default:
            break;
    }
}

int8_t MixChannel(std::size_t c) {
    ChannelState& ch = player.channels[c];
    if (!ch.data) return 0;
    unsigned sum = ch.fraction + (ch.step & 0xFFu);
    ch.fraction = static_cast<uint8_t>(sum);
    ch.position += (ch.step >> 8) + (sum >> 8);
    if (ch.position >= ch.end) {
        if (ch.loopStart == 0) {
            ch.data = nullptr;
            return 0;
        }
        ch.end = ch.loopEnd;
        ch.position = ch.loopStart;
    }
    return static_cast<int8_t>((ch.data[ch.position] * ch.volume) >> 8);
}
