// "Firmware Upgrade", "Update wave file" and "Write GSP Sample data": the payload into the
// device over the open connection.
#pragma once

namespace kr {

// A good firmware upgrade does not return: the program ends.
void OnFirmwareUpgrade();
// The 46 voice prompts from the working directory.
void OnUpdateWaveFiles();
// "GPS.txt" from the working directory.
void OnWriteGpsSample();

}  // namespace kr
