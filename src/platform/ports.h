// The PC's port numbers, BIOS data addresses, interrupt numbers and DSP commands, named
// once for both sides: the device models in src/platform/core and the magazine's code
// that drives them.
#pragma once

#include <cstdint>

// Interrupt controller (8259A, master).
constexpr uint16_t kPicCommandPort = 0x20;  // write 20h: end of interrupt
constexpr uint16_t kPicMaskPort = 0x21;     // bit n set: IRQ n masked
constexpr uint8_t kPicEndOfInterrupt = 0x20;

// Programmable interval timer (8253/8254): three counters of the 1,193,180 Hz clock.
constexpr uint16_t kPitChannel0Port = 0x40;       // timer interrupt, IRQ 0
constexpr uint16_t kPitChannel2Port = 0x42;       // speaker
constexpr uint16_t kPitControlPort = 0x43;        // select: counter, access, mode
constexpr uint8_t kPitChannel0SquareWave = 0x36;  // counter 0, low then high byte, mode 3
constexpr uint8_t kPitChannel2SquareWave = 0xB6;  // counter 2, low then high byte, mode 3
constexpr uint8_t kPitChannel2OneShotLow = 0x90;  // counter 2, low byte only, mode 0

// System control port B: bit 0 gates counter 2, bit 1 drives the speaker.
constexpr uint16_t kSpeakerGatePort = 0x61;
constexpr uint8_t kSpeakerGateAndData = 0x03;

// VGA.
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kInputStatusPort = 0x3DA;  // bit 3 vertical retrace, bit 0 display off
constexpr uint8_t kStatusVerticalRetrace = 0x08;
constexpr uint8_t kStatusDisplayDisabled = 0x01;

// Sound Blaster DSP, offsets from the card's base port (210h..260h).
constexpr uint16_t kDspResetOffset = 0x06;       // write 1 then 0: reset
constexpr uint16_t kDspReadDataOffset = 0x0A;    // data from the DSP
constexpr uint16_t kDspWriteOffset = 0x0C;       // commands and data; read: bit 7 busy
constexpr uint16_t kDspReadStatusOffset = 0x0E;  // bit 7: data waiting at 0Ah
constexpr uint16_t kDspFirstBase = 0x210;
constexpr uint16_t kDspLastBase = 0x260;
constexpr uint8_t kDspStatusBit = 0x80;
constexpr uint8_t kDspResetAnswer = 0xAA;
// DSP commands.
constexpr uint8_t kDspDirectOutput = 0x10;  // the next byte is one 8-bit sample
constexpr uint8_t kDspTimeConstant = 0x40;  // the next byte is 256 - 1,000,000 / rate
constexpr uint8_t kDspSpeakerOn = 0xD1;
constexpr uint8_t kDspSpeakerOff = 0xD3;
constexpr uint8_t kDspVersion = 0xE1;  // answers two bytes: major, minor

// Interrupt numbers.
constexpr uint8_t kTimerVector = 0x08;    // IRQ 0
constexpr uint8_t kVideoServices = 0x10;  // BIOS video
constexpr uint8_t kMouseDriverVector = 0x33;

// BIOS video services (int 10h, AX).
constexpr uint16_t kSetPaletteRegister = 0x1000;
constexpr uint16_t kReadPaletteRegister = 0x1007;
constexpr uint16_t kSetDacRegister = 0x1010;
constexpr uint16_t kReadDacRegister = 0x1015;

// BIOS data area, segment 0040h.
constexpr uint16_t kBiosDataSegment = 0x40;
constexpr uint16_t kKeyboardHeadOffset = 0x1A;  // word: offset of the ring's head
constexpr uint16_t kKeyboardTailOffset = 0x1C;  // word: offset of its tail
constexpr uint16_t kKeyboardRingStart = 0x1E;   // 16 words: character, scan code
constexpr uint16_t kKeyboardRingEnd = 0x3E;
constexpr uint16_t kKeyboardBufferStartOffset = 0x80;  // word: where the ring starts
constexpr uint16_t kKeyboardBufferEndOffset = 0x82;    // word: where it ends
