// The carried firmware image as an upload payload: the device-family check and the checks
// and copy before the upload.
#pragma once

#include <cstdint>

namespace kr {

// What the operator is told.
inline constexpr char kBinFileError[] = "Bin File Error !";
inline constexpr char kOnlyForRt400[] =
    "The Firmware update program just for RT-400/401/410/411 device";
inline constexpr char kOnlyForRt450[] = "The firmware update program just for RT-450/460 device";

// Whether the carried image's family suits a device whose hardware minor version is
// `hwMinor`; shows the refusal (owned by the dialog) when it does not.
bool ImageSuitsDevice(uint8_t hwMinor);
// Validates FirmwareImage and fills PayloadBuffer, payloadSize and payloadChecksum with it.
bool PrepareFirmwarePayload();

}  // namespace kr
