/*
 * Converts the identity record to and from its 72-byte layout. The layout holds four single bytes,
 * the serial number little-endian in bytes 4 to 7, and two 32-byte name fields at offsets 8 and
 * 40.
 */
#include "identity/identity_record.h"

#include <algorithm>
#include <cstring>

namespace kr {
namespace {

constexpr size_t kDistributorOffset = 8;
constexpr size_t kModelOffset = 40;

// A name field: the characters, then, when shorter than the field, one zero byte and 0xFF
// in every byte after it.
void EncodeName(const std::string& name, uint8_t* field) {
  std::memset(field, 0xFF, kNameFieldSize);
  const size_t length = std::min(name.size(), kNameFieldSize);
  std::memcpy(field, name.data(), length);
  // A 32-character name fills its field with no zero byte, and FieldText then takes all 32 bytes
  // back.
  if (length < kNameFieldSize) field[length] = 0;
}

}  // namespace

std::string FieldText(const uint8_t* bytes, size_t size) {
  const uint8_t* end = std::find(bytes, bytes + size, uint8_t{0});
  return std::string(reinterpret_cast<const char*>(bytes), size_t(end - bytes));
}

std::array<uint8_t, kIdentityRecordSize> IdentityRecord::Encode() const {
  std::array<uint8_t, kIdentityRecordSize> bytes{};
  bytes[0] = country;
  bytes[1] = fwVersion;
  bytes[2] = hwVersion;
  bytes[3] = dateCode;
  // Low byte first: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(serialNumber >> (8 * i));
  EncodeName(distributorName, bytes.data() + kDistributorOffset);
  EncodeName(modelName, bytes.data() + kModelOffset);
  return bytes;
}

IdentityRecord IdentityRecord::Decode(const uint8_t* bytes) {
  IdentityRecord record;
  record.country = bytes[0];
  record.fwVersion = bytes[1];
  record.hwVersion = bytes[2];
  record.dateCode = bytes[3];
  record.serialNumber = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                        uint32_t(bytes[7]) << 24;
  record.distributorName = FieldText(bytes + kDistributorOffset, kNameFieldSize);
  // Text stops at the first zero byte, so the 0xFF fill after it never reaches the name.
  record.modelName = FieldText(bytes + kModelOffset, kNameFieldSize);
  return record;
}

bool IdentityRecord::IsValid(const uint8_t* bytes) {
  // Bytes from the fifth on are not checked, so a record whose serial number is 0xFFFFFFFF still
  // counts as valid.
  return bytes[0] != 0xFF && bytes[1] != 0xFF && bytes[2] != 0xFF && bytes[3] != 0xFF;
}

}  // namespace kr
