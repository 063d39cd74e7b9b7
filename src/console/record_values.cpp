/*
 * Moves optional field texts into an identity record, or out of the defaults file, indexing each
 * value by its field's enum position.
 */
#include "console/record_values.h"

#include "identity/default_identity.h"

namespace kr::console {

std::optional<FieldRefusal> ApplyRecordValues(const RecordValues& values, IdentityRecord& record) {
  for (const RecordFieldInfo& info : kRecordFields) {
    const std::optional<std::string>& value = values[size_t(info.field)];
    if (!value) continue;
    // A refusal returns at once, so fields earlier in table order stay parsed into the record
    // while later ones are left untouched.
    if (const std::optional<FieldProblem> problem = ParseRecordField(info.field, *value, record))
      return FieldRefusal{info.field, *problem};
  }
  return std::nullopt;
}

bool EveryFieldGiven(const RecordValues& values) {
  for (const std::optional<std::string>& value : values)
    if (!value) return false;
  return true;
}

DefaultsRead ReadDefaultValues(RecordValues& values) {
  // Cleared first, so a file that cannot be read leaves every field without a value.
  values = RecordValues{};
  DefaultIdentityValues texts;
  switch (ReadDefaultIdentity(texts)) {
    case DefaultFileRead::kRead:
      break;
    case DefaultFileRead::kCannotOpen:
      return DefaultsRead::kCannotOpen;
    case DefaultFileRead::kNoMemory:
      return DefaultsRead::kNoMemory;
  }
  for (const RecordFieldInfo& info : kRecordFields) {
    // defaultsIndex maps the field to its position among the file's values, which need not follow
    // the table's order.
    const std::string& text = texts[size_t(info.defaultsIndex)];
    if (!text.empty()) values[size_t(info.field)] = text;
  }
  return DefaultsRead::kRead;
}

}  // namespace kr::console
