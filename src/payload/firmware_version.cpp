/*
 * Builds and shows the new-firmware-version status line: the version byte of FirmwareImage,
 * formatted by FormatVersionText, between a fixed prefix and a suffix chosen by occasion.
 */
#include <string>

#include "payload/firmware_image.h"
#include "protocol/packed_version.h"
#include "protocol/status_line.h"
#include "protocol/update_mode.h"

namespace kr {
namespace {

constexpr char kVersionPrefix[] = "New Firmware Version : V";
constexpr char kStartUpSuffix[] = "    , Only For Kestrune";
// Differs from the start-up suffix only by its trailing space.
constexpr char kUpdateModeSuffix[] = "    , Only For Kestrune ";

void ShowUpdateModeVersion() {
  ShowFirmwareVersion(VersionOccasion::kUpdateMode);
}

}  // namespace

std::string FirmwareVersionLine(uint8_t versionByte, VersionOccasion occasion) {
  return kVersionPrefix + FormatVersionText(versionByte) +
         (occasion == VersionOccasion::kStartUp ? kStartUpSuffix : kUpdateModeSuffix);
}

void ShowFirmwareVersion(VersionOccasion occasion) {
  // Reads FirmwareImage as it stands; the version byte lies inside the scrambled body, so it reads
  // plain only after UnscrambleImage.
  ShowStatus(FirmwareVersionLine(FirmwareImage[kImageVersionOffset], occasion));
}

void InstallUpdateModeNotice() {
  SetUpdateModeNotice(ShowUpdateModeVersion);
}

}  // namespace kr
