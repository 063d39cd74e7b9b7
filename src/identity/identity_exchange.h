#pragma once

#include <cstdint>
#include <string>

namespace kr {

// What the operator is told.
inline constexpr char kNoDeviceInfo[] = "Non Device info ";
inline constexpr char kDbVersionPrefix[] = "DB Ver :";

// Kept from the last valid identity read.
extern std::string fwVersionText;
extern uint8_t hwMinor;

// Reads the record and DB version in the open exchange and shows them.
void ReadIdentity();
// Click on "Write SN Info": validates the service fields and writes the record.
void WriteIdentity();

void ResetIdentityState();

}  // namespace kr
