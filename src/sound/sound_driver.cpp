// The Sound Blaster driver. Detection is complete; starting and stopping the music are
// stand-ins until the player lands: StartModule only checks that the module opens.
#include "sound/sound_driver.h"

#include "platform/pc.h"

uint16_t soundPort = 0;
std::atomic<uint16_t> masterVolume{256};

namespace {

bool ReadDspIsReady(uint16_t base) {
    for (int i = 0; i < 512; ++i) {
        if (PortIn(static_cast<uint16_t>(base + 0x0E)) & 0x80) return PortIn(static_cast<uint16_t>(base + 0x0A)) == 0xAA;
    }
    return false;
}

bool ResetDsp(uint16_t base) {
    PortOut(static_cast<uint16_t>(base + 6), 1);
    for (int i = 0; i < 4; ++i) PortIn(static_cast<uint16_t>(base + 6));
    PortOut(static_cast<uint16_t>(base + 6), 0);
    for (int i = 0; i < 6; ++i)
        if (ReadDspIsReady(base)) return true;
    return false;
}

bool WaitDspWritable(uint16_t port) {
    for (int i = 0; i < 10 * 255; ++i)
        if ((PortIn(port) & 0x80) == 0) return true;
    return false;
}

}  // namespace

void InitSoundDriver() { masterVolume = 256; }

uint16_t DetectSoundBlaster() {
    uint16_t base = 0;
    for (uint16_t candidate = 0x210; candidate <= 0x260; candidate = static_cast<uint16_t>(candidate + 0x10)) {
        if (ResetDsp(candidate)) {
            base = candidate;
            break;
        }
    }
    if (base == 0) return 0;
    PortOut(static_cast<uint16_t>(base + 6), 1);
    for (int i = 0; i < 10; ++i) PortIn(static_cast<uint16_t>(base + 6));  // a short delay
    PortOut(static_cast<uint16_t>(base + 6), 0);
    uint16_t port = static_cast<uint16_t>(base + 0x0C);
    if (!WaitDspWritable(port)) return 0;
    PortOut(port, 0xD1);
    if (!WaitDspWritable(port)) return 0;
    return port;
}

uint8_t StartModule(const char* fileName, uint16_t, uint16_t) {
    RecordFile file;
    if (TryOpenRecordFile(file, fileName, 1) != 0) return 1;
    CloseFile(file);
    return 0;
}

void StopModule() {}
