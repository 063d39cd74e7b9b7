#include "identity/identity_exchange.h"

#include <string>

#include "identity/identity_record.h"
#include "identity/parse_decimal.h"
#include "identity/serial_tools.h"
#include "identity/version_text.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/packed_version.h"
#include "protocol/status_line.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {

std::string fwVersionText;
uint8_t hwMinor = 0;

namespace {

constexpr char kSerialLinePrefix[] = "Serial Number : ";

constexpr size_t kNumberFieldRoom = 31;
constexpr size_t kNameFieldRoom = 39;

constexpr char kCountryError[] = "'Country' error, Try again";
constexpr char kDateCodeError[] = "'Date Code' error, Try again";
constexpr char kDateCodeRangeError[] = "' Date Code' error, Try again";
constexpr char kDistributorTooLong[] = "'Distributor Name' too long, Try again";
constexpr char kModelTooLong[] = "'Mode Name' too long, Try again";

// The three messages of a version field: major part, minor digit, minor range.
struct VersionMessages {
  const char* major;
  const char* minorDigit;
  const char* minorRange;
};
constexpr VersionMessages kFwMessages{"'FW Version' Over 31.7", "'FW Version' error, Try again",
                                      "'FW Version' Over .7, "};
constexpr VersionMessages kHwMessages{"'HW Version' Over 31.7, Try again",
                                      "'HW Version' error, Try again",
                                      "'HW Version' Over .7, Try again"};

void ShowRecord(const IdentityRecord& record) {
  platform::DialogHost& dialog = platform::Dialog();
  dialog.SetControlText(control::kCountry, std::to_string(record.country));
  fwVersionText = FormatVersionText(record.fwVersion);
  dialog.SetControlText(control::kFwVersion, fwVersionText);
  dialog.SetControlText(control::kHwVersion, FormatVersionText(record.hwVersion));
  hwMinor = record.hwVersion & 7;
  dialog.SetControlText(control::kDateCode, std::to_string(record.dateCode));
  dialog.SetControlText(control::kSerialNumber, std::to_string(record.serialNumber));
  dialog.SetControlText(control::kDistributor, record.distributorName);
  dialog.SetControlText(control::kModel, record.modelName);
  dialog.SetControlText(control::kSerialLine,
                        kSerialLinePrefix + std::to_string(record.serialNumber));
}

bool Refuse(const char* message) {
  platform::Dialog().ShowMessage(message, "Info", platform::MessageOwner::kThisDialog);
  return false;
}

bool ParseWholeField(const std::string& text, uint32_t& value) {
  return ParseDecimal(text.data(), text.size(), value);
}

bool ParseVersionField(int id, const VersionMessages& messages, uint8_t& packed) {
  const VersionParse parse =
      ParseVersionText(platform::Dialog().GetControlText(id, kNumberFieldRoom));
  switch (parse.error) {
    case VersionTextError::kNone:
      packed = parse.packed;
      return true;
    case VersionTextError::kMajor:
      return Refuse(messages.major);
    case VersionTextError::kMinorDigit:
      return Refuse(messages.minorDigit);
    case VersionTextError::kMinorRange:
      return Refuse(messages.minorRange);
  }
  return false;
}

// Reads the seven service fields into a record, in checking order; the first field that
// fails shows its message.
bool RecordFromFields(IdentityRecord& record) {
  platform::DialogHost& dialog = platform::Dialog();
  uint32_t value = 0;
  if (!ParseWholeField(dialog.GetControlText(control::kCountry, kNumberFieldRoom), value) ||
      value > 255)
    return Refuse(kCountryError);
  record.country = uint8_t(value);
  if (!ParseVersionField(control::kFwVersion, kFwMessages, record.fwVersion)) return false;
  if (!ParseVersionField(control::kHwVersion, kHwMessages, record.hwVersion)) return false;
  if (!ParseWholeField(dialog.GetControlText(control::kDateCode, kNumberFieldRoom), value))
    return Refuse(kDateCodeError);
  if (value > 255) return Refuse(kDateCodeRangeError);
  record.dateCode = uint8_t(value);
  if (!ParseWholeField(dialog.GetControlText(control::kSerialNumber, kNumberFieldRoom), value))
    return Refuse(kSerialNumberError);
  record.serialNumber = value;
  record.distributorName = dialog.GetControlText(control::kDistributor, kNameFieldRoom);
  if (record.distributorName.size() > kNameFieldSize) return Refuse(kDistributorTooLong);
  record.modelName = dialog.GetControlText(control::kModel, kNameFieldRoom);
  if (record.modelName.size() > kNameFieldSize) return Refuse(kModelTooLong);
  return true;
}

}  // namespace

void ReadIdentity() {
  SendReadIdentity();
  // The count is not compared with 72: a short reply is judged by the first 72 bytes of
  // the buffer, as they stand after the read.
  const bool present = ReadPort(IoBuffer, int(kIdentityRecordSize)) > 0;
  if (present && IdentityRecord::IsValid(IoBuffer))
    ShowRecord(IdentityRecord::Decode(IoBuffer));
  else
    ShowStatus(kNoDeviceInfo);
  if (ReadPort(IoBuffer, int(kDbVersionSize)) > 0)
    platform::Dialog().SetControlText(control::kDbVersion,
                                      kDbVersionPrefix + FieldText(IoBuffer, kDbVersionSize));
  WaitUpdateOver();
}

void WriteIdentity() {
  if (!EnterUpdateMode()) return;
  // A refused field leaves the exchange open, so the operator can correct it and retry.
  IdentityRecord record;
  if (!RecordFromFields(record)) return;
  SendWriteIdentity(uint32_t(kIdentityRecordSize));
  const auto bytes = record.Encode();
  std::copy(bytes.begin(), bytes.end(), IoBuffer);
  WritePort(IoBuffer, int(kIdentityRecordSize));
  if (!WaitUpdateOver()) return;
  ReadIdentity();  // the fields now show what the device stored
  EndUpdateMode();
}

void ResetIdentityState() {
  fwVersionText.clear();
  hwMinor = 0;
}

}  // namespace kr
