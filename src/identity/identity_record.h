// The device's 72-byte identity record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kr {

inline constexpr size_t kIdentityRecordSize = 72;
inline constexpr size_t kNameFieldSize = 32;
inline constexpr size_t kDbVersionSize = 16;

struct IdentityRecord {
  uint8_t country = 0;
  uint8_t fwVersion = 0;
  uint8_t hwVersion = 0;
  uint8_t dateCode = 0;
  uint32_t serialNumber = 0;
  std::string distributorName;  // at most 32 characters
  std::string modelName;        // at most 32 characters

  std::array<uint8_t, kIdentityRecordSize> Encode() const;
  static IdentityRecord Decode(const uint8_t* bytes);
  // A record read from the device is valid when none of its first four bytes is 0xFF.
  static bool IsValid(const uint8_t* bytes);
};

// Text of a byte field up to its first zero byte (all of it when there is none).
std::string FieldText(const uint8_t* bytes, size_t size);

}  // namespace kr
