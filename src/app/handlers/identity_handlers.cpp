/*
 * Handles the three identity buttons. Writing hands the operation a parser that reads every
 * service field, each cut to its room, and turns a refusal into a per-field message box. The
 * default button fills the fields from the defaults file or, when the file cannot be opened, from
 * built-in texts. The increase button replaces the serial number field with the next number and
 * empties the GPS text window.
 */
#include "app/handlers/identity_handlers.h"

#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "identity/default_identity.h"
#include "identity/record_fields.h"
#include "identity/serial_tools.h"
#include "platform/byte_file.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kCountryError[] = "'Country' error, Try again";
constexpr char kDateCodeError[] = "'Date Code' error, Try again";
constexpr char kDateCodeRangeError[] = "' Date Code' error, Try again";
constexpr char kDistributorTooLong[] = "'Distributor Name' too long, Try again";
constexpr char kModelTooLong[] = "'Mode Name' too long, Try again";
constexpr char kCannotOpenDefault[] = "Can not open Default SN  file";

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

// Indexed by each field's defaultsIndex when OnSetDefaultSn falls back to the built-in texts.
constexpr const char* kBuiltInDefaults[kRecordFieldCount] = {
    "0", "00.0", "00.0", "20", "0", "Quellmarsh Tech. Co.", "HX-RT400 Ver001",
};

// Any problem other than the two minor-part ones falls through to the major message.
const char* VersionMessage(const VersionMessages& messages, FieldProblem problem) {
  switch (problem) {
    case FieldProblem::kMinorDigit:
      return messages.minorDigit;
    case FieldProblem::kMinorRange:
      return messages.minorRange;
    default:
      return messages.major;
  }
}

// What the operator is told of a field the record refuses.
const char* RefusalMessage(const FieldRefusal& refusal) {
  switch (refusal.field) {
    case RecordField::kCountry:
      return kCountryError;
    case RecordField::kFwVersion:
      return VersionMessage(kFwMessages, refusal.problem);
    case RecordField::kHwVersion:
      return VersionMessage(kHwMessages, refusal.problem);
    case RecordField::kDateCode:
      // A date code that is too large gets the variant text with a leading space; every other date
      // code problem gets the plain one.
      return refusal.problem == FieldProblem::kTooLarge ? kDateCodeRangeError : kDateCodeError;
    case RecordField::kSerialNumber:
      return kSerialNumberError;
    case RecordField::kDistributor:
      return kDistributorTooLong;
    case RecordField::kModel:
      return kModelTooLong;
  }
  // Reached only for a field value outside the listed members; it falls back to the country
  // message.
  return kCountryError;
}

void ShowInfo(const char* text) {
  platform::Dialog().ShowMessage(text, "Info", platform::MessageOwner::kThisDialog);
}

// The service fields as typed, each cut to the room its buffer has.
RecordTexts FieldTexts() {
  // Each text is stored at the index of its field's RecordField value, so the order of
  // kRecordFields does not matter.
  RecordTexts texts;
  for (const RecordFieldInfo& field : kRecordFields)
    texts[size_t(field.field)] = platform::Dialog().GetControlText(field.control, field.room);
  return texts;
}

}  // namespace

void WriteIdentity() {
  // The fields are read once the device is in update mode; a refused field leaves the exchange
  // open, so the operator can correct it and try again.
  const ops::IdentityResult result = ops::WriteIdentity(
      [](IdentityRecord& record) { return ParseRecordTexts(FieldTexts(), record); }, DialogCall());
  // Only a refused field is reported here; the result's field and problem pick the message through
  // RefusalMessage.
  if (result.outcome == ops::Outcome::kFieldRefused)
    ShowInfo(RefusalMessage({result.field, result.fieldProblem}));
}

void OnSetDefaultSn() {
  platform::DialogHost& dialog = platform::Dialog();
  DefaultIdentityValues values;
  switch (ReadDefaultIdentity(values)) {
    case DefaultFileRead::kCannotOpen:
      ShowInfo(kCannotOpenDefault);
      // The missing file is reported first, then every field falls back to its built-in text.
      for (const RecordFieldInfo& field : kRecordFields)
        dialog.SetControlText(field.control, kBuiltInDefaults[field.defaultsIndex]);
      return;
    case DefaultFileRead::kNoMemory:
      // On kNoMemory the fields keep whatever they held.
      ShowInfo(platform::kMemoryNotEnough);
      return;
    case DefaultFileRead::kRead:
      break;
  }
  for (const RecordFieldInfo& field : kRecordFields)
    dialog.SetControlText(field.control, values[size_t(field.defaultsIndex)]);
}

void OnIncreaseSn() {
  platform::DialogHost& dialog = platform::Dialog();
  // When NextSerialNumber gives no value, the field is left unchanged and the shared serial number
  // message is shown.
  const std::optional<uint32_t> next =
      NextSerialNumber(dialog.GetControlText(control::kSerialNumber, kNumberFieldRoom));
  if (!next) {
    ShowInfo(kSerialNumberError);
    return;
  }
  dialog.SetControlText(control::kSerialNumber, std::to_string(*next));
  // The next device's GPS test starts with an empty window.
  dialog.SetControlText(control::kGpsText, "");
}

}  // namespace kr
