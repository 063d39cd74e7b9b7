// The device's stored identity: the 72-byte record and the 16-byte DB version text it
// sends in answer to the read-identity frame. Encoded here from the field values, on its
// own, so that the simulator checks the utility's encoding rather than repeating it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace krsim {

inline constexpr size_t kRecordSize = 72;
inline constexpr size_t kDbVersionSize = 16;
inline constexpr size_t kNameFieldSize = 32;

using IdentityBytes = std::array<uint8_t, kRecordSize>;
using DbVersionBytes = std::array<uint8_t, kDbVersionSize>;

struct IdentityFields {
  uint8_t country = 0;
  uint8_t fw_version = 1 * 8 + 4;  // 1.4
  uint8_t hw_version = 0 * 8 + 1;  // 0.1
  uint8_t date_code = 20;
  uint32_t serial = 100;
  std::string distributor = "Quellmarsh Tech. Co.";
  std::string model = "HX-RT400 Ver001";
};

// Offset 0 country, 1 FW, 2 HW, 3 date code, 4-7 serial (little-endian), 8-39 distributor,
// 40-71 model. A name field holds the characters, one zero byte when shorter than 32, and
// 0xFF in the rest. Names longer than 32 characters are cut.
IdentityBytes encodeIdentity(const IdentityFields& fields);

// The text, zero-padded to 16 bytes (a 16-character text has no zero byte; longer is cut).
DbVersionBytes encodeDbVersion(const std::string& text);

// "X.Y" with X 0-31 and Y 0-7, packed as X * 8 + Y.
bool parsePackedVersion(const std::string& text, uint8_t* packed);

}  // namespace krsim
