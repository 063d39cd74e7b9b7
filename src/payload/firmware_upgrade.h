#pragma once

namespace kr {

// Validates FirmwareImage and fills PayloadBuffer with it.
bool PrepareFirmwarePayload();
// Click on "Firmware Upgrade".
void OnFirmwareUpgrade();

}  // namespace kr
