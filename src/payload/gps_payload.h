#pragma once

namespace kr {

// Reads "GPS.txt" into PayloadBuffer; false after a message.
bool LoadGpsPayload();

}  // namespace kr
