// The packed version byte of the device and its firmware: major part in bits 7-3 (0-31),
// minor part in bits 2-0 (0-7).
#pragma once

#include <cstdint>
#include <string>

namespace kr {

inline constexpr uint32_t kHighestMajorVersion = 31;
inline constexpr uint32_t kHighestMinorVersion = 7;

// Major, a point, minor: 12 gives "1.4", 103 gives "12.7".
std::string FormatVersionText(uint8_t packed);

}  // namespace kr
