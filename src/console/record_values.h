// Values for the identity record's fields as the command line or "DefaultSN.Dat" gives them,
// put into a record through the record's field table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "identity/record_fields.h"

namespace kr::console {

// One value a field, in the table's order; a field without a value keeps what the record
// holds.
using RecordValues = std::array<std::optional<std::string>, kRecordFieldCount>;

// Parses every given value into `record`, in checking order; the first refusal stops.
std::optional<FieldRefusal> ApplyRecordValues(const RecordValues& values, IdentityRecord& record);

// Whether every field has a value (a record can then be made without the device's).
bool EveryFieldGiven(const RecordValues& values);

// Reads "DefaultSN.Dat" from the working folder. An empty value there gives the field none,
// so the device keeps its own value for it.
enum class DefaultsRead { kRead, kCannotOpen, kNoMemory };
DefaultsRead ReadDefaultValues(RecordValues& values);

}  // namespace kr::console
