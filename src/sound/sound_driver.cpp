// The Sound Blaster driver. The card is found by resetting its DSP at each possible base
// port; the music then plays without DMA: the timer interrupt runs about 4,716 times a
// second, mixes one sample of the four channels, scales it by the master volume, writes
// it with the DSP's direct-output command, and runs the tracker tick every 94th time.
#include "sound/sound_driver.h"

#include "platform/ports.h"
#include "sound/module_player.h"

SoundDriver soundDriver;

namespace {

constexpr uint32_t kTimerClock = 1193180;
constexpr uint32_t kTickClock = 23850;         // divided by the divisor: samples per tick
constexpr uint32_t kStepScale = 768;           // times the divisor: the step numerator
constexpr uint8_t kTimeConstantUnused = 0xCE;  // 206: a rate the direct output ignores
constexpr uint8_t kOnlyTimerAndKeyboard = 0xFC;
constexpr uint8_t kAllLinesMasked = 0xFF;
constexpr int kDspWriteTimedPolls = 60000;
// Inside the interrupt a busy DSP is waited for at most about one sample's time; after
// that the byte is dropped rather than holding the interrupt.
constexpr int kInterruptDspPolls = 255;

uint16_t Port(uint16_t base, uint16_t offset) { return static_cast<uint16_t>(base + offset); }

bool ReadDspIsReady(uint16_t base) {
    for (int i = 0; i < 512; ++i) {
        if (pc::PortIn(Port(base, kDspReadStatusOffset)) & kDspStatusBit)
            return pc::PortIn(Port(base, kDspReadDataOffset)) == kDspResetAnswer;
    }
    return false;
}

bool ResetDsp(uint16_t base) {
    pc::PortOut(Port(base, kDspResetOffset), 1);
    for (int i = 0; i < 4; ++i) pc::PortIn(Port(base, kDspResetOffset));
    pc::PortOut(Port(base, kDspResetOffset), 0);
    for (int i = 0; i < 6; ++i)
        if (ReadDspIsReady(base)) return true;
    return false;
}

// Polls the DSP write port up to `polls` times until it is no longer busy.
bool WaitDspWritable(uint16_t port, int polls) {
    for (int i = 0; i < polls; ++i)
        if ((pc::PortIn(port) & kDspStatusBit) == 0) return true;
    return false;
}

void DspWriteTimed(uint8_t value) {
    if (WaitDspWritable(soundDriver.soundPort, kDspWriteTimedPolls)) pc::PortOut(soundDriver.soundPort, value);
}

void SetTimerDivisor(uint16_t divisor) {
    pc::PortOut(kPitControlPort, kPitChannel0SquareWave);
    pc::PortOut(kPitChannel0Port, pc::LowByte(divisor));
    pc::PortOut(kPitChannel0Port, 0);
}

void MaskInterruptLines(uint8_t mask) {
    pc::DisableInterrupts();
    pc::PortOut(kPicMaskPort, mask);
    pc::EnableInterrupts();
}

}  // namespace

void InitSoundDriver() {
    soundDriver.savedTimerVector = pc::GetInterruptVector(kTimerVector);
    soundDriver.masterVolume = 256;
    soundDriver.playing = false;
    player.speed = player.tickCounter = 6;
}

void ResetSoundDriver() {
    soundDriver = SoundDriver{};
    ResetModulePlayer();
}

uint16_t DetectSoundBlaster() {
    uint16_t base = 0;
    for (uint16_t candidate = kDspFirstBase; candidate <= kDspLastBase;
         candidate = static_cast<uint16_t>(candidate + 0x10)) {
        if (ResetDsp(candidate)) {
            base = candidate;
            break;
        }
    }
    if (base == 0) return 0;
    pc::PortOut(Port(base, kDspResetOffset), 1);
    for (int i = 0; i < 10; ++i) pc::PortIn(Port(base, kDspResetOffset));  // a short delay
    pc::PortOut(Port(base, kDspResetOffset), 0);
    uint16_t port = Port(base, kDspWriteOffset);
    if (!WaitDspWritable(port, 10 * 255)) return 0;
    pc::PortOut(port, kDspSpeakerOn);
    if (!WaitDspWritable(port, 10 * 255)) return 0;
    return port;
}

uint8_t StartModule(const char* fileName, uint16_t port, uint16_t rate) {
    soundDriver.soundPort = port;
    uint32_t divisor = rate ? kTimerClock / rate : 0;
    soundDriver.timerDivisor = static_cast<uint16_t>(divisor);
    soundDriver.samplesPerTick =
        soundDriver.timerDivisor ? static_cast<uint16_t>(kTickClock / soundDriver.timerDivisor) : uint16_t{0};
    if (soundDriver.samplesPerTick == 0) soundDriver.samplesPerTick = 1;
    soundDriver.stepNumerator = kStepScale * divisor;

    uint8_t loaded = LoadModule(fileName);
    if (loaded != 0) return loaded;

    DspWriteTimed(kDspTimeConstant);
    DspWriteTimed(kTimeConstantUnused);
    soundDriver.savedIrqMask = pc::PortIn(kPicMaskPort);
    MaskInterruptLines(kOnlyTimerAndKeyboard);
    pc::SetInterruptVector(kTimerVector, pc::RoutineAddress(PlayerInterrupt));
    SetTimerDivisor(soundDriver.timerDivisor);
    pc::PortOut(kSpeakerGatePort, pc::PortIn(kSpeakerGatePort) | kSpeakerGateAndData);
    pc::PortOut(kPitControlPort, kPitChannel2OneShotLow);
    soundDriver.playing = true;
    return 0;
}

uint8_t ScaleSample(int8_t mix, uint16_t volume) {
    return static_cast<uint8_t>(static_cast<uint8_t>(mix + 128) * uint32_t{volume} / 256);
}

void PlayerInterrupt() {
    bool ready = WaitDspWritable(soundDriver.soundPort, kInterruptDspPolls);
    if (ready) pc::PortOut(soundDriver.soundPort, kDspDirectOutput);
    int8_t mix = 0;
    for (std::size_t c = 1; c <= kChannelCount; ++c) mix = static_cast<int8_t>(mix + MixChannel(c));
    uint8_t out = ScaleSample(mix, soundDriver.masterVolume.load(std::memory_order_relaxed));
    if (ready && WaitDspWritable(soundDriver.soundPort, kInterruptDspPolls))
        pc::PortOut(soundDriver.soundPort, out);
    else
        ++soundDriver.droppedSamples;
    if (--soundDriver.tickCountdown == 0) {
        soundDriver.tickCountdown = soundDriver.samplesPerTick;
        TrackerTick();
    }
    pc::PortOut(kPicCommandPort, kPicEndOfInterrupt);
}

void StopModule() {
    if (!soundDriver.playing) return;
    soundDriver.playing = false;
    MaskInterruptLines(kAllLinesMasked);
    SetTimerDivisor(0);
    pc::SetInterruptVector(kTimerVector, soundDriver.savedTimerVector);
    MaskInterruptLines(static_cast<uint8_t>(soundDriver.savedIrqMask & kOnlyTimerAndKeyboard));
    pc::PortOut(kSpeakerGatePort, pc::PortIn(kSpeakerGatePort) & static_cast<uint8_t>(~kSpeakerGateAndData));
    FreeModule();
}
