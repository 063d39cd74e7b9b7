/*
 * Turns the operator's field texts into an identity record and back, dispatching on each field's
 * kind from FieldInfo. Bytes and the serial number are parsed as decimals with an upper bound,
 * versions go through ParseVersionText, and names are copied after a length check.
 * ParseRecordTexts stops at the first field that fails, so fields before it may already be written
 * into the record.
 */
#include "identity/record_fields.h"

#include <cstdint>

#include "identity/parse_decimal.h"
#include "identity/version_text.h"
#include "protocol/packed_version.h"

namespace kr {
namespace {

std::optional<FieldProblem> ParseNumber(const std::string& text, uint32_t highest,
                                        uint32_t& value) {
  if (!ParseDecimal(text.data(), text.size(), value)) return FieldProblem::kNotANumber;
  // For a byte field, 300 parses, then fails here as kTooLarge before any byte of the record is
  // written.
  if (value > highest) return FieldProblem::kTooLarge;
  return std::nullopt;
}

std::optional<FieldProblem> ParseVersion(const std::string& text, uint8_t& packed) {
  const VersionParse parse = ParseVersionText(text);
  switch (parse.error) {
    case VersionTextError::kNone:
      packed = parse.packed;
      return std::nullopt;
    case VersionTextError::kMajor:
      return FieldProblem::kMajor;
    case VersionTextError::kMinorDigit:
      return FieldProblem::kMinorDigit;
    case VersionTextError::kMinorRange:
      return FieldProblem::kMinorRange;
  }
  // Reached only for an error value not listed above, which is refused as kMajor.
  return FieldProblem::kMajor;
}

// The record's byte for a one-byte or version field (const or not).
template <class Record>
auto ByteOf(Record& record, RecordField field) -> decltype(&record.country) {
  switch (field) {
    case RecordField::kCountry:
      return &record.country;
    case RecordField::kFwVersion:
      return &record.fwVersion;
    case RecordField::kHwVersion:
      return &record.hwVersion;
    case RecordField::kDateCode:
      return &record.dateCode;
    case RecordField::kSerialNumber:
    case RecordField::kDistributor:
    case RecordField::kModel:
      break;
  }
  // The serial number and name fields have no single byte and give nullptr, so callers must
  // dispatch by kind first.
  return nullptr;
}

template <class Record>
auto NameOf(Record& record, RecordField field) -> decltype(&record.modelName) {
  // Any field other than kDistributor gives the model name, so only name fields may be passed.
  return field == RecordField::kDistributor ? &record.distributorName : &record.modelName;
}

}  // namespace

std::optional<FieldProblem> ParseRecordField(RecordField field, const std::string& text,
                                             IdentityRecord& record) {
  uint32_t value = 0;
  switch (FieldInfo(field).kind) {
    case FieldKind::kByte:
      if (auto problem = ParseNumber(text, 255, value)) return problem;
      *ByteOf(record, field) = uint8_t(value);
      return std::nullopt;
    case FieldKind::kVersion:
      // On error the byte keeps its earlier value, since ParseVersion writes it only on success.
      return ParseVersion(text, *ByteOf(record, field));
    case FieldKind::kNumber:
      if (auto problem = ParseNumber(text, UINT32_MAX, value)) return problem;
      record.serialNumber = value;
      return std::nullopt;
    case FieldKind::kName:
      // Length counts the string's bytes, matching the 32-byte field that Encode writes.
      if (text.size() > kNameFieldSize) return FieldProblem::kTooLong;
      *NameOf(record, field) = text;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<FieldRefusal> ParseRecordTexts(const RecordTexts& texts, IdentityRecord& record) {
  for (const RecordFieldInfo& info : kRecordFields) {
    // Texts are indexed by the field's enum value, not by its place in kRecordFields.
    if (auto problem = ParseRecordField(info.field, texts[size_t(info.field)], record))
      return FieldRefusal{info.field, *problem};
  }
  return std::nullopt;
}

std::string RecordFieldText(const IdentityRecord& record, RecordField field) {
  switch (FieldInfo(field).kind) {
    case FieldKind::kByte:
      return std::to_string(*ByteOf(record, field));
    case FieldKind::kVersion:
      return FormatVersionText(*ByteOf(record, field));
    case FieldKind::kNumber:
      return std::to_string(record.serialNumber);
    case FieldKind::kName:
      return *NameOf(record, field);
  }
  return {};
}

}  // namespace kr
