// "Firmware Upgrade": the carried image into the device over the open connection.
#pragma once

namespace kr {

// Click on "Firmware Upgrade". A good upgrade does not return: the program ends.
void OnFirmwareUpgrade();

}  // namespace kr
