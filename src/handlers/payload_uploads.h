// "Update wave file" and "Write GSP Sample data": load the payload, show its size, upload it
// over the open connection and say so when the device accepted it.
#pragma once

#include "protocol/upload.h"

namespace kr {

// What the operator is told.
inline constexpr char kWaveDone[] = "Wave files update successful";
inline constexpr char kGpsDone[] = "GPS Sample data files update successful";

// Shows the size of the payload just prepared, uploads it over the open connection, and
// shows `doneText` (when there is one) once the device has accepted it. A good firmware
// upload does not come back: the program ends.
void UploadLoadedPayload(UploadKind kind, const char* doneText);

// Click on "Update wave file".
void OnUpdateWaveFiles();
// Click on "Write GSP Sample data": "GPS.txt" from the working directory.
void OnWriteGpsSample();
// The same with a GPS sample file of the caller's choosing (the command line's --file).
void WriteGpsSampleFile(const char* fileName);

}  // namespace kr
