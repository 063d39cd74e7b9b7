#pragma once

namespace kr {

inline constexpr char kGpsFileName[] = "GPS.txt";

// Reads the GPS sample file ("GPS.txt" in the working directory unless another is named)
// into PayloadBuffer; false after the observer heard kFileRefused.
bool LoadGpsPayload(const char* fileName = kGpsFileName);

}  // namespace kr
