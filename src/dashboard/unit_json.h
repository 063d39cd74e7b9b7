// One serial number's history, as JSON and as the CSV the page exports.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/records.h"

namespace kr::dashboard {

// {"serial", "series", "state", "void_reason", "station", "port", "unit_id", "reserved_at",
//  "written_at", "verified_at", "voided_at", "attempts": [{... as in a shift's last units,
//  "steps": [{"seq", "name", "result", "seconds", "message"}]}]}, attempts oldest first.
nlohmann::json UnitJson(const store::SerialHistory& history);

// The same table as CSV, one row per step of each attempt (an attempt without steps has one
// row), with a header row and times in UTC (ISO 8601). A text cell that a spreadsheet would
// take for a formula gets a leading apostrophe.
std::string UnitCsv(const nlohmann::json& unit);

}  // namespace kr::dashboard
