/*
 * Builds the status text for the carried firmware from a fixed prefix, the formatted version byte
 * and the occasion's suffix, then writes it to the status line.
 */
#include "app/handlers/firmware_version_line.h"

#include "app/handlers/status_line.h"
#include "operations/operations.h"
#include "protocol/packed_version.h"

namespace kr {
namespace {

constexpr char kVersionPrefix[] = "New Firmware Version : V";
constexpr char kStartUpSuffix[] = "    , Only For Kestrune";
// Differs from the start-up suffix only by its trailing space.
constexpr char kUpdateModeSuffix[] = "    , Only For Kestrune ";

}  // namespace

std::string FirmwareVersionLine(uint8_t versionByte, VersionOccasion occasion) {
  return kVersionPrefix + FormatVersionText(versionByte) +
         (occasion == VersionOccasion::kStartUp ? kStartUpSuffix : kUpdateModeSuffix);
}

void ShowFirmwareVersion(VersionOccasion occasion) {
  ShowStatus(FirmwareVersionLine(ops::CarriedFirmwareVersion(), occasion));
}

}  // namespace kr
