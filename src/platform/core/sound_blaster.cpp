// The Sound Blaster's DSP at base 220h, as far as direct output uses it. With no audio
// output on the back end the card is absent and every port reads FFh.
//
//   226h  reset: write 1 then 0; the DSP then has AAh ready at 22Ah
//   22Ah  read data
//   22Ch  write: a command or its data byte; read: bit 7 set = busy (never, unless a
//         test makes the card stick)
//   22Eh  read: bit 7 set = data waiting at 22Ah
//   Commands: 10h + byte: one 8-bit sample to the DAC; 40h + byte: time constant
//   (accepted, unused); D1h / D3h: speaker on / off (the DAC is heard only while on);
//   E1h: version, two bytes (2, 1).
#include "platform/core/machine.h"
#include "platform/ports.h"

namespace {
constexpr uint16_t kBlasterBase = 0x220;
}  // namespace

uint64_t CardSamples() { return machine.blaster.samples; }

uint8_t BlasterRead(uint16_t port) {
    auto& sb = machine.blaster;
    if (!sb.present || (port & 0xFFF0) != kBlasterBase) return 0xFF;
    switch (port & 0x0F) {
        case kDspReadDataOffset: {
            if (sb.dataOut.empty()) return 0xFF;
            uint8_t v = sb.dataOut.front();
            sb.dataOut.pop_front();
            return v;
        }
        case kDspWriteOffset:
            return sb.stuckBusy ? 0xFF : 0x7F;  // busy only when stuck
        case kDspReadStatusOffset:
            return sb.dataOut.empty() ? 0x7F : 0xFF;
        default:
            return 0xFF;
    }
}

void BlasterWrite(uint16_t port, uint8_t value) {
    auto& sb = machine.blaster;
    if (!sb.present || (port & 0xFFF0) != kBlasterBase) return;
    switch (port & 0x0F) {
        case kDspResetOffset:
            if (value & 1) {
                sb.resetHigh = true;
            } else if (sb.resetHigh) {
                sb.resetHigh = false;
                sb.dataOut.clear();
                sb.dataOut.push_back(kDspResetAnswer);
                sb.pendingCommand = 0;
            }
            break;
        case kDspWriteOffset:
            if (sb.pendingCommand == kDspDirectOutput) {
                sb.dacLevel = value;
                ++sb.samples;
                sb.pendingCommand = 0;
            } else if (sb.pendingCommand != 0) {
                sb.pendingCommand = 0;  // the data byte of 40h (time constant)
            } else if (value == kDspDirectOutput || value == kDspTimeConstant) {
                sb.pendingCommand = value;
            } else if (value == kDspSpeakerOn) {
                sb.speakerOn = true;
            } else if (value == kDspSpeakerOff) {
                sb.speakerOn = false;
            } else if (value == kDspVersion) {
                sb.dataOut.push_back(2);
                sb.dataOut.push_back(1);
            }
            break;
        default:
            break;
    }
}
