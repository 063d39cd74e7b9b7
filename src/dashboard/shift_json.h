// A shift's figures from the units that ended in it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "dashboard/request_values.h"
#include "dashboard/shift_queries.h"
#include "store/records.h"

namespace kr::dashboard {

// The reason a failed unit without one is counted under in the Pareto.
inline constexpr char kNoReason[] = "(no reason recorded)";

// {"from", "to", "units", "ok", "failed", "stopped", "units_per_hour",
//  "first_pass": {"attempts", "passed", "yield"}, "steps": [{"name", "attempts", "passed",
//  "yield"}], "per_hour": [{"start", "units", "failed"}] (every hour the range touches),
//  "pareto": [{"reason", "count", "share", "cumulative"}] (most frequent first),
//  "last_units": [...] (newest end first)}.
// `totals` count the units that ended in the range. Units per hour are over the part of the
// range that has passed at `now`. A yield with no attempts is null; steps come by name.
nlohmann::json ShiftJson(const TimeRange& range, const ShiftTotals& totals, int64_t now);

// One unit attempt as the shift's table and the unit's history show it (steps not included).
nlohmann::json UnitSummaryJson(const store::UnitRecord& unit);

}  // namespace kr::dashboard
