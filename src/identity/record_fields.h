// The seven fields of the identity record as an operator or a program gives them: one table
// from which the parsing of typed text, its checks, the JSON keys, the command line's options,
// the place in "DefaultSN.Dat" and the dialog's edit boxes all follow.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "identity/identity_record.h"

namespace kr {

enum class RecordField {
  kCountry,
  kFwVersion,
  kHwVersion,
  kDateCode,
  kSerialNumber,
  kDistributor,
  kModel
};

enum class FieldKind {
  kByte,     // a decimal number 0..255
  kVersion,  // a packed version typed as major, point, minor digit
  kNumber,   // a decimal number 0..4294967295
  kName,     // text of at most 32 characters
};

struct RecordFieldInfo {
  RecordField field;
  const char* name;  // for people: "serial number"
  FieldKind kind;
  size_t room;        // characters taken from the field's text (the dialog's buffer)
  int defaultsIndex;  // its value's place among the seven of "DefaultSN.Dat"
  const char* jsonKey;
  const char* option;  // the command line's option
  int control;         // the dialog template's edit box
};

inline constexpr size_t kRecordFieldCount = 7;
inline constexpr size_t kNumberFieldRoom = 31;
inline constexpr size_t kNameFieldRoom = 39;

// In checking order, which is the record's order.
inline constexpr std::array<RecordFieldInfo, kRecordFieldCount> kRecordFields = {{
    {RecordField::kCountry, "country", FieldKind::kByte, kNumberFieldRoom, 0, "country",
     "--country", 1024},
    {RecordField::kFwVersion, "FW version", FieldKind::kVersion, kNumberFieldRoom, 1, "fw", "--fw",
     1025},
    {RecordField::kHwVersion, "HW version", FieldKind::kVersion, kNumberFieldRoom, 2, "hw", "--hw",
     1026},
    {RecordField::kDateCode, "date code", FieldKind::kByte, kNumberFieldRoom, 3, "date", "--date",
     1027},
    {RecordField::kSerialNumber, "serial number", FieldKind::kNumber, kNumberFieldRoom, 4, "serial",
     "--serial", 1028},
    {RecordField::kDistributor, "distributor", FieldKind::kName, kNameFieldRoom, 5, "distributor",
     "--distributor", 1029},
    {RecordField::kModel, "model", FieldKind::kName, kNameFieldRoom, 6, "model", "--model", 1030},
}};

constexpr const RecordFieldInfo& FieldInfo(RecordField field) {
  return kRecordFields[size_t(field)];
}

// Why a field's text was refused.
enum class FieldProblem {
  kNotANumber,  // empty, a non-digit, more than ten digits or over 4294967295
  kTooLarge,    // a number over 255 in a one-byte field
  kMajor,       // a version's major part is missing or over 31
  kMinorDigit,  // a version's minor digit is missing or not a digit
  kMinorRange,  // a version's minor digit is over 7
  kTooLong,     // a name over 32 characters
};

struct FieldRefusal {
  RecordField field;
  FieldProblem problem;
};

// The seven texts in field order.
using RecordTexts = std::array<std::string, kRecordFieldCount>;

// Parses one field's text into `record`; the refusal when the text does not fit the field.
std::optional<FieldProblem> ParseRecordField(RecordField field, const std::string& text,
                                             IdentityRecord& record);
// Parses the seven texts in checking order; the first refusal stops.
std::optional<FieldRefusal> ParseRecordTexts(const RecordTexts& texts, IdentityRecord& record);

// The field's value in `record` as the dialog shows it (a version as "1.4").
std::string RecordFieldText(const IdentityRecord& record, RecordField field);

}  // namespace kr
