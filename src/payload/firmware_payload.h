// The carried firmware image as an upload payload: the device-family check and the checks
// and copy before the upload.
#pragma once

#include <cstdint>

namespace kr {

// Whether the carried image's family suits a device whose hardware minor version is
// `hwMinor`; shows the refusal (owned by the dialog) when it does not.
bool ImageSuitsDevice(uint8_t hwMinor);
// Validates FirmwareImage and fills PayloadBuffer, payloadSize and payloadChecksum with it.
bool PrepareFirmwarePayload();

}  // namespace kr
