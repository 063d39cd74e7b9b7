// "Update wave file" and "Write GSP Sample data": load the payload, show its size, upload it
// over the open connection and say so when the device accepted it.
#pragma once

namespace kr {

// Click on "Update wave file".
void OnUpdateWaveFiles();
// Click on "Write GSP Sample data".
void OnWriteGpsSample();

}  // namespace kr
