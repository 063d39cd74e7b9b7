// The identity record and DB version text as the device sends them: the decoder, the
// validity rule and the version texts shown for the packed version bytes.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "identity/identity_record.h"
#include "identity/version_text.h"
#include "protocol/packed_version.h"

namespace {

// A version byte shown as text reads back as the same byte when typed into its field.
void CheckVersionText(uint8_t packed) {
  const std::string text = kr::FormatVersionText(packed);
  FUZZ_CHECK(text.size() >= 3 && text.size() <= 4);
  const kr::VersionParse parse = kr::ParseVersionText(text);
  FUZZ_CHECK(parse.error == kr::VersionTextError::kNone && parse.packed == packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // What one read of the record and one of the DB version leave in the buffer: bytes the
  // device did not send keep what was there before (here 0xFF).
  uint8_t bytes[kr::kIdentityRecordSize + kr::kDbVersionSize];
  std::memset(bytes, 0xFF, sizeof bytes);
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  const uint8_t* record = bytes;
  const uint8_t* dbVersion = bytes + kr::kIdentityRecordSize;

  const bool valid = kr::IdentityRecord::IsValid(record);
  FUZZ_CHECK(valid == (std::find(record, record + 4, uint8_t{0xFF}) == record + 4));
  const kr::IdentityRecord decoded = kr::IdentityRecord::Decode(record);
  for (const std::string* name : {&decoded.distributorName, &decoded.modelName}) {
    FUZZ_CHECK(name->size() <= kr::kNameFieldSize);
    FUZZ_CHECK(name->find('\0') == std::string::npos);
  }
  CheckVersionText(decoded.fwVersion);
  CheckVersionText(decoded.hwVersion);

  // Written back, the record decodes to the same values, and its fixed fields are the
  // bytes received.
  const auto encoded = decoded.Encode();
  FUZZ_CHECK(std::equal(record, record + 8, encoded.begin()));
  const kr::IdentityRecord again = kr::IdentityRecord::Decode(encoded.data());
  FUZZ_CHECK(again.serialNumber == decoded.serialNumber);
  FUZZ_CHECK(again.distributorName == decoded.distributorName);
  FUZZ_CHECK(again.modelName == decoded.modelName);

  const std::string db = kr::FieldText(dbVersion, kr::kDbVersionSize);
  FUZZ_CHECK(db.size() <= kr::kDbVersionSize && db.find('\0') == std::string::npos);
  return 0;
}
