#include <string>

#include "payload/firmware_image.h"
#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"

namespace kr {
namespace {

constexpr char kVersionPrefix[] = "New Firmware Version : V";
constexpr char kStartUpSuffix[] = "    , Only For Kestrune";
constexpr char kUpdateModeSuffix[] = "    , Only For Kestrune ";

}  // namespace

std::string FirmwareVersionLine(uint8_t versionByte, VersionOccasion occasion) {
  std::string line = kVersionPrefix;
  line += std::to_string(versionByte >> 3);
  line += '.';
  line += std::to_string(versionByte & 7);
  line += occasion == VersionOccasion::kStartUp ? kStartUpSuffix : kUpdateModeSuffix;
  return line;
}

void ShowFirmwareVersion(VersionOccasion occasion) {
  platform::Dialog().SetControlText(
      IDC_STATUS, FirmwareVersionLine(FirmwareImage[kImageVersionOffset], occasion));
}

}  // namespace kr
