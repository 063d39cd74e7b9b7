/*
 * Builds the byte images the simulated device sends for its identity record and DB version text,
 * and parses the "X.Y" version form the options use. encodeIdentity fills four single-byte fields
 * and a little-endian serial, then hands two 32-byte name fields to putName, so each name field is
 * laid out the same way.
 */
#include "identity_image.h"

#include <algorithm>

#include "text_codec.h"

namespace krsim {
namespace {

void putName(const std::string& name, uint8_t* field) {
  const size_t length = std::min(name.size(), kNameFieldSize);
  // The whole field is set to 0xFF first, so after the copy only the single terminator breaks the
  // fill: "HX-RT400 Ver001" gives text in bytes 0-14, zero at 15, 0xFF in 16-31.
  std::fill(field, field + kNameFieldSize, 0xFF);
  std::copy_n(name.begin(), length, field);
  if (length < kNameFieldSize) field[length] = 0;
}

}  // namespace

IdentityBytes encodeIdentity(const IdentityFields& fields) {
  IdentityBytes record{};
  record[0] = fields.country;
  record[1] = fields.fw_version;
  record[2] = fields.hw_version;
  record[3] = fields.date_code;
  // Byte i takes bits 8i to 8i+7, so serial 100 becomes 64 00 00 00 at offsets 4-7.
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(fields.serial >> (8 * i));
  putName(fields.distributor, record.data() + 8);
  putName(fields.model, record.data() + 8 + kNameFieldSize);
  return record;
}

DbVersionBytes encodeDbVersion(const std::string& text) {
  DbVersionBytes bytes{};
  std::copy_n(text.begin(), std::min(text.size(), kDbVersionSize), bytes.begin());
  return bytes;
}

bool parsePackedVersion(const std::string& text, uint8_t* packed) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return false;
  uint64_t major = 0;
  uint64_t minor = 0;
  if (!parseUnsigned(text.substr(0, point), 31, &major) ||
      !parseUnsigned(text.substr(point + 1), 7, &minor)) {
    return false;
  }
  *packed = static_cast<uint8_t>(major * 8 + minor);
  return true;
}

}  // namespace krsim
