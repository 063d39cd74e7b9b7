#pragma once

namespace kr {

// What the operator is told.
inline constexpr char kMissingGpsFile[] = "Uncompleted GPS sample data file,please check it ... ";
inline constexpr char kGpsFileTooLarge[] =
    "GPS sample data file over 1M bytes,please check it ... ";

inline constexpr char kGpsFileName[] = "GPS.txt";

// Reads the GPS sample file ("GPS.txt" in the working directory unless another is named)
// into PayloadBuffer; false after a message.
bool LoadGpsPayload(const char* fileName = kGpsFileName);

}  // namespace kr
