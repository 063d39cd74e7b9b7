// The carried firmware image as an upload payload: the device-family check and the checks
// and copy before the upload.
#pragma once

#include <cstdint>

namespace kr {

// The device families a carried image can be for.
inline constexpr uint8_t kFamilyRt400 = 1;
inline constexpr uint8_t kFamilyRt450 = 2;

// Whether the carried image's family suits a device whose hardware minor version is
// `hwMinor`; the observer hears kWrongFamily when it does not.
bool ImageSuitsDevice(uint8_t hwMinor);
// Validates FirmwareImage and fills PayloadBuffer, payloadSize and payloadChecksum with it;
// the observer hears kImageRefused when the image fails a check.
bool PrepareFirmwarePayload();

}  // namespace kr
