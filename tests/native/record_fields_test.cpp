// The record's field table: typed text into record values, with the reason for a refusal.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "identity/record_fields.h"

namespace kr {
namespace {

// One row: a field, the text typed into it, the expected refusal (nullopt when accepted) and the
// expected display text.
struct FieldCase {
  RecordField field;
  std::string text;
  std::optional<FieldProblem> problem;
  std::string shown;  // the value as the field shows it again, when accepted
};

TEST(RecordFields, ParseEachKindAndSayWhyTheyRefuse) {
  // 32 characters is accepted for the distributor, and 33 is refused for the model.
  const std::string name32(32, 'n');
  // The rows probe each bound. Serial 4294967295 is accepted while 4294967296 and -1 are refused
  // as not numbers. Leading zeros are dropped ("007" shows "7"), and a version without a minor
  // shows ".0".
  const FieldCase cases[] = {
      {RecordField::kCountry, "255", std::nullopt, "255"},
      {RecordField::kCountry, "256", FieldProblem::kTooLarge, ""},
      {RecordField::kCountry, "", FieldProblem::kNotANumber, ""},
      {RecordField::kCountry, "1a", FieldProblem::kNotANumber, ""},
      {RecordField::kDateCode, "007", std::nullopt, "7"},
      {RecordField::kDateCode, "300", FieldProblem::kTooLarge, ""},
      {RecordField::kSerialNumber, "4294967295", std::nullopt, "4294967295"},
      {RecordField::kSerialNumber, "4294967296", FieldProblem::kNotANumber, ""},
      {RecordField::kSerialNumber, "-1", FieldProblem::kNotANumber, ""},
      {RecordField::kFwVersion, "31.7", std::nullopt, "31.7"},
      {RecordField::kFwVersion, "01.4", std::nullopt, "1.4"},
      {RecordField::kFwVersion, "2", std::nullopt, "2.0"},
      {RecordField::kFwVersion, "32.1", FieldProblem::kMajor, ""},
      {RecordField::kHwVersion, "1.", FieldProblem::kMinorDigit, ""},
      {RecordField::kHwVersion, "1.8", FieldProblem::kMinorRange, ""},
      {RecordField::kDistributor, name32, std::nullopt, name32},
      {RecordField::kModel, name32 + "x", FieldProblem::kTooLong, ""},
      {RecordField::kModel, "", std::nullopt, ""},
  };
  for (const FieldCase& c : cases) {
    IdentityRecord record;
    // On failure the message names the field and the text.
    EXPECT_EQ(ParseRecordField(c.field, c.text, record), c.problem)
        << FieldInfo(c.field).name << " " << c.text;
    // The display text is checked only for accepted rows, against a fresh record each time.
    if (!c.problem) {
      EXPECT_EQ(RecordFieldText(record, c.field), c.shown) << c.text;
    }
  }
}

TEST(RecordFields, TheFirstRefusalInRecordOrderStops) {
  IdentityRecord record;
  // Seven texts, one per field in record order.
  const RecordTexts texts = {"1", "x", "y", "999", "5", "d", "m"};
  const std::optional<FieldRefusal> refusal = ParseRecordTexts(texts, record);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->field, RecordField::kFwVersion);
  // Fields before the refusal stay written into the record.
  EXPECT_EQ(record.country, 1);
}

TEST(RecordFields, NamesAreUniqueAndInRecordOrder) {
  std::set<std::string> keys, options;
  std::set<int> positions, controls;
  for (size_t i = 0; i < kRecordFields.size(); ++i) {
    const RecordFieldInfo& field = kRecordFields[i];
    // Each table entry must sit at the index of its enum value.
    EXPECT_EQ(size_t(field.field), i);
    // insert answers false for a duplicate, so any repeated key, option, defaults position or
    // control fails the test.
    EXPECT_TRUE(keys.insert(field.jsonKey).second) << field.jsonKey;
    EXPECT_TRUE(options.insert(field.option).second) << field.option;
    EXPECT_TRUE(positions.insert(field.defaultsIndex).second) << field.name;
    EXPECT_TRUE(controls.insert(field.control).second) << field.name;
  }
}

}  // namespace
}  // namespace kr
