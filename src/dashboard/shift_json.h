// A shift's figures from the units that ended in it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "dashboard/request_values.h"
#include "store/records.h"

namespace kr::dashboard {

// The reason a failed unit without one is counted under in the Pareto.
inline constexpr char kNoReason[] = "(no reason recorded)";

// {"from", "to", "units", "ok", "failed", "stopped", "units_per_hour",
//  "first_pass": {"attempts", "passed", "yield"}, "steps": [{"name", "attempts", "passed",
//  "yield"}], "per_hour": [{"start", "units", "failed"}] (every hour the range touches),
//  "pareto": [{"reason", "count", "share", "cumulative"}] (most frequent first),
//  "last_units": [...] (newest first, at most `lastUnits`)}.
// `units` are the units that ended in the range, newest first; `yield` the store's
// first-pass yield over the same range. Units per hour are over the part of the range that
// has passed at `now`. A yield with no attempts is null.
nlohmann::json ShiftJson(const TimeRange& range, const std::vector<store::UnitRecord>& units,
                         const store::YieldReport& yield, int64_t now, size_t lastUnits);

// One unit attempt as the shift's table and the unit's history show it (steps not included).
nlohmann::json UnitSummaryJson(const store::UnitRecord& unit);

}  // namespace kr::dashboard
