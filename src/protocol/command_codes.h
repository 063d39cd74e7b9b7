// The two code bytes of every command frame the utility sends. The simulated detector
// decodes frames with the same table.
#pragma once

#include <cstdint>

namespace kr::cmd {

struct CommandCode {
  uint8_t first;
  uint8_t second;
};

inline constexpr CommandCode kVoiceHeader{0x55, 0xAA};
inline constexpr CommandCode kGpsHeader{0x58, 0xAD};
inline constexpr CommandCode kFirmwareHeader{0x5D, 0xB2};
inline constexpr CommandCode kReadIdentity{0x5B, 0xB0};
inline constexpr CommandCode kWriteIdentity{0x5C, 0xB1};
inline constexpr CommandCode kDumpFlash{0x5E, 0xB3};
inline constexpr CommandCode kLedTest{0x78, 0x56};
inline constexpr CommandCode kAllWaveTest{0x79, 0x57};
inline constexpr CommandCode kOneWaveTest{0x82, 0x5A};
inline constexpr CommandCode kButtonTest{0x80, 0x58};
inline constexpr CommandCode kAdTest{0x81, 0x59};
inline constexpr CommandCode kVibrationTest{0x83, 0x5B};

inline constexpr int kFrameSize = 7;

}  // namespace kr::cmd
