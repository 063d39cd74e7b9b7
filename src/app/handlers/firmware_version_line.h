// The carried firmware's version line in the status line: at start, and once the device is in
// update mode.
#pragma once

#include <cstdint>
#include <string>

namespace kr {

enum class VersionOccasion { kStartUp, kUpdateMode };

// "New Firmware Version : V<major>.<minor>" and the occasion's suffix.
std::string FirmwareVersionLine(uint8_t versionByte, VersionOccasion occasion);
// Writes the version line of the carried image into the status line.
void ShowFirmwareVersion(VersionOccasion occasion);

}  // namespace kr
